#pragma once

// The game's modes: the menu, or one kind of race (or the lobby before a
// network race). The menu asks for a switch; the game carries it out.
enum GameMode {
    ModeMenu = 0,
    ModeQuickStart = 2,
    ModeTimeTrial = 3,
    ModeSingleRace = 4,
    ModeAdventure = 5,
    ModeMultiplayerRace = 6,
    ModeMultiplayerLobby = 7,
};
