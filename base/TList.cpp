/*
 * Links TimedEvent records through their own prev and next fields, adding at the front and
 * unlinking in constant time; the list never frees a record.
 */
#include "base/TList.h"

#include "base/Tracer.h"

TList::TList() { commonTracer.trace("(+) TList"); }

TList::~TList() {
    commonTracer.trace("(-) TList");
    // Unlink the records; their owner deletes them.
    while (first != nullptr) remove(first);
}

TimedEvent* TList::add(TimedEvent* event) {
    event->prev = nullptr;
    event->next = first;
    if (first != nullptr) first->prev = event;
    first = event;
    return event;
}

TimedEvent* TList::remove(TimedEvent* event) {
    if (event->prev != nullptr) {
        event->prev->next = event->next;
    } else if (first == event) {
        first = event->next;
    }
    if (event->next != nullptr) event->next->prev = event->prev;
    event->next = nullptr;
    event->prev = nullptr;
    return event;
}

TimedEvent* TList::next(TimedEvent* event) const { return event == nullptr ? first : event->next; }

TimedEvent* TList::takeDue(float now) {
    for (TimedEvent* event = first; event != nullptr; event = event->next) {
        if (event->time < now) return remove(event);
    }
    return nullptr;
}
