#pragma once

#include "menu/MenuAction.h"
#include "menu/MenuPages.h"

class MenuContext;

// Entries that set an option to a value, write the settings and lead back.
enum class Option {
    UseJoystick,
    ForceFeedback,
    CurveAnnouncement,
    Copilot,
    AutomaticInformation,
    Laps,
    Difficulty,
    GhostCar
};

struct OptionChoice {
    MenuAction action;
    Option option;
    int value;
    MenuPage next;
};

// The option value the action chooses, or null.
const OptionChoice* findOptionChoice(MenuAction action);

// The present value of an option: the race controls' device when there are
// controls, else the stored settings.
int readOption(MenuContext& context, Option option);
// Sets an option; the settings file is not written.
void writeOption(MenuContext& context, Option option, int value);
