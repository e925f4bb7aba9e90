#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempFolder.h"
#include "base/ConfigFile.h"
#include "base/Tracer.h"

// Sends the DX and race channels to a file of its own while it lives, so a
// test can look for the lines it expects.
class TraceCapture {
public:
    TraceCapture()
        : path(folder.path / "trace.txt"),
          file(path.c_str(), ConfigFile::ReadMode | ConfigFile::WriteMode | ConfigFile::CreateMode) {
        for (Tracer* channel : {&dxTracer, &raceTracer}) {
            channel->setOutput(&file);
            channel->setEnabled(true);
        }
    }
    ~TraceCapture() {
        for (Tracer* channel : {&dxTracer, &raceTracer}) {
            channel->setEnabled(false);
            channel->setOutput(nullptr);
        }
    }

    std::string text() const {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int count(const std::string& line) const {
        std::string all = text();
        int found = 0;
        for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++found;
        return found;
    }

private:
    TempFolder folder{TempFolder::Beside};
    std::filesystem::path path;
    ConfigFile file;
};
