#include "base/Timer.h"

#include "base/Tracer.h"

namespace {

int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The steady clock counts nanoseconds on every machine we run on, so the
// high-resolution path is always taken.
Timer::Timer() : frequency(1000000000), last(now()) {
    dxTracer.trace("(+) Timer");
    dxTracer.trace("Timer : using performance timer");
}

Timer::~Timer() = default;

int64_t Timer::elapsed(double unitsPerSecond) {
    const int64_t reading = now();
    const int64_t counts = reading - last;
    last = reading;
    // Cut towards zero; the steady clock never runs backwards, so never negative.
    return static_cast<int64_t>(static_cast<double>(counts) * unitsPerSecond / static_cast<double>(frequency));
}

int64_t Timer::elapsedMilliseconds() { return elapsed(1000.0); }

int64_t Timer::elapsedMicroseconds() { return elapsed(1000000.0); }
