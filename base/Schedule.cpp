/*
 * Gives the intrusive list ownership: push allocates each event and every unlinking path deletes
 * it, so the destructor's clear frees whatever remains.
 */
#include "base/Schedule.h"

#include <memory>

Schedule::~Schedule()
{
    clear();
}

void Schedule::push(float time, int type, Sound* sound)
{
    auto event = std::make_unique<TimedEvent>();
    event->time = time;
    event->type = type;
    event->sound = sound;
    list.add(event.release());
}

bool Schedule::takeDue(float now, TimedEvent& taken)
{
    // The unique_ptr deletes the unlinked record once its fields are copied out.
    std::unique_ptr<TimedEvent> event(list.takeDue(now));
    if (!event)
        return false;
    taken = *event;
    // The copy's links point into the list or at the freed record, so they are cleared.
    taken.next = nullptr;
    taken.prev = nullptr;
    return true;
}

void Schedule::clear()
{
    while (TimedEvent* event = list.next(nullptr))
        delete list.remove(event);
}

void Schedule::dropFor(const Sound* sound)
{
    TimedEvent* event = list.next(nullptr);
    while (event != nullptr) {
        // The successor is read before the current record may be deleted, because a deleted
        // record's links can no longer be followed.
        TimedEvent* following = list.next(event);
        if (event->sound == sound) {
            delete list.remove(event);
        }
        event = following;
    }
}

void Schedule::dropType(int type)
{
    TimedEvent* event = list.next(nullptr);
    while (event != nullptr) {
        TimedEvent* following = list.next(event);
        if (event->type == type) {
            delete list.remove(event);
        }
        event = following;
    }
}

size_t Schedule::size() const
{
    size_t count = 0;
    for (TimedEvent* event = list.next(nullptr); event != nullptr; event = list.next(event))
        ++count;
    return count;
}
