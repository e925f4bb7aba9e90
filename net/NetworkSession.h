#pragma once

#include <vector>

#include "menu/MenuNetwork.h"
#include "net/SessionPeers.h"

// The network games of the menu, carried out with the game's race client and
// race server. Joining another player's game runs in the background; hosting
// joins the own game on loopback inside its begin call.
class NetworkSession : public MenuNetwork {
public:
    explicit NetworkSession(SessionPeers& peers);
    ~NetworkSession() override;

    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    void beginSearch() override;
    std::vector<int> endSearch() override;

    void beginJoinListed(int index) override;
    void beginJoinInternet() override;
    void beginHost() override;
    JoinState joinState() const override;
    void cancelJoin() override;

    void stop() override;

private:
    void joined(int result);

    RaceClient* client() const { return peers.sessionClient(); }

    SessionPeers& peers;
    JoinState state = JoinState::Idle;
};
