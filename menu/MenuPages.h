#pragma once

#include "menu/GameMode.h"
#include "menu/MenuAction.h"

// The pages of the menu and what each holds, as one table.
enum MenuPage {
    MainMenu,
    TimeTrialTrackMenu,
    TimeTrialVehicleMenu,
    TimeTrialTransmissionMenu,
    SingleRaceTrackMenu,
    SingleRaceVehicleMenu,
    SingleRaceTransmissionMenu,
    AdventureMenu,
    AdventureVehicleMenu,
    AdventureTransmissionMenu,
    MultiplayerMenu,
    ServerListMenu,
    ServerTrackMenu,
    ServerVehicleMenu,
    ServerTransmissionMenu,
    ClientVehicleMenu,
    ClientTransmissionMenu,
    OptionsMenu,
    ControlsMenu,
    DeviceMenu,
    ForceFeedbackMenu,
    GameSettingsMenu,
    CopilotMenu,
    CurveAnnouncementMenu,
    AutomaticInformationMenu,
    LapsMenu,
    DifficultyMenu,
    GhostCarMenu,
    MenuPageCount,
};

// When a page's title and first entry are spoken on entering it.
enum class EntryKind {
    Fixed,          // title now, first entry at 1.5 s, navigation at 2.0 s
    ByTitle,        // first entry after the title, navigation 0.5 s later
    AfterConnected, // as ByTitle, all of it after "connectedtoserver.ogg"
};

// The user files a page lists between its built-in entries and its last entry.
enum class UserList {
    None,
    Tracks,
    Vehicles
};

struct MenuEntryDefinition {
    const char* prompt; // file name under Sounds/<language>/
    MenuAction action;
};

struct MenuPageDefinition {
    const char* name; // for the trace
    const char* title;
    EntryKind kind;
    MenuPage parent; // where back leads
    UserList userList;
    MenuAction userAction;              // the action of the user entries
    const MenuEntryDefinition* entries; // the last one is back (or its stand-in)
    int entryCount;
};

const MenuPageDefinition& menuPageDefinition(MenuPage page);

// Names handed to the game for the built-in tracks, adventures and vehicles.
extern const char* const builtInTrackNames[8];
extern const char* const adventureTrackNames[4];
extern const char* const builtInVehicleNames[6];

// Choices of a race: a run of entries, what they choose and where they lead
// (a page, or for a transmission the game mode it starts).
enum class Choice {
    Track,
    UserTrack,
    Adventure,
    Vehicle,
    UserVehicle,
    Transmission
};

struct RaceChoice {
    MenuAction first;
    int count;
    Choice choice;
    MenuPage nextPage; // unless a transmission
    GameMode mode;     // a transmission's
};

// The run of race choices holding the action, or null.
const RaceChoice* findRaceChoice(MenuAction action);

// The page an entry that only leads to another page leads to; MenuPageCount for other entries.
MenuPage pageLinkOf(MenuAction action);
