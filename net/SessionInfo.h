#pragma once

#include "net/Guid.h"

// What identifies a session found by the search.
struct SessionDescription {
    Guid guidInstance;    // one per hosted session; a new one every start
    Guid guidApplication; // the game's application identifier
};

constexpr int sessionNameBytes = 260; // 259 characters and the terminator

// One session found by the search, as the client hands it out.
struct SessionInfo {
    SessionDescription description;
    char name[sessionNameBytes] = {};
};
