#pragma once

class Game;

// The spoken menu: every page, entry and option of the game, heard and driven
// with the arrow keys (or a controller), Return and Escape.
class Menu {
public:
    explicit Menu(Game& game);
    virtual ~Menu();

    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    void initialize();
    void finalize();
    // One frame; elapsed in seconds.
    void run(float elapsed);
    // Plays the logo if this is the first menu of the program run.
    void playLogo();

    // Entry points the controller calls right after initialize(), by the mode it leaves.
    void gotoTimeTrialTrackMenu();
    void gotoSingleRaceTrackMenu();
    void gotoMultiplayerMenu();
    void gotoServerTrackMenu();
    void gotoClientVehicleMenu();

private:
    Game& game;
};
