/*
 * Defines the base device's virtual destructor out of line, so deleting a keyboard or controller
 * through an InputDevice pointer runs its own destructor.
 */
#include "input/InputDevice.h"

InputDevice::~InputDevice() = default;
