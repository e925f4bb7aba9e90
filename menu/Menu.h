#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/Schedule.h"
#include "input/InputState.h"
#include "menu/Calibration.h"
#include "menu/MenuAction.h"
#include "menu/MenuPages.h"
#include "menu/MenuVoice.h"
#include "menu/UserContent.h"

class MenuContext;
class Sound;

// One entry of a page.
struct MenuItem {
    Sound* prompt = nullptr; // one of the menu's prompts, not owned by the entry
    MenuAction action = MenuAction::None;
    int index = 0; // a user file's place in its list; a session's server number
};

// The spoken menu: every page, entry and option of the game, heard and driven
// with the arrow keys (or a controller), Return and Escape. It reads the
// game's merged input of the frame, never a device, and reaches the game
// only through its MenuContext.
class Menu {
public:
    // Codes of the menu's timed events.
    enum EventType {
        PlayEvent = 5,       // play the event's sound
        NavigationEvent = 8, // unlock the navigation
        SearchEndedEvent = 10,
        SpeakEntryEvent = 12, // speak the current entry
    };

    explicit Menu(MenuContext& context);
    virtual ~Menu();

    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    void initialize();
    void finalize();
    // One frame; elapsed in seconds.
    void run(float elapsed);
    // Plays the logo if this is the first menu of the program run (the menu
    // starts it as soon as it is made; it is played once).
    void playLogo();

    // Entry points the controller calls right after initialize(), by the mode it leaves.
    void gotoTimeTrialTrackMenu() { gotoPage(TimeTrialTrackMenu); }
    void gotoSingleRaceTrackMenu() { gotoPage(SingleRaceTrackMenu); }
    void gotoMultiplayerMenu() { gotoPage(MultiplayerMenu); }
    void gotoServerTrackMenu() { gotoPage(ServerTrackMenu); }
    void gotoClientVehicleMenu() { gotoPage(ClientVehicleMenu); }
    void gotoControlsMenu() { gotoPage(ControlsMenu); }

    // Enters a page: its title and first entry are spoken, and the navigation
    // is locked until they have begun. Entering the multiplayer page ends any
    // network game; entering the host's track page restarts the frame timer.
    void gotoPage(MenuPage page);

    // Rebuilds the server list from the server numbers of the sessions found
    // and enters it.
    void gotoMultiplayerListServers(const std::vector<int>& serverNumbers);

    void startCalibrating(bool controller);
    void stopCalibrating();
    void commitCalibrating();

    MenuPage page() const { return currentPage; }
    int itemIndex() const { return currentIndex; }
    int itemCount() const { return int(pages[currentPage].size()); }
    const std::vector<MenuItem>& items(MenuPage page) const { return pages[page]; }
    bool navigationEnabled() const { return navigation; }
    bool calibrating() const { return calibration.running(); }
    const Calibration& calibrationState() const { return calibration; }
    float clock() const { return menuClock; }
    const UserContent& userTracks() const { return tracks; }
    const UserContent& userVehicles() const { return vehicles; }

    // The prompt loaded from the file of that name, or null.
    Sound* loadedPrompt(const std::string& file) const { return voice.loaded(file); }
    // When given a list, the menu appends the file name of every sound it
    // starts (prompts by file name, user names by path).
    void setSpeechLog(std::vector<std::string>* log) { voice.setLog(log); }

    // The first menu of a program run has the logo; tests start a run afresh.
    static void setFirstMenuOfRun(bool first);

private:
    bool activate(const MenuItem& item);
    void speakCurrentItem();
    // Stops the prompts speaking and drops those queued.
    void hushPrompts();
    void pushEvent(int type, float delaySeconds, Sound* sound);
    void dropEventsFor(const Sound* sound);
    void clearEvents();
    void handleEvent(const TimedEvent& event);

    void runThemeAndIntroduction(const InputState& input);
    void skipIntroduction(const InputState& input);
    // True when the game mode was switched.
    bool navigate(const InputState& input);
    void runCalibration(const InputState& input);

    void lockNavigationFor(float seconds);

    void initializeTrackMenu();
    void initializeVehicleMenu();
    void buildPage(MenuPage page);
    // Queues an entry's prompt after the delay, followed by "current.ogg"
    // when the entry holds the option's present value.
    void queueEntry(const MenuItem& item, float delaySeconds);
    void queueServerNumber(int number, float delaySeconds);
    bool holdsCurrentValue(MenuAction action) const;
    bool chooseOption(MenuAction action);
    // True when the game mode was switched.
    bool chooseForRace(const MenuItem& item, const RaceChoice& choice);
    void exitGame();

    // The network games, carried out by the context's network session. A
    // join is begun, then polled each frame until it ends.
    enum class Join {
        None,
        Listed,
        Internet,
        Host
    };
    void searchLocalNetwork();
    void searchEnded();
    void beginJoin(Join kind);
    void pollJoin(const InputState& input);
    void finishJoin(Join kind, bool joined);

    MenuContext& context;
    MenuVoice voice;
    float menuClock = 0.0f;
    Schedule events; // on the menu clock
    MenuPage currentPage = MainMenu;
    int currentIndex = 0;
    bool navigation = false;
    bool selectArmed = false;
    bool previousArmed = false;
    bool nextArmed = false;
    bool themeStarted = false;
    Join pendingJoin = Join::None;

    std::array<std::vector<MenuItem>, MenuPageCount> pages;
    MenuPrompts fixed;
    std::unique_ptr<Sound> logo;
    bool logoPlayed = false;

    UserContent tracks;
    UserContent vehicles;

    Calibration calibration;
};
