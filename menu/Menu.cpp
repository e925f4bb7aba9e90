#include "menu/Menu.h"

#include <cstdlib>

#include "audio/Sound.h"
#include "base/Tracer.h"
#include "input/KeyCodes.h"
#include "input/RaceInput.h"
#include "menu/MenuContext.h"
#include "menu/MenuNetwork.h"
#include "menu/MenuOptions.h"
#include "settings/RaceSettings.h"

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

constexpr auto lengthOf = &MenuVoice::lengthOf;

} // namespace

Menu::Menu(MenuContext& context) : context(context), voice(context)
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

    // The logo is the first thing the player hears: it is decoded and started
    // before every other prompt is, and plays while they load.
    if (firstMenuOfRun) {
        firstMenuOfRun = false;
        logo.reset(context.loadLanguageSound("quorvid_logo.ogg", false));
        if (logo) {
            logo->setKind(SoundKind::Speech);
            voice.name(logo.get(), "quorvid_logo.ogg");
            playLogo();
        }
    }

    voice.preload();
    fixed = voice.menuPrompts();

    for (int page = 0; page < MenuPageCount; ++page) {
        if (menuPageDefinition(MenuPage(page)).userList == UserList::None) {
            buildPage(MenuPage(page));
        }
    }
    currentPage = MainMenu;
    currentIndex = 0;

    initializeTrackMenu();
    initializeVehicleMenu();
}

void Menu::finalize()
{
    raceTracer.trace("Menu::finalize");
    if (fixed.theme != nullptr) {
        fixed.theme->stop();
    }
    // A calibration still running is abandoned: nothing of it is stored.
    calibration.reset();
    calibration.releasePrompts();
    clearEvents();
    for (auto& items : pages) {
        items.clear();
    }
    tracks.clear();
    vehicles.clear();
    voice.forget(logo.get());
    logo.reset();
    voice.clear();
    fixed = MenuPrompts{};
}

void Menu::playLogo()
{
    // Started once, when the menu is made; the controller's call finds it playing.
    if (logo && !logoPlayed) {
        logoPlayed = true;
        voice.play(logo.get());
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
        if (event.sound != nullptr && event.sound == fixed.mainMenuTitle && fixed.quickStart != nullptr) {
            fixed.quickStart->stop();
            fixed.quickStart->rewind();
            pushEvent(PlayEvent, lengthOf(fixed.mainMenuTitle) + 0.5f, fixed.quickStart);
        }
        voice.play(event.sound);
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
    const InputState& input = context.frameInput();
    runThemeAndIntroduction(input);
    if (pendingJoin != Join::None) {
        pollJoin(input);
    } else if (calibration.running()) {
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
        // "quickstart.ogg" is not queued here: the title's rule in
        // handleEvent queues it, and a second one would say it twice at once.
        const float arrowKeys = lengthOf(fixed.useArrowKeys);
        pushEvent(PlayEvent, 2.0f, fixed.useArrowKeys);
        pushEvent(PlayEvent, 2.5f + arrowKeys, fixed.mainMenuTitle);
        pushEvent(NavigationEvent, 7.5f, nullptr);
    }
    voice.play(fixed.theme, true);
    themeStarted = true;
}

void Menu::skipIntroduction(const InputState& input)
{
    if (menuClock > skippableAfterSeconds && input.buttons[0] != 0 && fixed.useArrowKeys != nullptr &&
        fixed.useArrowKeys->isPlaying()) {
        fixed.useArrowKeys->stop();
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
        voice.play(fixed.left);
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
        items.push_back({voice.prompt(definition.entries[entry].prompt), definition.entries[entry].action, 0});
    }
    const UserContent* users = definition.userList == UserList::Tracks     ? &tracks
                               : definition.userList == UserList::Vehicles ? &vehicles
                                                                           : nullptr;
    for (int user = 0; users != nullptr && user < users->count(); ++user) {
        items.push_back({users->at(user)->name.get(), definition.userAction, user});
    }
    if (definition.entryCount > 0) {
        const MenuEntryDefinition& last = definition.entries[definition.entryCount - 1];
        items.push_back({voice.prompt(last.prompt), last.action, 0});
    }
}

void Menu::initializeTrackMenu()
{
    tracks.discover(UserContent::tracks, context.sounds());
    for (int user = 0; user < tracks.count(); ++user) {
        voice.name(tracks.at(user)->name.get(), tracks.at(user)->path);
    }
    buildPage(TimeTrialTrackMenu);
    buildPage(SingleRaceTrackMenu);
}

void Menu::initializeVehicleMenu()
{
    vehicles.discover(UserContent::vehicles, context.sounds());
    for (int user = 0; user < vehicles.count(); ++user) {
        voice.name(vehicles.at(user)->name.get(), vehicles.at(user)->path);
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
        context.network().stop();
    }
    const MenuPageDefinition& definition = menuPageDefinition(page);
    raceTracer.trace("Menu::goto%s", definition.name);
    currentPage = page;
    currentIndex = 0;
    navigation = false;
    Sound* title = voice.prompt(definition.title);
    const std::vector<MenuItem>& items = pages[page];
    float firstEntry = 0.0f;
    switch (definition.kind) {
    case EntryKind::Fixed:
        voice.play(title);
        firstEntry = 1.5f;
        pushEvent(NavigationEvent, 2.0f, nullptr);
        break;
    case EntryKind::ByTitle:
        voice.play(title);
        firstEntry = lengthOf(title);
        pushEvent(NavigationEvent, firstEntry + 0.5f, nullptr);
        break;
    case EntryKind::AfterConnected: {
        const float connected = lengthOf(voice.prompt("connectedtoserver.ogg"));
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
        context.resetFrameTimer();
    }
}

void Menu::gotoMultiplayerListServers(const std::vector<int>& serverNumbers)
{
    std::vector<MenuItem>& items = pages[ServerListMenu];
    items.clear();
    Sound* server = voice.prompt("server.ogg");
    for (int number : serverNumbers) {
        items.push_back({server, MenuAction::JoinListedServer, number});
    }
    items.push_back({voice.prompt("goback.ogg"), MenuAction::Back, 0});
    raceTracer.trace("Menu::gotoMultiplayerListServers");
    currentPage = ServerListMenu;
    currentIndex = 0;
    navigation = false;
    Sound* title = voice.prompt("selectaserver.ogg");
    pushEvent(PlayEvent, 3.0f, title);
    pushEvent(SpeakEntryEvent, 3.0f + lengthOf(title), nullptr);
    pushEvent(NavigationEvent, 3.5f, nullptr);
}

void Menu::queueEntry(const MenuItem& item, float delaySeconds)
{
    pushEvent(PlayEvent, delaySeconds, item.prompt);
    const float after = delaySeconds + lengthOf(item.prompt);
    if (item.action == MenuAction::JoinListedServer) {
        queueServerNumber(item.index, after);
    } else if (holdsCurrentValue(item.action)) {
        pushEvent(PlayEvent, after, fixed.current);
    }
}

void Menu::speakCurrentItem()
{
    if (currentIndex < 0 || currentIndex >= itemCount()) {
        return;
    }
    const MenuItem& item = pages[currentPage][size_t(currentIndex)];
    if (context.interruptPrompts()) {
        // As a screen reader does: the entry left is not said to its end,
        // nor anything still queued (its current setting or server number,
        // a title's first entry).
        hushPrompts();
        if (item.prompt != nullptr) {
            item.prompt->rewind();
        }
    }
    // Classic: a prompt still playing goes on.
    voice.play(item.prompt);
    const float after = lengthOf(item.prompt);
    if (item.action == MenuAction::JoinListedServer) {
        queueServerNumber(item.index, after);
    } else if (holdsCurrentValue(item.action)) {
        pushEvent(PlayEvent, after, fixed.current);
    }
}

// The last four digits, thousands first, each after the ones before it.
void Menu::queueServerNumber(int number, float delaySeconds)
{
    const int lastFour = ((number % 10000) + 10000) % 10000;
    const int places[4] = {lastFour / 1000, lastFour / 100 % 10, lastFour / 10 % 10, lastFour % 10};
    for (int digit : places) {
        pushEvent(PlayEvent, delaySeconds, fixed.digits[digit]);
        delaySeconds += lengthOf(fixed.digits[digit]);
    }
}

bool Menu::holdsCurrentValue(MenuAction action) const
{
    const OptionChoice* choice = findOptionChoice(action);
    return choice != nullptr && readOption(context, choice->option) == choice->value;
}

// ---------------------------------------------------------------- activation

void Menu::hushPrompts()
{
    events.dropType(PlayEvent);
    voice.hush();
}

bool Menu::activate(const MenuItem& item)
{
    using enum MenuAction;
    const MenuAction action = item.action;
    raceTracer.trace("Menu::activate %d", int(action));
    if (context.interruptPrompts()) {
        // What the page left was saying stops: the next page's title, or
        // whatever the choice says, is heard alone and at once.
        hushPrompts();
    }
    if (const MenuPage page = pageLinkOf(action); page != MenuPageCount) {
        gotoPage(page);
        return false;
    }
    if (const RaceChoice* choice = findRaceChoice(action)) {
        return chooseForRace(item, *choice);
    }
    if (chooseOption(action)) {
        return false;
    }
    switch (action) {
    case QuickStart: context.setMode(ModeQuickStart); return true;
    case Back: gotoPage(menuPageDefinition(currentPage).parent); break;
    case SearchLocalNetwork: searchLocalNetwork(); break;
    case JoinInternetGame: beginJoin(Join::Internet); break;
    case HostGame: beginJoin(Join::Host); break;
    case JoinListedServer: beginJoin(Join::Listed); break;
    case CalibrateKeyboard: startCalibrating(false); break;
    case CalibrateController: startCalibrating(true); break;
    case RestoreDefaults:
        context.playerSettings().restoreDefaults();
        context.playerSettings().write();
        gotoPage(OptionsMenu);
        break;
    case ExitGame: exitGame(); break;
    default: break;
    }
    return false;
}

bool Menu::chooseForRace(const MenuItem& item, const RaceChoice& choice)
{
    const int offset = item.action - choice.first;
    switch (choice.choice) {
    case Choice::Track: context.setTrack(builtInTrackNames[offset]); break;
    case Choice::Adventure: context.setTrack(adventureTrackNames[offset]); break;
    case Choice::UserTrack:
        if (const UserContent::Entry* entry = tracks.at(item.index)) {
            context.setTrack(entry->path.c_str());
        }
        break;
    case Choice::Vehicle: context.setVehicle(builtInVehicleNames[offset]); break;
    case Choice::UserVehicle:
        if (const UserContent::Entry* entry = vehicles.at(item.index)) {
            context.setVehicle(entry->path.c_str());
        }
        break;
    case Choice::Transmission:
        // A network race waits in the lobby for the host's track choice.
        context.setAutomaticTransmission(offset == 0);
        context.setMode(choice.mode);
        return true;
    }
    gotoPage(choice.nextPage);
    return false;
}

bool Menu::chooseOption(MenuAction action)
{
    const OptionChoice* choice = findOptionChoice(action);
    if (choice == nullptr) {
        return false;
    }
    writeOption(context, choice->option, choice->value);
    context.playerSettings().write();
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

void Menu::lockNavigationFor(float seconds)
{
    navigation = false;
    pushEvent(NavigationEvent, seconds, nullptr);
}

void Menu::startCalibrating(bool controller)
{
    raceTracer.trace("Menu::startCalibrating");
    calibration.start(controller);
    calibration.loadPrompts(context);
    for (int i = 0; i < Calibration::promptCount; ++i) {
        if (Sound* sound = calibration.prompt(i)) {
            voice.name(sound, Calibration::promptFile(i));
        }
    }
    voice.play(calibration.instructions());
    // The controller's resting position comes first, then the controls.
    pushEvent(PlayEvent, lengthOf(calibration.instructions()) + 0.5f, calibration.request());
    lockNavigationFor(1.0f);
}

void Menu::runCalibration(const InputState& input)
{
    // Each input is taken at most once a second.
    if (!navigation) {
        return;
    }
    switch (calibration.advance(input)) {
    case Calibration::Outcome::Waiting: break;
    case Calibration::Outcome::Cancelled: stopCalibrating(); break;
    case Calibration::Outcome::Finished:
        commitCalibrating();
        stopCalibrating();
        break;
    case Calibration::Outcome::NextControl:
        voice.play(calibration.request());
        lockNavigationFor(1.0f);
        break;
    }
}

void Menu::commitCalibrating()
{
    raceTracer.trace("Menu::commitCalibrating");
    calibration.commit(context.controls(), context.playerSettings());
    context.playerSettings().write();
}

void Menu::stopCalibrating()
{
    raceTracer.trace("Menu::stopCalibrating");
    calibration.reset();
    for (int i = 0; i < Calibration::promptCount; ++i) {
        if (Sound* sound = calibration.prompt(i)) {
            dropEventsFor(sound);
            voice.forget(sound);
        }
    }
    calibration.releasePrompts();
    gotoControlsMenu();
}

// ---------------------------------------------------------------- network

namespace {

constexpr float searchSeconds = 5.0f;      // a local search runs this long
constexpr unsigned maxSpokenSessions = 59; // the spoken count stops here

} // namespace

void Menu::searchLocalNetwork()
{
    navigation = false;
    context.network().beginSearch();
    voice.play(voice.prompt("searchingforgames.ogg"));
    pushEvent(SearchEndedEvent, searchSeconds, nullptr);
}

void Menu::searchEnded()
{
    const std::vector<int> numbers = context.network().endSearch();
    const size_t found = numbers.size();
    // The count is spoken up to 59; the list holds every session.
    const unsigned spoken = found < maxSpokenSessions ? unsigned(found) : maxSpokenSessions;
    Sound* count = voice.prompt(std::to_string(spoken) + ".ogg");
    voice.play(count);
    pushEvent(PlayEvent, lengthOf(count), voice.prompt(spoken == 1 ? "serverfound.ogg" : "serversfound.ogg"));
    gotoMultiplayerListServers(numbers);
}

void Menu::beginJoin(Join kind)
{
    MenuNetwork& network = context.network();
    switch (kind) {
    case Join::Listed: network.beginJoinListed(currentIndex); break;
    case Join::Internet:
        navigation = false;
        voice.play(voice.prompt("connecting.ogg"));
        network.beginJoinInternet();
        break;
    case Join::Host:
        voice.play(voice.prompt("startingserver.ogg"));
        navigation = false;
        network.beginHost();
        break;
    case Join::None: return;
    }
    pendingJoin = kind;
    pollJoin(InputState{});
}

// A join still in progress can be given up with Escape.
void Menu::pollJoin(const InputState& input)
{
    JoinState state = context.network().joinState();
    if (state == JoinState::InProgress) {
        if (input.keys[DIK_ESCAPE] == 0) {
            return;
        }
        context.network().cancelJoin();
        state = JoinState::Failed;
    }
    const Join kind = pendingJoin;
    pendingJoin = Join::None;
    finishJoin(kind, state == JoinState::Joined);
    if (state == JoinState::NoRoom) {
        voice.play(voice.prompt("noroom.ogg"));
    }
}

void Menu::finishJoin(Join kind, bool joined)
{
    switch (kind) {
    case Join::Listed:
        voice.play(voice.prompt(joined ? "connectedtoserver.ogg" : "serverlost.ogg"));
        gotoPage(joined ? ClientVehicleMenu : MultiplayerMenu);
        break;
    case Join::Internet:
        if (Sound* connecting = voice.prompt("connecting.ogg")) {
            connecting->stop();
        }
        gotoPage(joined ? ClientVehicleMenu : MultiplayerMenu);
        break;
    case Join::Host:
        // The host joins its own game as a client.
        gotoPage(joined ? ServerTrackMenu : MultiplayerMenu);
        pushEvent(NavigationEvent, 5.0f, nullptr);
        break;
    case Join::None: break;
    }
}
