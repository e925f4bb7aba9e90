#include "base/Tracer.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "base/ConfigFile.h"

Tracer commonTracer("CMN");
Tracer raceTracer("race");
Tracer dxTracer("DX");

Tracer::Tracer(const char* tag) : tag(tag) {}

Tracer::~Tracer() = default;

void Tracer::setEnabled(bool on) { enabled = on; }

void Tracer::setOutput(ConfigFile* file) { output = file; }

void Tracer::trace(const char* format, ...) {
    if (!enabled) return;

    // The text before the newline is at most 510 characters, so that the
    // newline and the terminating zero always fit the 512-character buffer.
    constexpr int maxText = lineBufferSize - 2;
    char line[lineBufferSize];
    int length = std::snprintf(line, sizeof line, "[%s] ", tag);
    if (length < 0) return;
    if (length > maxText) length = maxText;

    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(line + length, maxText + 1 - length, format, arguments);
    va_end(arguments);
    if (written > 0) length += written;
    if (length > maxText) length = maxText;
    line[length++] = '\n';
    line[length] = '\0';

    // The line goes out in one write, which the stream's lock keeps whole when
    // several threads trace at once; it is never used as a format again.
    ConfigFile* file = output.load();
    if (file != nullptr && file->isOpen()) {
        file->writeText(line);
    } else {
        std::fwrite(line, 1, length, stdout);
        std::fflush(stdout);
    }
}

void enableTracingToFile(const char* path) {
    // Lives until the process ends; the C run time closes its stream.
    static ConfigFile* file = new ConfigFile(path, ConfigFile::ReadMode | ConfigFile::WriteMode | ConfigFile::CreateMode);
    for (Tracer* channel : {&commonTracer, &raceTracer, &dxTracer}) {
        channel->setEnabled(true);
        channel->setOutput(file);
    }
}
