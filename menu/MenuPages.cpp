/*
 * Holds the menu as constant tables and three lookups over them. Each row of pages gives a page's
 * title prompt, how it is announced, its parent and its entry list, and menuPageDefinition finds
 * the row by its MenuPage value. findRaceChoice maps an action to its run in raceChoices, which
 * groups consecutive actions into track, adventure, vehicle and transmission choices. pageLinkOf
 * maps an action to the page it opens, if it only opens one. The entry lists are built by macros
 * that hand out consecutive actions, so each run's first action and count in raceChoices must
 * match the macro that built the list.
 */
#include "menu/MenuPages.h"

#include <iterator>

// The sizes 8, 4 and 6 equal the counts of the track, adventure and vehicle runs in raceChoices.
// The order follows the entries of TRACKS, ADVENTURES and VEHICLES below, so belgium sits at
// offset 0, as belgium.ogg does, and spain at offset 7.
const char* const builtInTrackNames[8] = {"belgium", "netherlands", "austria", "germany",
                                          "england", "america",     "italy",   "spain"};
const char* const adventureTrackNames[4] = {"advHills", "advCoast", "advCountry", "advAirport"};
const char* const builtInVehicleNames[6] = {"car1", "car2", "car3", "car4", "cycle1", "cycle2"};

namespace {

// clang-format off
#define BACK {"goback.ogg", MenuAction::Back}
#define TRACKS(first)                                                                                        \
    {"belgium.ogg", (first)}, {"netherlands.ogg", (first) + 1}, {"austria.ogg", (first) + 2},                 \
        {"germany.ogg", (first) + 3}, {"england.ogg", (first) + 4}, {"america.ogg", (first) + 5},             \
        {"italy.ogg", (first) + 6}, {"spain.ogg", (first) + 7}
// Six consecutive actions, the cars then the cycles, covered by the count 6 of each vehicle run in
// raceChoices.
#define VEHICLES(first)                                                                                      \
    {"car1.ogg", (first)}, {"car2.ogg", (first) + 1}, {"car3.ogg", (first) + 2}, {"car4.ogg", (first) + 3},   \
        {"cycle1.ogg", (first) + 4}, {"cycle2.ogg", (first) + 5}
// Four consecutive actions, used both on the adventure page and after the tracks on the server
// track page.
#define ADVENTURES(first)                                                                                    \
    {"rallyhills.ogg", (first)}, {"frenchcoast.ogg", (first) + 1}, {"englishcountry.ogg", (first) + 2},       \
        {"rideairport.ogg", (first) + 3}
// The automatic entry takes the given action and the manual entry the next one, matching the count
// 2 of each transmission run.
#define TRANSMISSIONS(automatic) {"automatictransmission.ogg", (automatic)}, {"manualtransmission.ogg", (automatic) + 1}
// clang-format on

using enum MenuAction;

// The main page has no BACK entry: its last entry is ExitGame, and its row in pages names MainMenu
// itself as parent.
const MenuEntryDefinition mainEntries[] = {
    {"quickstart.ogg", QuickStart},
    {"timetrial.ogg", GotoTimeTrial},
    {"singlerace.ogg", GotoSingleRace},
    {"streetadventure.ogg", GotoAdventure},
    {"multiplayergame.ogg", GotoMultiplayer},
    {"options.ogg", GotoOptions},
    {"exitgame.ogg", ExitGame},
};
const MenuEntryDefinition timeTrialTrackEntries[] = {TRACKS(TimeTrialTrack), BACK};
const MenuEntryDefinition timeTrialVehicleEntries[] = {VEHICLES(TimeTrialVehicle), BACK};
const MenuEntryDefinition timeTrialTransmissionEntries[] = {TRANSMISSIONS(TimeTrialAutomatic), BACK};
const MenuEntryDefinition singleRaceTrackEntries[] = {TRACKS(SingleRaceTrack), BACK};
const MenuEntryDefinition singleRaceVehicleEntries[] = {VEHICLES(SingleRaceVehicle), BACK};
const MenuEntryDefinition singleRaceTransmissionEntries[] = {TRANSMISSIONS(SingleRaceAutomatic), BACK};
const MenuEntryDefinition adventureEntries[] = {ADVENTURES(Adventure), BACK};
const MenuEntryDefinition adventureVehicleEntries[] = {VEHICLES(AdventureVehicle), BACK};
const MenuEntryDefinition adventureTransmissionEntries[] = {TRANSMISSIONS(AdventureAutomatic), BACK};
const MenuEntryDefinition multiplayerEntries[] = {{"joinagame.ogg", SearchLocalNetwork},
                                                  {"joininternetgame.ogg", JoinInternetGame},
                                                  {"hostagame.ogg", HostGame},
                                                  BACK};
// The server list is built when a search ends; until then it holds back only.
const MenuEntryDefinition serverListEntries[] = {BACK};
// No BACK here: the list ends in StopServer, which pageLinks sends to MultiplayerMenu, and the
// page's row names the page itself as parent. The tracks take ServerTrack to ServerTrack + 7 and
// the adventures ServerAdventure to ServerAdventure + 3, two separate runs in raceChoices.
const MenuEntryDefinition serverTrackEntries[] = {
    TRACKS(ServerTrack), ADVENTURES(ServerAdventure), {"stopserver.ogg", StopServer}};
const MenuEntryDefinition serverVehicleEntries[] = {VEHICLES(ServerVehicle), BACK};
const MenuEntryDefinition serverTransmissionEntries[] = {TRANSMISSIONS(ServerAutomatic), BACK};
// Ends in Disconnect instead of BACK; as on the server track page, the row names the page itself
// as parent, and pageLinks sends Disconnect to MultiplayerMenu.
const MenuEntryDefinition clientVehicleEntries[] = {VEHICLES(ClientVehicle), {"disconnectfromserver.ogg", Disconnect}};
const MenuEntryDefinition clientTransmissionEntries[] = {TRANSMISSIONS(ClientAutomatic), BACK};
const MenuEntryDefinition optionsEntries[] = {{"controls.ogg", GotoControls},
                                              {"gamesettings.ogg", GotoGameSettings},
                                              {"restoredefaults.ogg", RestoreDefaults},
                                              BACK};
const MenuEntryDefinition controlsEntries[] = {{"selectdevice.ogg", GotoDevice},
                                               {"forcefeedback.ogg", GotoForceFeedback},
                                               {"assignkeyboard.ogg", CalibrateKeyboard},
                                               {"assignjoystick.ogg", CalibrateController},
                                               BACK};
const MenuEntryDefinition deviceEntries[] = {
    {"keyboard.ogg", UseKeyboard}, {"joystickorwheel.ogg", UseController}, BACK};
const MenuEntryDefinition forceFeedbackEntries[] = {{"on.ogg", ForceFeedbackOn}, {"off.ogg", ForceFeedbackOff}, BACK};
const MenuEntryDefinition gameSettingsEntries[] = {{"copilot.ogg", GotoCopilot},
                                                   {"curveannouncement.ogg", GotoCurveAnnouncement},
                                                   {"automaticinformation.ogg", GotoAutomaticInformation},
                                                   {"nroflaps.ogg", GotoLaps},
                                                   {"difficulty.ogg", GotoDifficulty},
                                                   {"ghostcar.ogg", GotoGhostCar},
                                                   BACK};
const MenuEntryDefinition copilotEntries[] = {
    {"off.ogg", CopilotOff}, {"curvesonly.ogg", CopilotCurvesOnly}, {"all.ogg", CopilotAll}, BACK};
const MenuEntryDefinition curveAnnouncementEntries[] = {
    {"fixeddistance.ogg", CurvesAtFixedDistance}, {"speeddependant.ogg", CurvesBySpeed}, BACK};
const MenuEntryDefinition automaticInformationEntries[] = {
    {"on.ogg", AutomaticInformationOn}, {"off.ogg", AutomaticInformationOff}, BACK};
const MenuEntryDefinition lapsEntries[] = {{"3.ogg", ThreeLaps}, {"5.ogg", FiveLaps}, {"7.ogg", SevenLaps}, BACK};
const MenuEntryDefinition difficultyEntries[] = {
    {"easy.ogg", DifficultyEasy}, {"normal.ogg", DifficultyNormal}, {"hard.ogg", DifficultyHard}, BACK};

const MenuEntryDefinition ghostCarEntries[] = {{"on.ogg", GhostCarOn}, {"off.ogg", GhostCarOff}, BACK};

#undef BACK
#undef TRACKS
#undef VEHICLES
#undef ADVENTURES
#undef TRANSMISSIONS

// Expands to an array's pointer and element count; std::size has no form for a plain pointer, so
// only arrays such as those above can be passed.
#define ENTRIES(list) list, int(std::size(list))

// One title shared by every page without a title of its own. The pages table after it is indexed
// by MenuPage, so a new page needs its row at the matching position. The table holds 28 rows, one
// per page; a row left out at the end would be zero-filled, with a null name and null entries, and
// the compiler would not reject it.
const char* const selection = "makeaselection.ogg";

// In the order of MenuPage.
const MenuPageDefinition pages[MenuPageCount] = {
    {"MainMenu", "mainmenu.ogg", EntryKind::Fixed, MainMenu, UserList::None, None, ENTRIES(mainEntries)},
    {"TimeTrialTrackMenu", "selectatrack.ogg", EntryKind::Fixed, MainMenu, UserList::Tracks, TimeTrialUserTrack,
     ENTRIES(timeTrialTrackEntries)},
    {"TimeTrialVehicleMenu", "selectavehicle.ogg", EntryKind::Fixed, TimeTrialTrackMenu, UserList::Vehicles,
     TimeTrialUserVehicle, ENTRIES(timeTrialVehicleEntries)},
    {"TimeTrialTransmissionMenu", selection, EntryKind::Fixed, TimeTrialVehicleMenu, UserList::None, None,
     ENTRIES(timeTrialTransmissionEntries)},
    {"SingleRaceTrackMenu", "selectatrack.ogg", EntryKind::Fixed, MainMenu, UserList::Tracks, SingleRaceUserTrack,
     ENTRIES(singleRaceTrackEntries)},
    {"SingleRaceVehicleMenu", "selectavehicle.ogg", EntryKind::Fixed, SingleRaceTrackMenu, UserList::Vehicles,
     SingleRaceUserVehicle, ENTRIES(singleRaceVehicleEntries)},
    {"SingleRaceTransmissionMenu", selection, EntryKind::Fixed, SingleRaceVehicleMenu, UserList::None, None,
     ENTRIES(singleRaceTransmissionEntries)},
    {"AdventureMenu", "selectadventure.ogg", EntryKind::Fixed, MainMenu, UserList::None, None,
     ENTRIES(adventureEntries)},
    {"AdventureVehicleMenu", "selectavehicle.ogg", EntryKind::Fixed, AdventureMenu, UserList::Vehicles,
     AdventureUserVehicle, ENTRIES(adventureVehicleEntries)},
    {"AdventureTransmissionMenu", selection, EntryKind::Fixed, AdventureVehicleMenu, UserList::None, None,
     ENTRIES(adventureTransmissionEntries)},
    {"MultiplayerMenu", selection, EntryKind::Fixed, MainMenu, UserList::None, None, ENTRIES(multiplayerEntries)},
    {"ServerListMenu", "selectaserver.ogg", EntryKind::Fixed, MultiplayerMenu, UserList::None, None,
     ENTRIES(serverListEntries)},
    {"ServerTrackMenu", "selectatrack.ogg", EntryKind::ByTitle, ServerTrackMenu, UserList::None, None,
     ENTRIES(serverTrackEntries)},
    {"ServerVehicleMenu", "selectavehicle.ogg", EntryKind::ByTitle, ServerTrackMenu, UserList::None, None,
     ENTRIES(serverVehicleEntries)},
    {"ServerTransmissionMenu", selection, EntryKind::ByTitle, ServerVehicleMenu, UserList::None, None,
     ENTRIES(serverTransmissionEntries)},
    {"ClientVehicleMenu", "selectavehicle.ogg", EntryKind::AfterConnected, ClientVehicleMenu, UserList::None, None,
     ENTRIES(clientVehicleEntries)},
    {"ClientTransmissionMenu", selection, EntryKind::ByTitle, ClientVehicleMenu, UserList::None, None,
     ENTRIES(clientTransmissionEntries)},
    {"OptionsMenu", selection, EntryKind::ByTitle, MainMenu, UserList::None, None, ENTRIES(optionsEntries)},
    {"ControlsMenu", selection, EntryKind::ByTitle, OptionsMenu, UserList::None, None, ENTRIES(controlsEntries)},
    {"DeviceMenu", selection, EntryKind::ByTitle, ControlsMenu, UserList::None, None, ENTRIES(deviceEntries)},
    {"ForceFeedbackMenu", selection, EntryKind::ByTitle, ControlsMenu, UserList::None, None,
     ENTRIES(forceFeedbackEntries)},
    {"GameSettingsMenu", selection, EntryKind::ByTitle, OptionsMenu, UserList::None, None,
     ENTRIES(gameSettingsEntries)},
    {"CopilotMenu", selection, EntryKind::ByTitle, GameSettingsMenu, UserList::None, None, ENTRIES(copilotEntries)},
    {"CurveAnnouncementMenu", selection, EntryKind::ByTitle, GameSettingsMenu, UserList::None, None,
     ENTRIES(curveAnnouncementEntries)},
    {"AutomaticInformationMenu", selection, EntryKind::ByTitle, GameSettingsMenu, UserList::None, None,
     ENTRIES(automaticInformationEntries)},
    {"LapsMenu", selection, EntryKind::ByTitle, GameSettingsMenu, UserList::None, None, ENTRIES(lapsEntries)},
    {"DifficultyMenu", selection, EntryKind::ByTitle, GameSettingsMenu, UserList::None, None,
     ENTRIES(difficultyEntries)},
    {"GhostCarMenu", selection, EntryKind::ByTitle, GameSettingsMenu, UserList::None, None, ENTRIES(ghostCarEntries)},
};

#undef ENTRIES

// Each row is a run of count actions from first. The user runs have count 1 because every user
// file on a page shares the userAction of that page's row. Rows that are not transmissions lead to
// nextPage and carry ModeMenu. Transmission rows lead to MainMenu and name the mode to start; for
// example TimeTrialAutomatic + 1, the manual entry, starts ModeTimeTrial. Runs must not overlap,
// since findRaceChoice returns the first row that holds the action.
const RaceChoice raceChoices[] = {
    {TimeTrialTrack, 8, Choice::Track, TimeTrialVehicleMenu, ModeMenu},
    {TimeTrialUserTrack, 1, Choice::UserTrack, TimeTrialVehicleMenu, ModeMenu},
    {TimeTrialVehicle, 6, Choice::Vehicle, TimeTrialTransmissionMenu, ModeMenu},
    {TimeTrialUserVehicle, 1, Choice::UserVehicle, TimeTrialTransmissionMenu, ModeMenu},
    {TimeTrialAutomatic, 2, Choice::Transmission, MainMenu, ModeTimeTrial},
    {SingleRaceTrack, 8, Choice::Track, SingleRaceVehicleMenu, ModeMenu},
    {SingleRaceUserTrack, 1, Choice::UserTrack, SingleRaceVehicleMenu, ModeMenu},
    {SingleRaceVehicle, 6, Choice::Vehicle, SingleRaceTransmissionMenu, ModeMenu},
    {SingleRaceUserVehicle, 1, Choice::UserVehicle, SingleRaceTransmissionMenu, ModeMenu},
    {SingleRaceAutomatic, 2, Choice::Transmission, MainMenu, ModeSingleRace},
    {Adventure, 4, Choice::Adventure, AdventureVehicleMenu, ModeMenu},
    {AdventureVehicle, 6, Choice::Vehicle, AdventureTransmissionMenu, ModeMenu},
    {AdventureUserVehicle, 1, Choice::UserVehicle, AdventureTransmissionMenu, ModeMenu},
    {AdventureAutomatic, 2, Choice::Transmission, MainMenu, ModeAdventure},
    {ServerTrack, 8, Choice::Track, ServerVehicleMenu, ModeMenu},
    {ServerAdventure, 4, Choice::Adventure, ServerVehicleMenu, ModeMenu},
    {ServerVehicle, 6, Choice::Vehicle, ServerTransmissionMenu, ModeMenu},
    {ServerAutomatic, 2, Choice::Transmission, MainMenu, ModeMultiplayerLobby},
    {ClientVehicle, 6, Choice::Vehicle, ClientTransmissionMenu, ModeMenu},
    {ClientAutomatic, 2, Choice::Transmission, MainMenu, ModeMultiplayerLobby},
};

struct PageLink {
    MenuAction action;
    MenuPage page;
};

// Lists only the entries that open a page without choosing anything; StopServer and Disconnect
// also lead to MultiplayerMenu. Actions missing from the list, such as QuickStart, ExitGame or the
// option values, get MenuPageCount from pageLinkOf.
const PageLink pageLinks[] = {
    {GotoTimeTrial, TimeTrialTrackMenu},
    {GotoSingleRace, SingleRaceTrackMenu},
    {GotoAdventure, AdventureMenu},
    {GotoMultiplayer, MultiplayerMenu},
    {StopServer, MultiplayerMenu},
    {Disconnect, MultiplayerMenu},
    {GotoOptions, OptionsMenu},
    {GotoControls, ControlsMenu},
    {GotoDevice, DeviceMenu},
    {GotoForceFeedback, ForceFeedbackMenu},
    {GotoGameSettings, GameSettingsMenu},
    {GotoCopilot, CopilotMenu},
    {GotoCurveAnnouncement, CurveAnnouncementMenu},
    {GotoAutomaticInformation, AutomaticInformationMenu},
    {GotoLaps, LapsMenu},
    {GotoDifficulty, DifficultyMenu},
    {GotoGhostCar, GhostCarMenu},
};

} // namespace

// A page out of range falls back to the main menu's row instead of reading past the table; this
// includes the MenuPageCount that pageLinkOf returns when an action has no link.
const MenuPageDefinition& menuPageDefinition(MenuPage page)
{
    return pages[page < 0 || page >= MenuPageCount ? MainMenu : page];
}

const RaceChoice* findRaceChoice(MenuAction action)
{
    for (const RaceChoice& choice : raceChoices) {
        // The action belongs to a run when its offset from the run's first action lies in 0 to
        // count - 1. For SingleRaceTrack + 3 (germany.ogg) the offset is 3, within the 8 of the
        // SingleRaceTrack row. An action in no run falls through to null.
        if (action - choice.first >= 0 && action - choice.first < choice.count) {
            return &choice;
        }
    }
    return nullptr;
}

MenuPage pageLinkOf(MenuAction action)
{
    for (const PageLink& link : pageLinks) {
        if (link.action == action) {
            return link.page;
        }
    }
    // MenuPageCount means no link, because it is no real page; the scan returns the first matching
    // link.
    return MenuPageCount;
}
