#pragma once

// What an entry of the menu does when it is selected. The values are those
// written to the trace ("Menu::activate %d"); a run of entries (the eight
// tracks, the six vehicles, the two transmissions) has consecutive values
// from the first one named here.
enum class MenuAction : int {
    None = -1, // selects nothing
    QuickStart = 0,
    GotoTimeTrial = 1,
    GotoSingleRace = 2,
    Back = 3,

    TimeTrialTrack = 4, // 8 built-in tracks
    TimeTrialUserTrack = 12,
    TimeTrialUserVehicle = 13,
    TimeTrialVehicle = 14,   // 6 built-in vehicles
    TimeTrialAutomatic = 20, // then manual
    SingleRaceTrack = 22,
    SingleRaceUserTrack = 30,
    SingleRaceUserVehicle = 31,
    SingleRaceVehicle = 32,
    SingleRaceAutomatic = 38,
    GotoAdventure = 40,
    Adventure = 41, // 4 adventures
    AdventureUserVehicle = 45,
    AdventureVehicle = 46,
    AdventureAutomatic = 52,

    GotoMultiplayer = 54,
    SearchLocalNetwork = 55,
    JoinInternetGame = 56,
    HostGame = 57,
    JoinListedServer = 58,
    ServerTrack = 59,     // 8 built-in tracks
    ServerAdventure = 67, // 4 adventures
    StopServer = 71,
    ServerVehicle = 72,
    ServerAutomatic = 78,
    ClientVehicle = 80,
    Disconnect = 86,
    ClientAutomatic = 87,

    GotoOptions = 89,
    GotoControls = 90,
    GotoDevice = 91,
    GotoForceFeedback = 92,
    CalibrateKeyboard = 93,
    CalibrateController = 94,
    UseKeyboard = 95,
    UseController = 96,
    ForceFeedbackOn = 97,
    ForceFeedbackOff = 98,
    GotoGameSettings = 99,
    GotoCopilot = 100,
    GotoCurveAnnouncement = 101,
    CurvesAtFixedDistance = 102,
    CurvesBySpeed = 103,
    GotoAutomaticInformation = 104,
    GotoLaps = 105,
    GotoDifficulty = 106,
    CopilotOff = 107,
    CopilotCurvesOnly = 108,
    CopilotAll = 109,
    AutomaticInformationOn = 110,
    AutomaticInformationOff = 111,
    ThreeLaps = 112,
    FiveLaps = 113,
    SevenLaps = 114,
    DifficultyEasy = 115,
    DifficultyNormal = 116,
    DifficultyHard = 117,
    RestoreDefaults = 118,
    ExitGame = 119,
    GotoGhostCar = 120,
    GhostCarOn = 121,
    GhostCarOff = 122,
};

// The entry `offset` places after the first of a run.
constexpr MenuAction operator+(MenuAction first, int offset)
{
    return MenuAction(int(first) + offset);
}

// How far the action lies after the first of its run.
constexpr int operator-(MenuAction action, MenuAction first)
{
    return int(action) - int(first);
}
