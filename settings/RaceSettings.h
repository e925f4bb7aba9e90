#pragma once

#include "input/ControlSettings.h"

// The player's settings, kept in "settings.bin" as integers, one a line: the
// 32 every version reads, then the ghost car's switch.
// Fields are public: every part of the game reads them directly.
class RaceSettings : public ControlSettings {
public:
    RaceSettings();
    virtual ~RaceSettings();

    void read();
    void write();
    void restoreDefaults();

    // joystickBinding, joystickCenter, forceFeedback, useJoystick and
    // keyBinding come from ControlSettings.
    bool automaticInformation;
    int copilot;           // 0 off, 1 curves only, 2 all
    int curveAnnouncement; // 0 fixed distance, 1 speed dependent
    int nrOfLaps;
    int serverNumber;
    int difficulty;        // 0 easy, 1 normal, 2 hard
    bool ghostCar = true;  // the record run heard in a time trial

private:
    void setDefaults();
};
