#pragma once

#include <cstddef>

#include "base/TList.h"

// The timed events of one owner, on a clock of the owner's: the schedule
// allocates every record it is given and frees it when it falls due, when it
// is cleared or when the schedule goes. Records are walked newest first.
class Schedule {
public:
    Schedule() = default;
    virtual ~Schedule();

    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;

    // An event due at the given time of the owner's clock.
    void push(float time, int type, Sound* sound = nullptr);
    // Takes the first event, newest first, that fell due before now, and
    // copies it out; false when none has. Handling one event may push or
    // clear others, so the caller asks again after each.
    bool takeDue(float now, TimedEvent& taken);
    void clear();
    // Drops every event that carries the sound.
    void dropFor(const Sound* sound);
    // Drops every event of the type.
    void dropType(int type);
    bool empty() const { return list.next(nullptr) == nullptr; }
    size_t size() const;

private:
    TList list;
};
