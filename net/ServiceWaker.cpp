/*
 * Wakes a thread blocked in poll() on its socket by writing to an eventfd. An atomic flag lets
 * only the first wake() before each wait() reach the descriptor; without an eventfd, wait() polls
 * the socket alone.
 */
#include "net/ServiceWaker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

ServiceWaker::ServiceWaker() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ServiceWaker::~ServiceWaker()
{
    if (fd >= 0) {
        close(fd);
    }
}

void ServiceWaker::wake()
{
    if (fd >= 0 && !pending.exchange(true)) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
    }
}

void ServiceWaker::wait(int socket, int timeoutMilliseconds)
{
    pollfd sources[2] = {{socket, POLLIN, 0}, {fd, POLLIN, 0}};
    poll(sources, fd >= 0 ? 2 : 1, timeoutMilliseconds);
    if (fd >= 0 && (sources[1].revents & POLLIN) != 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
    }
    // Cleared on every return, timeout included, so the next wake() writes to the descriptor
    // again.
    pending.store(false);
}
