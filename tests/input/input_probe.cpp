// A manual check of a real game controller and its force feedback, for the
// machines that have one (the automated tests use SDL's virtual controller
// and a stand-in haptic device):
//
//     input_probe [seconds] [effects folder]
//
// Opens the devices as the game does, with every trace line on the console,
// prints the merged state ten times a second for the given time (default 10 s:
// move every axis and press the four buttons), then, when the controller has
// force feedback, switches its centring off and plays each of the game's
// effect files for 1.5 s (the engine and gravel effects rising from gain 0 to
// full), naming each one first.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Tracer.h"
#include "input/ForceFeedbackEffect.h"
#include "input/InputManager.h"
#include "input/Joystick.h"

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    std::string folder = argc > 2 ? argv[2] : std::string(DRIVANE_DATA_DIR) + "/effects";
    for (Tracer* channel : {&dxTracer, &raceTracer, &commonTracer}) channel->setEnabled(true);

    InputManager manager;
    manager.initialize(nullptr);
    for (int tick = 0; tick < seconds * 10; ++tick) {
        SDL_PumpEvents();
        manager.poll();
        InputState state = manager.state();
        std::printf("axes %4d %4d %4d %4d %4d %4d %4d %4d  buttons %d%d%d%d\n", state.axes[0], state.axes[1],
                    state.axes[2], state.axes[3], state.axes[4], state.axes[5], state.axes[6], state.axes[7],
                    state.buttons[0], state.buttons[1], state.buttons[2], state.buttons[3]);
        SDL_Delay(100);
    }

    Joystick* joystick = manager.joystick();
    if (joystick == nullptr || !joystick->hasForceFeedback()) {
        std::printf("no force-feedback controller: nothing to play\n");
        return 0;
    }
    joystick->autocenter(false);
    const char* files[] = {"carstart", "crash", "spring", "engine", "curbleft",
                           "curbright", "gravel", "bumpleft", "bumpright"};
    for (const char* name : files) {
        std::string path = folder + "/" + name + ".ffe";
        std::printf("playing %s\n", name);
        ForceFeedbackEffect effect(*joystick, path.c_str());
        bool rising = std::string(name) == "engine" || std::string(name) == "gravel";
        if (rising) effect.gain(0);
        effect.play();
        for (int step = 0; step <= 15; ++step) {
            if (rising) effect.gain(static_cast<unsigned>(step * 10000 / 15));
            SDL_Delay(100);
        }
        effect.stop();
        SDL_Delay(300);
    }
    return 0;
}
