#include "menu/Menu.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "audio/Sound.h"
#include "base/ConfigFile.h"
#include "base/Tracer.h"
#include "game/Game.h"
#include "input/KeyCodes.h"
#include "input/RaceInput.h"
#include "net/RaceClient.h"
#include "net/SessionInfo.h"

namespace {

// The logo belongs to the first menu of a program run only.
bool firstMenuOfRun = true;

// Seconds on the menu clock.
constexpr float lockedStartSeconds = 3.0f;    // nothing is selected or backed out of before
constexpr float skippableAfterSeconds = 1.0f; // the introduction can be skipped after
constexpr float skipAdvanceSeconds = 9.0f;    // brings the whole introduction due at once
// Distance from the centre (on the -100..100 scale) past which a stick or an
// arrow key moves the cursor.
constexpr int moveThreshold = 50;

// Prompts spoken outside the page table, loaded with the menu.
const char* const otherPrompts[] = {
    "connectedtoserver.ogg", "searchingforgames.ogg", "serverfound.ogg", "serversfound.ogg",
    "serverlost.ogg",        "startingserver.ogg",    "server.ogg",      "selectaserver.ogg",
};

const char* const calibrationPromptFiles[10] = {
    "followinstructions.ogg", "centerjoystick.ogg", "steerleft.ogg",
    "steerright.ogg",         "throttle.ogg",       "brake.ogg",
    "shiftgearup.ogg",        "shiftgeardown.ogg",  "usehorn.ogg",
    "requestinformation.ogg",
};

// Choices of a race: the actions of a run of entries, what they choose and
// where they lead (a page, or the game mode a transmission starts).
enum class Choice {
    Track,
    UserTrack,
    Adventure,
    Vehicle,
    UserVehicle,
    Transmission
};

struct RaceChoice {
    int firstAction;
    int count;
    Choice choice;
    int next; // MenuPage, or GameMode for a transmission
};

const RaceChoice raceChoices[] = {
    {4, 8, Choice::Track, TimeTrialVehicleMenu},
    {12, 1, Choice::UserTrack, TimeTrialVehicleMenu},
    {14, 6, Choice::Vehicle, TimeTrialTransmissionMenu},
    {13, 1, Choice::UserVehicle, TimeTrialTransmissionMenu},
    {20, 2, Choice::Transmission, ModeTimeTrial},
    {22, 8, Choice::Track, SingleRaceVehicleMenu},
    {30, 1, Choice::UserTrack, SingleRaceVehicleMenu},
    {32, 6, Choice::Vehicle, SingleRaceTransmissionMenu},
    {31, 1, Choice::UserVehicle, SingleRaceTransmissionMenu},
    {38, 2, Choice::Transmission, ModeSingleRace},
    {41, 4, Choice::Adventure, AdventureVehicleMenu},
    {46, 6, Choice::Vehicle, AdventureTransmissionMenu},
    {45, 1, Choice::UserVehicle, AdventureTransmissionMenu},
    {52, 2, Choice::Transmission, ModeAdventure},
    {59, 8, Choice::Track, ServerVehicleMenu},
    {67, 4, Choice::Adventure, ServerVehicleMenu},
    {72, 6, Choice::Vehicle, ServerTransmissionMenu},
    {78, 2, Choice::Transmission, ModeMultiplayerLobby},
    {80, 6, Choice::Vehicle, ClientTransmissionMenu},
    {87, 2, Choice::Transmission, ModeMultiplayerLobby},
};

// Entries that only lead to another page.
struct PageLink {
    int action;
    MenuPage page;
};

const PageLink pageLinks[] = {
    {1, TimeTrialTrackMenu},
    {2, SingleRaceTrackMenu},
    {40, AdventureMenu},
    {54, MultiplayerMenu},
    {71, MultiplayerMenu},
    {86, MultiplayerMenu},
    {89, OptionsMenu},
    {90, ControlsMenu},
    {91, DeviceMenu},
    {92, ForceFeedbackMenu},
    {99, GameSettingsMenu},
    {100, CopilotMenu},
    {101, CurveAnnouncementMenu},
    {104, AutomaticInformationMenu},
    {105, LapsMenu},
    {106, DifficultyMenu},
};

// Entries that set an option to a value, write the settings and lead back.
enum class Option {
    UseJoystick,
    ForceFeedback,
    CurveAnnouncement,
    Copilot,
    AutomaticInformation,
    Laps,
    Difficulty
};

struct OptionChoice {
    int action;
    Option option;
    int value;
    MenuPage next;
};

const OptionChoice optionChoices[] = {
    {95, Option::UseJoystick, 0, ControlsMenu},
    {96, Option::UseJoystick, 1, ControlsMenu},
    {97, Option::ForceFeedback, 1, ControlsMenu},
    {98, Option::ForceFeedback, 0, ControlsMenu},
    {102, Option::CurveAnnouncement, 0, GameSettingsMenu},
    {103, Option::CurveAnnouncement, 1, GameSettingsMenu},
    {107, Option::Copilot, 0, GameSettingsMenu},
    {108, Option::Copilot, 1, GameSettingsMenu},
    {109, Option::Copilot, 2, GameSettingsMenu},
    {110, Option::AutomaticInformation, 1, GameSettingsMenu},
    {111, Option::AutomaticInformation, 0, GameSettingsMenu},
    {112, Option::Laps, 3, GameSettingsMenu},
    {113, Option::Laps, 5, GameSettingsMenu},
    {114, Option::Laps, 7, GameSettingsMenu},
    {115, Option::Difficulty, 0, GameSettingsMenu},
    {116, Option::Difficulty, 1, GameSettingsMenu},
    {117, Option::Difficulty, 2, GameSettingsMenu},
};

const OptionChoice* findOption(int action)
{
    for (const OptionChoice& choice : optionChoices) {
        if (choice.action == action) {
            return &choice;
        }
    }
    return nullptr;
}

int readOption(const Game& game, Option option)
{
    const RaceSettings& settings = game.settings;
    switch (option) {
    case Option::UseJoystick:
        // The mode the next race drives in, which the race controls hold.
        return (game.raceInput ? game.raceInput->usingJoystick() : settings.useJoystick) ? 1 : 0;
    case Option::ForceFeedback: return settings.forceFeedback ? 1 : 0;
    case Option::CurveAnnouncement: return settings.curveAnnouncement;
    case Option::Copilot: return settings.copilot;
    case Option::AutomaticInformation: return settings.automaticInformation ? 1 : 0;
    case Option::Laps: return settings.nrOfLaps;
    case Option::Difficulty: return settings.difficulty;
    }
    return -1;
}

void writeOption(Game& game, Option option, int value)
{
    RaceSettings& settings = game.settings;
    switch (option) {
    case Option::UseJoystick:
        if (game.raceInput) {
            game.raceInput->setUseJoystick(value != 0);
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
    }
}

} // namespace

Menu::Menu(Game& game) : game(game)
{
    raceTracer.trace("(+) Menu");
}

Menu::~Menu()
{
    raceTracer.trace("(-) Menu");
    clearEvents();
}

void Menu::setFirstMenuOfRun(bool first)
{
    firstMenuOfRun = first;
}

void Menu::initialize()
{
    raceTracer.trace("Menu::initialize");
    menuClock = 0.0f;
    navigation = false;
    selectArmed = false;
    previousArmed = false;
    nextArmed = false;
    themeStarted = false;
    calibration.reset();

    for (int page = 0; page < MenuPageCount; ++page) {
        const MenuPageDefinition& definition = menuPageDefinition(MenuPage(page));
        prompt(definition.title);
        for (int entry = 0; entry < definition.entryCount; ++entry) {
            prompt(definition.entries[entry].prompt);
        }
    }
    char digitFile[16];
    for (int digit = 0; digit < 10; ++digit) {
        std::snprintf(digitFile, sizeof digitFile, "%d.ogg", digit);
        digits[digit] = prompt(digitFile);
    }
    for (const char* file : otherPrompts) {
        prompt(file);
    }
    theme = prompt("theme.ogg");
    if (theme != nullptr) {
        theme->setKind(SoundKind::Music);
        theme->setVolume(90);
    }
    left = prompt("left.ogg");
    if (left != nullptr) {
        left->setPan(-100);
    }
    useArrowKeys = prompt("usearrowkeys.ogg");
    mainMenuTitle = prompt("mainmenu.ogg");
    quickStart = prompt("quickstart.ogg");
    current = prompt("current.ogg");

    for (int page = 0; page < MenuPageCount; ++page) {
        if (menuPageDefinition(MenuPage(page)).userList == UserList::None) {
            buildPage(MenuPage(page));
        }
    }
    currentPage = MainMenu;
    currentIndex = 0;

    initializeTrackMenu();
    initializeVehicleMenu();

    if (firstMenuOfRun) {
        firstMenuOfRun = false;
        logo.reset(game.loadLanguageSound("quorvid_logo.ogg", false));
        if (logo) {
            logo->setKind(SoundKind::Speech);
            promptNames[logo.get()] = "quorvid_logo.ogg";
        }
    }
}

void Menu::finalize()
{
    raceTracer.trace("Menu::finalize");
    if (theme != nullptr) {
        theme->stop();
    }
    // A calibration still running is abandoned: nothing of it is stored.
    calibration.reset();
    for (auto& sound : calibrationPrompts) {
        sound.reset();
    }
    clearEvents();
    for (auto& items : pages) {
        items.clear();
    }
    tracks.clear();
    vehicles.clear();
    logo.reset();
    sessionCount.reset();
    promptNames.clear();
    prompts.clear();
    for (Sound*& digit : digits) {
        digit = nullptr;
    }
    theme = left = useArrowKeys = mainMenuTitle = quickStart = current = nullptr;
}

void Menu::playLogo()
{
    play(logo.get());
}

// Loads a prompt once; later asks for the same file share it. A file that
// does not load is remembered as missing and stays silent.
Sound* Menu::prompt(const std::string& file)
{
    auto found = prompts.find(file);
    if (found != prompts.end()) {
        return found->second.get();
    }
    Sound* sound = game.loadLanguageSound(file.c_str(), false);
    prompts.emplace(file, std::unique_ptr<Sound>(sound));
    if (sound != nullptr) {
        sound->setKind(SoundKind::Speech);
        promptNames[sound] = file;
    }
    return sound;
}

Sound* Menu::loadedPrompt(const std::string& file) const
{
    auto found = prompts.find(file);
    return found == prompts.end() ? nullptr : found->second.get();
}

float Menu::lengthOf(const Sound* sound) const
{
    return sound != nullptr ? sound->length() : 0.0f;
}

void Menu::play(Sound* sound, bool loop)
{
    if (sound == nullptr) {
        return;
    }
    sound->Play(0, loop);
    if (speechLog != nullptr) {
        auto name = promptNames.find(sound);
        speechLog->push_back(name != promptNames.end() ? name->second : std::string("?"));
    }
}

// ---------------------------------------------------------------- events

void Menu::pushEvent(int type, float delaySeconds, Sound* sound)
{
    events.push(menuClock + delaySeconds, type, sound);
}

void Menu::dropEventsFor(const Sound* sound)
{
    events.dropFor(sound);
}

void Menu::clearEvents()
{
    events.clear();
}

void Menu::handleEvent(const TimedEvent& event)
{
    switch (event.type) {
    case PlayEvent:
        // "quickstart.ogg" always follows "mainmenu.ogg", wherever it was.
        if (event.sound != nullptr && event.sound == mainMenuTitle && quickStart != nullptr) {
            quickStart->stop();
            quickStart->rewind();
            pushEvent(PlayEvent, lengthOf(mainMenuTitle) + 0.5f, quickStart);
        }
        play(event.sound);
        break;
    case NavigationEvent: navigation = true; break;
    case SearchEndedEvent: searchEnded(); break;
    case SpeakEntryEvent: speakCurrentItem(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- frame

void Menu::run(float elapsed)
{
    const InputState& input = game.inputState;
    runThemeAndIntroduction(input);
    if (calibration.running()) {
        runCalibration(input);
    } else if (!navigation) {
        skipIntroduction(input);
    } else if (navigate(input)) {
        return; // the game switched mode: this menu is done
    }
    // The most recently queued of several due events comes first.
    TimedEvent event;
    while (events.takeDue(menuClock, event)) {
        handleEvent(event);
    }
    menuClock += elapsed;
}

void Menu::runThemeAndIntroduction(const InputState& input)
{
    // The theme plays for the whole life of the menu once started, so this
    // happens once (a missing theme must not queue the introduction again).
    if (themeStarted) {
        return;
    }
    if (logo && logo->isPlaying()) {
        if (input.buttons[0] == 1) {
            logo->stop();
        }
        return;
    }
    if (logo || currentPage == MainMenu) {
        const float arrowKeys = lengthOf(useArrowKeys);
        const float title = lengthOf(mainMenuTitle);
        pushEvent(PlayEvent, 2.0f, useArrowKeys);
        pushEvent(PlayEvent, 2.5f + arrowKeys, mainMenuTitle);
        pushEvent(PlayEvent, 3.0f + arrowKeys + title, quickStart);
        pushEvent(NavigationEvent, 7.5f, nullptr);
    }
    play(theme, true);
    themeStarted = true;
}

void Menu::skipIntroduction(const InputState& input)
{
    if (menuClock > skippableAfterSeconds && input.buttons[0] != 0 && useArrowKeys != nullptr &&
        useArrowKeys->isPlaying()) {
        useArrowKeys->stop();
        // The queued introduction falls due at once; its rule puts
        // "quickstart.ogg" after "mainmenu.ogg". The held select must be
        // released before it selects anything.
        menuClock += skipAdvanceSeconds;
        navigation = true;
        selectArmed = false;
    }
}

bool Menu::navigate(const InputState& input)
{
    if (pages[currentPage].empty()) {
        return false;
    }
    const bool backKey = input.keys[DIK_BACK] != 0;
    const bool escapeKey = input.keys[DIK_ESCAPE] != 0;
    if (input.buttons[0] == 0 && !backKey) {
        selectArmed = true;
    }
    if (input.buttons[0] == 1 && selectArmed && menuClock > lockedStartSeconds) {
        selectArmed = false;
        const MenuItem item = pages[currentPage][size_t(currentIndex)];
        if (activate(item)) {
            return true;
        }
        if (!navigation) {
            return false; // a new page: nothing moves before its title
        }
    }
    if ((backKey || escapeKey) && selectArmed && menuClock > lockedStartSeconds && currentPage != MainMenu) {
        // Back, stop server or disconnect: always the last entry.
        const MenuItem item = pages[currentPage].back();
        if (activate(item)) {
            return true;
        }
        if (!navigation) {
            return false;
        }
    }
    if (input.keys[DIK_F1] != 0) {
        // Panned fully left: the player checks which speaker it comes from.
        play(left);
    }
    const int count = itemCount();
    if (count == 0) {
        return false;
    }
    const int x = input.axes[0];
    const int y = input.axes[1];
    // Up and left go to the previous entry, down and right to the next; a
    // held direction moves once until it comes back within the threshold.
    if (x > -moveThreshold && y < moveThreshold) {
        previousArmed = true;
    }
    if ((x < -moveThreshold || y > moveThreshold) && previousArmed) {
        previousArmed = false;
        currentIndex = (currentIndex + count - 1) % count;
        speakCurrentItem();
    }
    if (x < moveThreshold && y > -moveThreshold) {
        nextArmed = true;
    }
    if ((x > moveThreshold || y < -moveThreshold) && nextArmed) {
        nextArmed = false;
        currentIndex = (currentIndex + 1) % count;
        speakCurrentItem();
    }
    return false;
}

// ---------------------------------------------------------------- pages

void Menu::buildPage(MenuPage page)
{
    const MenuPageDefinition& definition = menuPageDefinition(page);
    std::vector<MenuItem>& items = pages[page];
    items.clear();
    for (int entry = 0; entry + 1 < definition.entryCount; ++entry) {
        items.push_back({prompt(definition.entries[entry].prompt), definition.entries[entry].action, 0});
    }
    const UserContent* users = definition.userList == UserList::Tracks     ? &tracks
                               : definition.userList == UserList::Vehicles ? &vehicles
                                                                           : nullptr;
    for (int user = 0; users != nullptr && user < users->count(); ++user) {
        items.push_back({users->at(user)->name.get(), definition.userAction, user});
    }
    if (definition.entryCount > 0) {
        const MenuEntryDefinition& last = definition.entries[definition.entryCount - 1];
        items.push_back({prompt(last.prompt), last.action, 0});
    }
}

void Menu::initializeTrackMenu()
{
    tracks.discover(UserContent::tracks, game.soundManager.get());
    for (int user = 0; user < tracks.count(); ++user) {
        promptNames[tracks.at(user)->name.get()] = tracks.at(user)->path;
    }
    buildPage(TimeTrialTrackMenu);
    buildPage(SingleRaceTrackMenu);
}

void Menu::initializeVehicleMenu()
{
    vehicles.discover(UserContent::vehicles, game.soundManager.get());
    for (int user = 0; user < vehicles.count(); ++user) {
        promptNames[vehicles.at(user)->name.get()] = vehicles.at(user)->path;
    }
    buildPage(TimeTrialVehicleMenu);
    buildPage(SingleRaceVehicleMenu);
    buildPage(AdventureVehicleMenu);
}

void Menu::gotoPage(MenuPage page)
{
    if (page < 0 || page >= MenuPageCount) {
        return;
    }
    if (page == MultiplayerMenu) {
        // Every way back to the multiplayer page ends a network game.
        stopNetworkGame();
    }
    const MenuPageDefinition& definition = menuPageDefinition(page);
    raceTracer.trace("Menu::goto%s", definition.name);
    currentPage = page;
    currentIndex = 0;
    navigation = false;
    Sound* title = prompt(definition.title);
    const std::vector<MenuItem>& items = pages[page];
    float firstEntry = 0.0f;
    switch (definition.kind) {
    case EntryKind::Fixed:
        play(title);
        firstEntry = 1.5f;
        pushEvent(NavigationEvent, 2.0f, nullptr);
        break;
    case EntryKind::ByTitle:
        play(title);
        firstEntry = lengthOf(title);
        pushEvent(NavigationEvent, firstEntry + 0.5f, nullptr);
        break;
    case EntryKind::AfterConnected: {
        const float connected = lengthOf(prompt("connectedtoserver.ogg"));
        pushEvent(PlayEvent, connected, title);
        firstEntry = connected + lengthOf(title);
        pushEvent(NavigationEvent, firstEntry + 0.5f, nullptr);
        break;
    }
    }
    if (!items.empty()) {
        queueEntry(items.front(), firstEntry);
    }
    if (page == ServerTrackMenu) {
        game.resetFrameTimer();
    }
}

void Menu::gotoMultiplayerListServers(const std::vector<int>& serverNumbers)
{
    std::vector<MenuItem>& items = pages[ServerListMenu];
    items.clear();
    Sound* server = prompt("server.ogg");
    for (int number : serverNumbers) {
        items.push_back({server, 58, number});
    }
    items.push_back({prompt("goback.ogg"), 3, 0});
    raceTracer.trace("Menu::gotoMultiplayerListServers");
    currentPage = ServerListMenu;
    currentIndex = 0;
    navigation = false;
    Sound* title = prompt("selectaserver.ogg");
    pushEvent(PlayEvent, 3.0f, title);
    pushEvent(SpeakEntryEvent, 3.0f + lengthOf(title), nullptr);
    pushEvent(NavigationEvent, 3.5f, nullptr);
}

void Menu::queueEntry(const MenuItem& item, float delaySeconds)
{
    pushEvent(PlayEvent, delaySeconds, item.prompt);
    const float after = delaySeconds + lengthOf(item.prompt);
    if (item.action == 58) {
        queueServerNumber(item.index, after);
    } else if (holdsCurrentValue(item.action)) {
        pushEvent(PlayEvent, after, current);
    }
}

void Menu::speakCurrentItem()
{
    if (currentIndex < 0 || currentIndex >= itemCount()) {
        return;
    }
    const MenuItem& item = pages[currentPage][size_t(currentIndex)];
    // A prompt still playing goes on.
    play(item.prompt);
    const float after = lengthOf(item.prompt);
    if (item.action == 58) {
        queueServerNumber(item.index, after);
    } else if (holdsCurrentValue(item.action)) {
        pushEvent(PlayEvent, after, current);
    }
}

// The last four digits, thousands first, each after the ones before it.
void Menu::queueServerNumber(int number, float delaySeconds)
{
    const int lastFour = ((number % 10000) + 10000) % 10000;
    const int places[4] = {lastFour / 1000, lastFour / 100 % 10, lastFour / 10 % 10, lastFour % 10};
    for (int digit : places) {
        pushEvent(PlayEvent, delaySeconds, digits[digit]);
        delaySeconds += lengthOf(digits[digit]);
    }
}

bool Menu::holdsCurrentValue(int action) const
{
    const OptionChoice* choice = findOption(action);
    return choice != nullptr && readOption(game, choice->option) == choice->value;
}

// ---------------------------------------------------------------- activation

bool Menu::activate(const MenuItem& item)
{
    const int action = item.action;
    raceTracer.trace("Menu::activate %d", action);
    if (action == 0) {
        game.setMode(ModeQuickStart);
        return true;
    }
    if (action == 3) {
        gotoPage(menuPageDefinition(currentPage).parent);
        return false;
    }
    for (const PageLink& link : pageLinks) {
        if (link.action == action) {
            gotoPage(link.page);
            return false;
        }
    }
    for (const RaceChoice& choice : raceChoices) {
        if (action < choice.firstAction || action >= choice.firstAction + choice.count) {
            continue;
        }
        const int offset = action - choice.firstAction;
        switch (choice.choice) {
        case Choice::Track: game.setTrack(builtInTrackNames[offset]); break;
        case Choice::Adventure: game.setTrack(adventureTrackNames[offset]); break;
        case Choice::UserTrack:
            if (const UserContent::Entry* entry = tracks.at(item.index)) {
                game.setTrack(entry->path.c_str());
            }
            break;
        case Choice::Vehicle: game.setVehicle(builtInVehicleNames[offset]); break;
        case Choice::UserVehicle:
            if (const UserContent::Entry* entry = vehicles.at(item.index)) {
                game.setVehicle(entry->path.c_str());
            }
            break;
        case Choice::Transmission:
            if (choice.next == ModeMultiplayerLobby) {
                enterLobby(offset == 0);
                return true;
            }
            game.setAutomaticTransmission(offset == 0);
            game.setMode(choice.next);
            return true;
        }
        gotoPage(MenuPage(choice.next));
        return false;
    }
    if (chooseOption(action)) {
        return false;
    }
    switch (action) {
    case 55: searchLocalNetwork(); break;
    case 56: joinInternetGame(); break;
    case 57: hostGame(); break;
    case 58: joinListedServer(item); break;
    case 93: startCalibrating(false); break;
    case 94: startCalibrating(true); break;
    case 118:
        game.settings.restoreDefaults();
        game.settings.write();
        gotoPage(OptionsMenu);
        break;
    case 119: exitGame(); break;
    default: break;
    }
    return false;
}

bool Menu::chooseOption(int action)
{
    const OptionChoice* choice = findOption(action);
    if (choice == nullptr) {
        return false;
    }
    writeOption(game, choice->option, choice->value);
    game.settings.write();
    gotoPage(choice->next);
    return true;
}

// Ends the program at once with code 0, as the player asked; nothing is shut
// down, but every C stream (the trace file among them) is flushed first so
// that no line is lost.
void Menu::exitGame()
{
    raceTracer.trace("Menu : exit game");
    std::fflush(nullptr);
    std::_Exit(0);
}

// ---------------------------------------------------------------- calibration

void Menu::startCalibrating(bool controller)
{
    raceTracer.trace("Menu::startCalibrating");
    calibration.start(controller);
    for (size_t i = 0; i < calibrationPrompts.size(); ++i) {
        calibrationPrompts[i].reset(game.loadLanguageSound(calibrationPromptFiles[i], false));
        if (calibrationPrompts[i]) {
            calibrationPrompts[i]->setKind(SoundKind::Speech);
            promptNames[calibrationPrompts[i].get()] = calibrationPromptFiles[i];
        }
    }
    Sound* instructions = calibrationPrompts[0].get();
    play(instructions);
    // The controller's resting position comes first, then the controls.
    pushEvent(PlayEvent, lengthOf(instructions) + 0.5f, calibrationPrompts[controller ? 1 : 2].get());
    navigation = false;
    pushEvent(NavigationEvent, 1.0f, nullptr);
}

void Menu::runCalibration(const InputState& input)
{
    // Each input is taken at most once a second.
    if (!navigation) {
        return;
    }
    if (input.keys[DIK_ESCAPE] != 0) {
        stopCalibrating();
        return;
    }
    if (!calibration.take(input)) {
        return;
    }
    if (calibration.step() == Calibration::doneStep) {
        commitCalibrating();
        stopCalibrating();
        return;
    }
    // Step s asks for control s - 1, whose prompt follows the two opening ones.
    play(calibrationPrompts[size_t(calibration.step() + 1)].get());
    navigation = false;
    pushEvent(NavigationEvent, 1.0f, nullptr);
}

void Menu::commitCalibrating()
{
    raceTracer.trace("Menu::commitCalibrating");
    calibration.commit(game.raceInput.get(), game.settings);
    game.settings.write();
}

void Menu::stopCalibrating()
{
    raceTracer.trace("Menu::stopCalibrating");
    calibration.reset();
    for (auto& sound : calibrationPrompts) {
        if (sound) {
            dropEventsFor(sound.get());
            promptNames.erase(sound.get());
            sound.reset();
        }
    }
    gotoControlsMenu();
}

// ---------------------------------------------------------------- network

namespace {

constexpr float searchSeconds = 5.0f;      // a local search runs this long
constexpr unsigned maxSpokenSessions = 59; // the spoken count stops here
constexpr int internetAddressLength = 256; // "server" of internet.txt

} // namespace

void Menu::searchLocalNetwork()
{
    navigation = false;
    game.startClient();
    game.startEnumSessions(nullptr);
    play(prompt("searchingforgames.ogg"));
    pushEvent(SearchEndedEvent, searchSeconds, nullptr);
}

void Menu::searchEnded()
{
    game.stopEnumSessions();
    RaceClient* client = game.raceClient.get();
    const unsigned found = client != nullptr ? client->nSessions() : 0;
    // The count is spoken up to 59; the list holds every session.
    const unsigned spoken = found < maxSpokenSessions ? found : maxSpokenSessions;
    Sound* count = prompt(std::to_string(spoken) + ".ogg");
    play(count);
    pushEvent(PlayEvent, lengthOf(count), prompt(spoken == 1 ? "serverfound.ogg" : "serversfound.ogg"));
    std::vector<int> numbers;
    for (unsigned i = 0; i < found; ++i) {
        SessionInfo info;
        int number = 0;
        if (client->getSessionInfo(i, &info) == 0) {
            // The name comes from the network: read without overflow.
            const long value = std::strtol(info.name, nullptr, 10);
            number = value > 0 && value <= 999999999 ? int(value) : 0;
        } else {
            raceTracer.trace("(!) Menu::gotoMultiplayerListServers : illegal info on session %u", i);
        }
        numbers.push_back(number);
    }
    gotoMultiplayerListServers(numbers);
}

void Menu::joinInternetGame()
{
    char address[internetAddressLength + 1] = "0.0.0.0";
    {
        ConfigFile internet("internet.txt", ConfigFile::ReadMode);
        if (internet.isOpen()) {
            internet.readString("server", address, internetAddressLength, "0.0.0.0");
        }
    }
    navigation = false;
    game.startClient();
    Sound* searching = prompt("searchingforgames.ogg");
    play(searching);
    const int joined = game.joinSessionAt(address);
    if (searching != nullptr) {
        searching->stop();
    }
    game.resetFrameTimer();
    if (joined == 0) {
        gotoClientVehicleMenu();
    } else {
        gotoMultiplayerMenu();
    }
}

void Menu::hostGame()
{
    play(prompt("startingserver.ogg"));
    game.startServer();
    game.startClient();
    navigation = false;
    // The host joins its own game as a client.
    if (game.joinSessionAt("127.0.0.1") == 0) {
        gotoServerTrackMenu();
    } else {
        gotoMultiplayerMenu();
    }
    pushEvent(NavigationEvent, 5.0f, nullptr);
}

void Menu::joinListedServer(const MenuItem& /*item*/)
{
    if (game.joinSession(currentIndex) == 0) {
        play(prompt("connectedtoserver.ogg"));
        gotoClientVehicleMenu();
    } else {
        play(prompt("serverlost.ogg"));
        gotoMultiplayerMenu();
    }
}

void Menu::stopNetworkGame()
{
    game.stopClient();
    game.stopServer();
}

// The controller waits in the lobby for the host's track choice, then starts the race.
void Menu::enterLobby(bool automatic)
{
    game.setAutomaticTransmission(automatic);
    game.setMode(ModeMultiplayerLobby);
}
