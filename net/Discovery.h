#pragma once

#include <cstddef>
#include <cstdint>

#include "net/Guid.h"
#include "net/SessionInfo.h"

// The session search's two datagrams. A client sends the query to the
// broadcast address of its networks (or to one host) on the game's port; a
// server answers on the same port with its identifiers and session name.
// Both have one fixed size, and the query is as long as the answer, so an
// answer is never larger than the question that asked for it.
//
// Query:  "DRVQ", application identifier (16), zeros (276).
// Answer: "DRVA", application identifier (16), instance identifier (16),
//         session name (260, zero-terminated, zero-padded).
constexpr size_t discoveryDatagramSize = 4 + 16 + 16 + sessionNameBytes;

struct DiscoveryAnswer {
    Guid application;
    Guid instance;
    char name[sessionNameBytes] = {}; // always terminated after reading
};

void writeDiscoveryQuery(const Guid& application, uint8_t* out);
void writeDiscoveryAnswer(const DiscoveryAnswer& answer, uint8_t* out);

// Exactly a query for this application.
bool isDiscoveryQuery(const void* data, size_t size, const Guid& application);
// Exactly an answer for this application.
bool readDiscoveryAnswer(const void* data, size_t size, const Guid& application, DiscoveryAnswer& answer);
// Begins like a query or an answer (whether or not it is a well-formed one).
bool looksLikeDiscovery(const void* data, size_t size);
