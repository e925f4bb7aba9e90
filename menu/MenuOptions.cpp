/*
 * Links each option entry of the menu to a player setting and the value that entry stands for, and
 * reads or writes that setting. A caller looks up an action's row with findOptionChoice, then
 * passes its option and value to readOption or writeOption. The controller-or-keyboard choice
 * lives in the race controls when the game has them, and in the stored settings otherwise, so both
 * functions check the same way.
 */
#include "menu/MenuOptions.h"

#include "input/RaceInput.h"
#include "menu/MenuContext.h"
#include "settings/RaceSettings.h"

namespace {

using enum MenuAction;

// Several rows share one option, one row per value; two-state options use 0 and 1, while Laps uses
// the lap count itself, so FiveLaps stands for 5.
const OptionChoice optionChoices[] = {
    {UseKeyboard, Option::UseJoystick, 0, ControlsMenu},
    {UseController, Option::UseJoystick, 1, ControlsMenu},
    {ForceFeedbackOn, Option::ForceFeedback, 1, ControlsMenu},
    {ForceFeedbackOff, Option::ForceFeedback, 0, ControlsMenu},
    {CurvesAtFixedDistance, Option::CurveAnnouncement, 0, GameSettingsMenu},
    {CurvesBySpeed, Option::CurveAnnouncement, 1, GameSettingsMenu},
    {CopilotOff, Option::Copilot, 0, GameSettingsMenu},
    {CopilotCurvesOnly, Option::Copilot, 1, GameSettingsMenu},
    {CopilotAll, Option::Copilot, 2, GameSettingsMenu},
    {AutomaticInformationOn, Option::AutomaticInformation, 1, GameSettingsMenu},
    {AutomaticInformationOff, Option::AutomaticInformation, 0, GameSettingsMenu},
    {ThreeLaps, Option::Laps, 3, GameSettingsMenu},
    {FiveLaps, Option::Laps, 5, GameSettingsMenu},
    {SevenLaps, Option::Laps, 7, GameSettingsMenu},
    {DifficultyEasy, Option::Difficulty, 0, GameSettingsMenu},
    {DifficultyNormal, Option::Difficulty, 1, GameSettingsMenu},
    {DifficultyHard, Option::Difficulty, 2, GameSettingsMenu},
    {GhostCarOn, Option::GhostCar, 1, GameSettingsMenu},
    {GhostCarOff, Option::GhostCar, 0, GameSettingsMenu},
};

} // namespace

// A linear scan of the table; the returned pointer refers to the static table and stays valid. Any
// action without a row, such as Back, gives null.
const OptionChoice* findOptionChoice(MenuAction action)
{
    for (const OptionChoice& choice : optionChoices) {
        if (choice.action == action) {
            return &choice;
        }
    }
    return nullptr;
}

int readOption(MenuContext& context, Option option)
{
    const RaceSettings& settings = context.playerSettings();
    switch (option) {
    case Option::UseJoystick:
        // The mode the next race drives in, which the race controls hold.
        return (context.controls() != nullptr ? context.controls()->usingJoystick() : settings.useJoystick) ? 1 : 0;
    case Option::ForceFeedback: return settings.forceFeedback ? 1 : 0;
    case Option::CurveAnnouncement: return settings.curveAnnouncement;
    case Option::Copilot: return settings.copilot;
    case Option::AutomaticInformation: return settings.automaticInformation ? 1 : 0;
    case Option::Laps: return settings.nrOfLaps;
    case Option::Difficulty: return settings.difficulty;
    case Option::GhostCar: return settings.ghostCar ? 1 : 0;
    }
    // Reached only for an Option value outside those handled above; no row of the table holds -1.
    return -1;
}

// Two-state settings treat any non-zero value as on; the other settings store the value as given.
void writeOption(MenuContext& context, Option option, int value)
{
    RaceSettings& settings = context.playerSettings();
    switch (option) {
    case Option::UseJoystick:
        // When race controls exist, settings.useJoystick is left unchanged.
        if (context.controls() != nullptr) {
            context.controls()->setUseJoystick(value != 0);
        } else {
            settings.useJoystick = value != 0;
        }
        break;
    case Option::ForceFeedback: settings.forceFeedback = value != 0; break;
    case Option::CurveAnnouncement: settings.curveAnnouncement = value; break;
    case Option::Copilot: settings.copilot = value; break;
    case Option::AutomaticInformation: settings.automaticInformation = value != 0; break;
    case Option::Laps: settings.nrOfLaps = value; break;
    case Option::Difficulty: settings.difficulty = value; break;
    case Option::GhostCar: settings.ghostCar = value != 0; break;
    }
}
