#pragma once

class RaceClient;

// What the menu's network session needs of the game that owns it: the race
// client (null when the game has none) and the race server, started and
// stopped on demand.
class SessionPeers {
public:
    virtual RaceClient* sessionClient() = 0;
    virtual bool startClient() = 0;
    virtual void stopClient() = 0;
    // Hosts under the player's server number.
    virtual void startServer() = 0;
    virtual void stopServer() = 0;

protected:
    ~SessionPeers() = default;
};
