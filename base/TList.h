#pragma once

class Sound;

// A record of something to do at a later moment of its owner's clock. The
// owner allocates it, adds it to its list, and deletes it after removing it.
struct TimedEvent {
    float time = 0.0f;       // seconds, on the owner's clock
    int type = 0;            // the owner's own codes
    Sound* sound = nullptr;  // not owned
    TimedEvent* next = nullptr;
    TimedEvent* prev = nullptr;
};

// Intrusive doubly linked list of timed events. It never allocates or deletes
// records; new records go to the front, so a walk visits the newest first.
class TList {
public:
    TList();
    virtual ~TList();

    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    TimedEvent* add(TimedEvent* event);
    TimedEvent* remove(TimedEvent* event);
    // The record after the given one; the first when given null; null at the end.
    TimedEvent* next(TimedEvent* event) const;
    // Unlinks and returns the first record, in walk order, that fell due
    // before now; null when none has. The caller deletes it and asks again,
    // so handling one event may add or remove others.
    TimedEvent* takeDue(float now);

private:
    TimedEvent* first = nullptr;
};
