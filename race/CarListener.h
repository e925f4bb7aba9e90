#pragma once

// Told when the player's car crashes or (re)starts; the networked race
// passes both on to the other players.
class CarListener {
public:
    virtual ~CarListener() = default;
    virtual void onCrash() = 0;
    virtual void onStart() = 0;
};
