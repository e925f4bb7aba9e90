#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

// A fresh folder for one test, of a name no other test or run shares,
// removed afterwards. By default it is the working directory while it lives
// (the game finds every file relative to it); Beside leaves the working
// directory alone.
class TempFolder {
public:
    enum Use { Enter, Beside };

    explicit TempFolder(Use use = Enter) {
        std::string pattern = (std::filesystem::temp_directory_path() / "drivane-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        if (use == Enter) {
            previous = std::filesystem::current_path();
            std::filesystem::current_path(path);
        }
    }
    ~TempFolder() {
        if (!previous.empty()) std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path;

private:
    std::filesystem::path previous;
};

inline void writeFile(const std::filesystem::path& file, const std::string& contents) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << contents;
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
