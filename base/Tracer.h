#pragma once

#include <atomic>

class ConfigFile;

// One trace channel. A line is "[tag] message\n", at most 510 characters
// before the newline; a disabled channel returns before formatting anything.
class Tracer {
public:
    explicit Tracer(const char* tag);
    virtual ~Tracer();

    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void setEnabled(bool enabled);
    void setOutput(ConfigFile* file);

    bool isEnabled() const { return enabled.load(std::memory_order_relaxed); }

    static constexpr int lineBufferSize = 512;

private:
    // Read by every thread that traces (the network threads too), written by
    // the game thread when tracing is switched on.
    std::atomic<bool> enabled{false};
    const char* tag;
    std::atomic<ConfigFile*> output{nullptr}; // not owned
};

extern Tracer commonTracer; // "CMN": the foundation
extern Tracer raceTracer;   // "race": the game logic
extern Tracer dxTracer;     // "DX": the device and operating-system layer

// Opens "tracing.txt" (created or emptied) and enables the three channels on
// it. The file object lives until the process ends.
void enableTracingToFile(const char* path = "tracing.txt");
