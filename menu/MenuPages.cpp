#include "menu/MenuPages.h"

#include <iterator>

const char* const builtInTrackNames[8] = {"belgium", "netherlands", "austria", "germany",
                                          "england", "america",     "italy",   "spain"};
const char* const adventureTrackNames[4] = {"advHills", "advCoast", "advCountry", "advAirport"};
const char* const builtInVehicleNames[6] = {"car1", "car2", "car3", "car4", "cycle1", "cycle2"};

namespace {

// clang-format off
#define BACK {"goback.ogg", 3}
#define TRACKS(first)                                                                                        \
    {"belgium.ogg", (first)}, {"netherlands.ogg", (first) + 1}, {"austria.ogg", (first) + 2},                 \
        {"germany.ogg", (first) + 3}, {"england.ogg", (first) + 4}, {"america.ogg", (first) + 5},             \
        {"italy.ogg", (first) + 6}, {"spain.ogg", (first) + 7}
#define VEHICLES(first)                                                                                      \
    {"car1.ogg", (first)}, {"car2.ogg", (first) + 1}, {"car3.ogg", (first) + 2}, {"car4.ogg", (first) + 3},   \
        {"cycle1.ogg", (first) + 4}, {"cycle2.ogg", (first) + 5}
#define ADVENTURES(first)                                                                                    \
    {"rallyhills.ogg", (first)}, {"frenchcoast.ogg", (first) + 1}, {"englishcountry.ogg", (first) + 2},       \
        {"rideairport.ogg", (first) + 3}
#define TRANSMISSIONS(automatic) {"automatictransmission.ogg", (automatic)}, {"manualtransmission.ogg", (automatic) + 1}
// clang-format on

const MenuEntryDefinition mainEntries[] = {
    {"quickstart.ogg", 0},       {"timetrial.ogg", 1}, {"singlerace.ogg", 2}, {"streetadventure.ogg", 40},
    {"multiplayergame.ogg", 54}, {"options.ogg", 89},  {"exitgame.ogg", 119},
};
const MenuEntryDefinition timeTrialTrackEntries[] = {TRACKS(4), BACK};
const MenuEntryDefinition timeTrialVehicleEntries[] = {VEHICLES(14), BACK};
const MenuEntryDefinition timeTrialTransmissionEntries[] = {TRANSMISSIONS(20), BACK};
const MenuEntryDefinition singleRaceTrackEntries[] = {TRACKS(22), BACK};
const MenuEntryDefinition singleRaceVehicleEntries[] = {VEHICLES(32), BACK};
const MenuEntryDefinition singleRaceTransmissionEntries[] = {TRANSMISSIONS(38), BACK};
const MenuEntryDefinition adventureEntries[] = {ADVENTURES(41), BACK};
const MenuEntryDefinition adventureVehicleEntries[] = {VEHICLES(46), BACK};
const MenuEntryDefinition adventureTransmissionEntries[] = {TRANSMISSIONS(52), BACK};
const MenuEntryDefinition multiplayerEntries[] = {
    {"joinagame.ogg", 55}, {"joininternetgame.ogg", 56}, {"hostagame.ogg", 57}, BACK};
// The server list is built when a search ends; until then it holds back only.
const MenuEntryDefinition serverListEntries[] = {BACK};
const MenuEntryDefinition serverTrackEntries[] = {TRACKS(59), ADVENTURES(67), {"stopserver.ogg", 71}};
const MenuEntryDefinition serverVehicleEntries[] = {VEHICLES(72), BACK};
const MenuEntryDefinition serverTransmissionEntries[] = {TRANSMISSIONS(78), BACK};
const MenuEntryDefinition clientVehicleEntries[] = {VEHICLES(80), {"disconnectfromserver.ogg", 86}};
const MenuEntryDefinition clientTransmissionEntries[] = {TRANSMISSIONS(87), BACK};
const MenuEntryDefinition optionsEntries[] = {
    {"controls.ogg", 90}, {"gamesettings.ogg", 99}, {"restoredefaults.ogg", 118}, BACK};
const MenuEntryDefinition controlsEntries[] = {
    {"selectdevice.ogg", 91}, {"forcefeedback.ogg", 92}, {"assignkeyboard.ogg", 93}, {"assignjoystick.ogg", 94}, BACK};
const MenuEntryDefinition deviceEntries[] = {{"keyboard.ogg", 95}, {"joystickorwheel.ogg", 96}, BACK};
const MenuEntryDefinition forceFeedbackEntries[] = {{"on.ogg", 97}, {"off.ogg", 98}, BACK};
const MenuEntryDefinition gameSettingsEntries[] = {
    {"copilot.ogg", 100},  {"curveannouncement.ogg", 101}, {"automaticinformation.ogg", 104},
    {"nroflaps.ogg", 105}, {"difficulty.ogg", 106},        BACK};
const MenuEntryDefinition copilotEntries[] = {{"off.ogg", 107}, {"curvesonly.ogg", 108}, {"all.ogg", 109}, BACK};
const MenuEntryDefinition curveAnnouncementEntries[] = {{"fixeddistance.ogg", 102}, {"speeddependant.ogg", 103}, BACK};
const MenuEntryDefinition automaticInformationEntries[] = {{"on.ogg", 110}, {"off.ogg", 111}, BACK};
const MenuEntryDefinition lapsEntries[] = {{"3.ogg", 112}, {"5.ogg", 113}, {"7.ogg", 114}, BACK};
const MenuEntryDefinition difficultyEntries[] = {{"easy.ogg", 115}, {"normal.ogg", 116}, {"hard.ogg", 117}, BACK};

#undef BACK
#undef TRACKS
#undef VEHICLES
#undef ADVENTURES
#undef TRANSMISSIONS

#define ENTRIES(list) list, int(std::size(list))

const char* const selection = "makeaselection.ogg";

// In the order of MenuPage.
const MenuPageDefinition pages[MenuPageCount] = {
    {"MainMenu", "mainmenu.ogg", EntryKind::Fixed, MainMenu, UserList::None, 0, ENTRIES(mainEntries)},
    {"TimeTrialTrackMenu", "selectatrack.ogg", EntryKind::Fixed, MainMenu, UserList::Tracks, 12,
     ENTRIES(timeTrialTrackEntries)},
    {"TimeTrialVehicleMenu", "selectavehicle.ogg", EntryKind::Fixed, TimeTrialTrackMenu, UserList::Vehicles, 13,
     ENTRIES(timeTrialVehicleEntries)},
    {"TimeTrialTransmissionMenu", selection, EntryKind::Fixed, TimeTrialVehicleMenu, UserList::None, 0,
     ENTRIES(timeTrialTransmissionEntries)},
    {"SingleRaceTrackMenu", "selectatrack.ogg", EntryKind::Fixed, MainMenu, UserList::Tracks, 30,
     ENTRIES(singleRaceTrackEntries)},
    {"SingleRaceVehicleMenu", "selectavehicle.ogg", EntryKind::Fixed, SingleRaceTrackMenu, UserList::Vehicles, 31,
     ENTRIES(singleRaceVehicleEntries)},
    {"SingleRaceTransmissionMenu", selection, EntryKind::Fixed, SingleRaceVehicleMenu, UserList::None, 0,
     ENTRIES(singleRaceTransmissionEntries)},
    {"AdventureMenu", "selectadventure.ogg", EntryKind::Fixed, MainMenu, UserList::None, 0, ENTRIES(adventureEntries)},
    {"AdventureVehicleMenu", "selectavehicle.ogg", EntryKind::Fixed, AdventureMenu, UserList::Vehicles, 45,
     ENTRIES(adventureVehicleEntries)},
    {"AdventureTransmissionMenu", selection, EntryKind::Fixed, AdventureVehicleMenu, UserList::None, 0,
     ENTRIES(adventureTransmissionEntries)},
    {"MultiplayerMenu", selection, EntryKind::Fixed, MainMenu, UserList::None, 0, ENTRIES(multiplayerEntries)},
    {"ServerListMenu", "selectaserver.ogg", EntryKind::Fixed, MultiplayerMenu, UserList::None, 0,
     ENTRIES(serverListEntries)},
    {"ServerTrackMenu", "selectatrack.ogg", EntryKind::ByTitle, ServerTrackMenu, UserList::None, 0,
     ENTRIES(serverTrackEntries)},
    {"ServerVehicleMenu", "selectavehicle.ogg", EntryKind::ByTitle, ServerTrackMenu, UserList::None, 0,
     ENTRIES(serverVehicleEntries)},
    {"ServerTransmissionMenu", selection, EntryKind::ByTitle, ServerVehicleMenu, UserList::None, 0,
     ENTRIES(serverTransmissionEntries)},
    {"ClientVehicleMenu", "selectavehicle.ogg", EntryKind::AfterConnected, ClientVehicleMenu, UserList::None, 0,
     ENTRIES(clientVehicleEntries)},
    {"ClientTransmissionMenu", selection, EntryKind::ByTitle, ClientVehicleMenu, UserList::None, 0,
     ENTRIES(clientTransmissionEntries)},
    {"OptionsMenu", selection, EntryKind::ByTitle, MainMenu, UserList::None, 0, ENTRIES(optionsEntries)},
    {"ControlsMenu", selection, EntryKind::ByTitle, OptionsMenu, UserList::None, 0, ENTRIES(controlsEntries)},
    {"DeviceMenu", selection, EntryKind::ByTitle, ControlsMenu, UserList::None, 0, ENTRIES(deviceEntries)},
    {"ForceFeedbackMenu", selection, EntryKind::ByTitle, ControlsMenu, UserList::None, 0,
     ENTRIES(forceFeedbackEntries)},
    {"GameSettingsMenu", selection, EntryKind::ByTitle, OptionsMenu, UserList::None, 0, ENTRIES(gameSettingsEntries)},
    {"CopilotMenu", selection, EntryKind::ByTitle, GameSettingsMenu, UserList::None, 0, ENTRIES(copilotEntries)},
    {"CurveAnnouncementMenu", selection, EntryKind::ByTitle, GameSettingsMenu, UserList::None, 0,
     ENTRIES(curveAnnouncementEntries)},
    {"AutomaticInformationMenu", selection, EntryKind::ByTitle, GameSettingsMenu, UserList::None, 0,
     ENTRIES(automaticInformationEntries)},
    {"LapsMenu", selection, EntryKind::ByTitle, GameSettingsMenu, UserList::None, 0, ENTRIES(lapsEntries)},
    {"DifficultyMenu", selection, EntryKind::ByTitle, GameSettingsMenu, UserList::None, 0, ENTRIES(difficultyEntries)},
};

#undef ENTRIES

} // namespace

const MenuPageDefinition& menuPageDefinition(MenuPage page)
{
    return pages[page < 0 || page >= MenuPageCount ? MainMenu : page];
}
