#pragma once

// The fuzzer's bytes as a file, for readers that take a path. Each process
// has its own file, so that parallel fuzzing jobs never share one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

class ScratchFile {
public:
    explicit ScratchFile(const char* name)
        : path("/tmp/drivane-fuzz-" + std::to_string(getpid()) + "-" + name) {}
    ~ScratchFile() { std::remove(path.c_str()); }

    // Replaces the file's contents; a file that cannot be written ends the run.
    const char* write(const uint8_t* data, size_t size) const {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
        std::fclose(file);
        return path.c_str();
    }

    const std::string path;
};
