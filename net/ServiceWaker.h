#pragma once

#include <atomic>

// Wakes a service thread that sleeps on its socket: the game thread calls
// wake() after queueing sends, so that they go out at once instead of at the
// thread's next periodic turn. Repeated wakes before the thread runs cost one
// system call.
class ServiceWaker {
public:
    ServiceWaker();
    virtual ~ServiceWaker();

    ServiceWaker(const ServiceWaker&) = delete;
    ServiceWaker& operator=(const ServiceWaker&) = delete;

    bool valid() const { return fd >= 0; }
    void wake();
    // Sleeps until the socket has data, wake() was called, or the time has
    // passed; then clears the wake-up.
    void wait(int socket, int timeoutMilliseconds);

private:
    int fd = -1;
    std::atomic<bool> pending{false};
};
