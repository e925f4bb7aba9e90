/*
 * Records which keys, or which controller axis halves and buttons, the player picks for the eight
 * race controls, one per step. start chooses the mode, and each frame's input goes through
 * advance, which gives way to Escape and otherwise calls take. At step 0 take stores the
 * controller's resting state; at steps 1 to 8 it stores the first unused input into capturedCode
 * or capturedKey. commit then hands the results to RaceInput or to the settings. The spoken
 * prompts are loaded and released separately by the caller.
 */
#include "menu/Calibration.h"

#include "audio/Sound.h"
#include "input/KeyCodes.h"
#include "input/RaceInput.h"
#include "menu/MenuContext.h"
#include "settings/RaceSettings.h"

namespace {

const char* const promptFiles[Calibration::promptCount] = {
    "followinstructions.ogg", "centerjoystick.ogg", "steerleft.ogg",
    "steerright.ogg",         "throttle.ogg",       "brake.ogg",
    "shiftgearup.ogg",        "shiftgeardown.ogg",  "usehorn.ogg",
    "requestinformation.ogg",
};

// Codes 1..16 are the halves of the eight axes (odd below the centre, even
// above it, by more than the threshold); 17..20 the four buttons.
bool holds(int code, const InputState& state, const InputState& center)
{
    if (code >= 1 && code <= 16) {
        // Example: code 3 is axis 1 below its centre, so with a centre of 0 it holds at -51 but
        // not at -50; code 4 holds at 51.
        const int axis = (code - 1) / 2;
        const int64_t value = state.axes[axis];
        const int64_t centre = center.axes[axis];
        return code % 2 == 1 ? value < centre - Calibration::axisThreshold
                             : value > centre + Calibration::axisThreshold;
    }
    if (code >= 17 && code <= 20) {
        // Code 17 is button 0 and code 20 is button 3.
        return state.buttons[code - 17] != 0;
    }
    return false;
}

} // namespace

Calibration::Calibration() = default;

Calibration::~Calibration() = default;

void Calibration::start(bool controller)
{
    // Reset first, so that codes from an earlier calibration do not count as taken.
    reset();
    controllerMode = controller;
    keyboardMode = !controller;
    // The controller first needs its resting position (step 0).
    currentStep = controller ? 0 : 1;
}

void Calibration::reset()
{
    keyboardMode = false;
    controllerMode = false;
    currentStep = 0;
    capturedCenter = InputState{};
    for (int i = 0; i < controlCount; ++i) {
        capturedCode[i] = 0;
        capturedKey[i] = 0;
    }
}

int Calibration::detectKey(const InputState& state) const
{
    for (int code = 1; code <= 254; ++code) {
        if (state.keys[code] == 0) {
            continue;
        }
        bool taken = false;
        // A key already given to a control is passed over, so no key serves two controls.
        // capturedKey starts zeroed and codes start at 1, so an unfilled slot never blocks a key.
        for (uint8_t key : capturedKey) {
            taken = taken || key == code;
        }
        if (!taken) {
            return code;
        }
    }
    return 0;
}

int Calibration::detectControllerInput(const InputState& state) const
{
    for (int code = 1; code <= 20; ++code) {
        if (!holds(code, state, capturedCenter)) {
            continue;
        }
        bool taken = false;
        for (int captured : capturedCode) {
            taken = taken || captured == code;
        }
        if (!taken) {
            return code;
        }
    }
    return 0;
}

bool Calibration::take(const InputState& state)
{
    if (!running() || currentStep >= doneStep) {
        return false;
    }
    if (currentStep == 0) {
        // Step 0 waits for button 0; the state at that press becomes the centre that every axis is
        // then measured against.
        if (!controllerMode || state.buttons[0] == 0) {
            return false;
        }
        capturedCenter = state;
        currentStep = 1;
        return true;
    }
    // Steps 1 to 8 fill controls 0 to 7; after the eighth, currentStep reaches doneStep.
    const int control = currentStep - 1;
    if (controllerMode) {
        const int code = detectControllerInput(state);
        if (code == 0) {
            return false;
        }
        capturedCode[control] = code;
    } else {
        const int key = detectKey(state);
        if (key == 0) {
            return false;
        }
        capturedKey[control] = uint8_t(key);
    }
    ++currentStep;
    return true;
}

Calibration::Outcome Calibration::advance(const InputState& state)
{
    // Escape is checked before take, so in keyboard mode it cancels instead of being bound to a
    // control.
    if (state.keys[DIK_ESCAPE] != 0) {
        return Outcome::Cancelled;
    }
    if (!take(state)) {
        return Outcome::Waiting;
    }
    return currentStep == doneStep ? Outcome::Finished : Outcome::NextControl;
}

const char* Calibration::promptFile(int index)
{
    return index >= 0 && index < promptCount ? promptFiles[index] : "";
}

void Calibration::loadPrompts(MenuContext& context)
{
    for (int i = 0; i < promptCount; ++i) {
        prompts[size_t(i)].reset(context.loadLanguageSound(promptFiles[i], false));
        // A sound that fails to load stays null, and prompt then returns null for it.
        if (prompts[size_t(i)]) {
            prompts[size_t(i)]->setKind(SoundKind::Speech);
        }
    }
}

void Calibration::releasePrompts()
{
    for (auto& sound : prompts) {
        sound.reset();
    }
}

Sound* Calibration::prompt(int index) const
{
    return index >= 0 && index < promptCount ? prompts[size_t(index)].get() : nullptr;
}

void Calibration::commit(RaceInput* raceInput, RaceSettings& settings) const
{
    for (int i = 0; i < controlCount; ++i) {
        const auto control = RaceInput::Control(i);
        // Only the running mode's captures are stored; after reset neither flag is set, and commit
        // stores nothing.
        if (controllerMode) {
            if (raceInput != nullptr) {
                raceInput->setJoystickBinding(control, capturedCode[i]);
            } else {
                settings.joystickBinding[i] = capturedCode[i];
            }
        } else if (keyboardMode) {
            if (raceInput != nullptr) {
                raceInput->setKey(control, capturedKey[i]);
            } else {
                settings.keyBinding[i] = capturedKey[i];
            }
        }
    }
    // The centre is stored in controller mode only.
    if (controllerMode) {
        if (raceInput != nullptr) {
            raceInput->setCenter(capturedCenter);
        } else {
            settings.joystickCenter = capturedCenter;
        }
    }
}
