#pragma once

#include <chrono>
#include <cstdint>

// Measures the time between two moments; each measurement restarts it, so a
// caller measuring once per frame gets the frame's duration.
class Timer {
public:
    Timer();
    virtual ~Timer();

    int64_t elapsedMilliseconds();
    int64_t elapsedMicroseconds();

    bool usesPerformanceCounter() const { return performance; }

private:
    int64_t elapsed(double unitsPerSecond);

    bool performance = true;
    int64_t frequency = 0; // counts per second
    int64_t last = 0;      // the reading at construction or the last measurement
};
