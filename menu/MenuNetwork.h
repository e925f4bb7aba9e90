#pragma once

#include <vector>

// Where a join of a network game stands.
enum class JoinState {
    Idle,       // no join begun, or the last one was taken
    InProgress, // still connecting: poll again next frame
    Joined,
    Failed, // nobody answered, or the connection was refused or lost
    NoRoom, // the game answered but has no place left
};

// The network games the menu offers: the local search, joining a listed
// game, the internet game or one's own, hosting, and ending it all. The
// menu begins a join, polls its state once a frame and may cancel it; a join
// may complete inside its begin call or over later frames.
class MenuNetwork {
public:
    virtual ~MenuNetwork() = default;

    // Starts a search of the local network for games.
    virtual void beginSearch() = 0;
    // Ends the search; the server numbers of the games found, in the order
    // of the joins by list index (0 for a game whose number cannot be read).
    virtual std::vector<int> endSearch() = 0;

    // Joins the game at that place of the list of the last search.
    virtual void beginJoinListed(int index) = 0;
    // Joins the game at the address kept in "internet.txt".
    virtual void beginJoinInternet() = 0;
    // Starts a game of one's own and joins it.
    virtual void beginHost() = 0;
    // The state of the join begun last; Joined, Failed and NoRoom are final.
    virtual JoinState joinState() const = 0;
    // Gives up a join in progress; its state becomes Failed.
    virtual void cancelJoin() = 0;

    // Ends any network game: leaves the game joined and stops hosting.
    virtual void stop() = 0;
};
