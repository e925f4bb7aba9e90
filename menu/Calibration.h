#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "input/InputState.h"

class MenuContext;
class RaceInput;
class RaceSettings;
class Sound;

// The state of one calibration of the race controls: the player shows, one
// control after the other, the key (keyboard mode) or the axis half or button
// (controller mode) to use. Controller mode first takes the resting position
// of the controller, against which every axis is then measured.
class Calibration {
public:
    static constexpr int controlCount = 8;
    // Step of a finished calibration.
    static constexpr int doneStep = 9;
    // How far from the centre an axis must be pushed to be taken.
    static constexpr int axisThreshold = 50;

    Calibration();
    virtual ~Calibration();

    void start(bool controller);
    void reset();

    bool running() const { return keyboardMode || controllerMode; }
    bool controller() const { return controllerMode; }
    int step() const { return currentStep; }

    // Takes this frame's input for the present step when there is one to
    // take; true when it was taken (the step has then advanced).
    bool take(const InputState& state);

    // What one frame of a running calibration led to.
    enum class Outcome {
        Waiting,     // nothing taken
        NextControl, // taken: the next request is due
        Finished,    // the last control taken: commit it
        Cancelled,   // Escape: nothing is stored
    };
    Outcome advance(const InputState& state);

    // The spoken prompts of a calibration: the instructions, the request for
    // the controller's resting position, then one request per control.
    static constexpr int promptCount = 10;
    static const char* promptFile(int index);
    void loadPrompts(MenuContext& context);
    void releasePrompts();
    Sound* prompt(int index) const;
    Sound* instructions() const { return prompt(0); }
    // The request of the present step.
    Sound* request() const { return prompt(currentStep + 1); }

    // Stores what was taken: through the race controls when there are any,
    // else into the settings directly. The settings file is not written.
    void commit(RaceInput* raceInput, RaceSettings& settings) const;

    // The lowest key code 1..254 held down and not yet taken; 0 for none.
    int detectKey(const InputState& state) const;
    // The lowest binding code 1..20 whose condition holds and not yet taken;
    // 0 for none.
    int detectControllerInput(const InputState& state) const;

    InputState capturedCenter;
    int capturedCode[controlCount] = {};
    uint8_t capturedKey[controlCount] = {};

private:
    bool keyboardMode = false;
    bool controllerMode = false;
    int currentStep = 0;
    std::array<std::unique_ptr<Sound>, promptCount> prompts;
};
