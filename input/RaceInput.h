#pragma once

#include <cstdint>

#include "input/InputState.h"

class InputManager;
struct ControlSettings;

// The eight race controls, read from this frame's merged input either by key
// (keyboard mode) or through joystick binding codes measured against the
// calibrated centre (joystick mode). Keeps a working copy of the bindings,
// the centre and the mode; every writer changes the copy and the settings.
//
// Joystick binding codes: 0 nothing; 1/2 x axis below/above the centre, 3/4 y,
// 5/6 z, 7/8 rx, 9/10 ry, 11/12 rz, 13/14 slider 0, 15/16 slider 1 (the
// deflection, 0..100); 17..20 buttons 0..3 (100 while held); anything else
// nothing.
class RaceInput {
public:
    enum Control {
        SteerLeft,
        SteerRight,
        Throttle,
        Brake,
        GearUp,
        GearDown,
        Horn,
        RequestInformation,
        ControlCount,
    };

    // settings: the stored control choices, which the writers below change;
    // inputManager may be null.
    RaceInput(ControlSettings& settings, InputManager* inputManager);
    virtual ~RaceInput();

    RaceInput(const RaceInput&) = delete;
    RaceInput& operator=(const RaceInput&) = delete;

    void initialize();
    void readFromSettings();
    void finalize();
    void setState(const InputState& state);

    int steering() const;  // -100..100, negative = left
    int throttle() const;  // 0..100
    int brake() const;     // -100..0
    bool gearUp() const;
    bool gearDown() const;
    bool horn() const;
    bool requestInformation() const;

    void setJoystickBinding(Control control, int code);
    void setKey(Control control, uint8_t scanCode);
    void setSteerLeftJoystick(int code) { setJoystickBinding(SteerLeft, code); }
    void setSteerRightJoystick(int code) { setJoystickBinding(SteerRight, code); }
    void setThrottleJoystick(int code) { setJoystickBinding(Throttle, code); }
    void setBrakeJoystick(int code) { setJoystickBinding(Brake, code); }
    void setGearUpJoystick(int code) { setJoystickBinding(GearUp, code); }
    void setGearDownJoystick(int code) { setJoystickBinding(GearDown, code); }
    void setHornJoystick(int code) { setJoystickBinding(Horn, code); }
    void setRequestInformationJoystick(int code) { setJoystickBinding(RequestInformation, code); }
    void setSteerLeftKey(uint8_t scanCode) { setKey(SteerLeft, scanCode); }
    void setSteerRightKey(uint8_t scanCode) { setKey(SteerRight, scanCode); }
    void setThrottleKey(uint8_t scanCode) { setKey(Throttle, scanCode); }
    void setBrakeKey(uint8_t scanCode) { setKey(Brake, scanCode); }
    void setGearUpKey(uint8_t scanCode) { setKey(GearUp, scanCode); }
    void setGearDownKey(uint8_t scanCode) { setKey(GearDown, scanCode); }
    void setHornKey(uint8_t scanCode) { setKey(Horn, scanCode); }
    void setRequestInformationKey(uint8_t scanCode) { setKey(RequestInformation, scanCode); }
    void setCenter(const InputState& state);
    void setUseJoystick(bool use);

    bool usingJoystick() const { return useJoystick; }
    int joystickBindingOf(Control control) const { return joystickBinding[control]; }
    uint8_t keyOf(Control control) const { return keyBinding[control]; }
    const InputState& centerState() const { return center; }

    // The value of a binding code for a state and centre: 0..100.
    static int bindingValue(int code, const InputState& state, const InputState& center);

private:
    bool keyDown(Control control) const;
    int controlValue(Control control) const;

    ControlSettings& settings;
    InputManager* inputManager;
    int joystickBinding[ControlCount] = {};
    bool useJoystick = true;
    uint8_t keyBinding[ControlCount] = {};
    InputState center;
    InputState current;
};
