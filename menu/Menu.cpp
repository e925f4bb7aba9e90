#include "menu/Menu.h"

#include "base/Tracer.h"
#include "game/Game.h"

Menu::Menu(Game& game) : game(game)
{
    raceTracer.trace("(+) Menu");
}

Menu::~Menu()
{
    raceTracer.trace("(-) Menu");
}

void Menu::initialize()
{
    raceTracer.trace("Menu::initialize");
}

void Menu::finalize()
{
    raceTracer.trace("Menu::finalize");
}

void Menu::run(float /*elapsed*/) {}

void Menu::playLogo() {}

void Menu::gotoTimeTrialTrackMenu() {}

void Menu::gotoSingleRaceTrackMenu() {}

void Menu::gotoMultiplayerMenu() {}

void Menu::gotoServerTrackMenu() {}

void Menu::gotoClientVehicleMenu() {}
