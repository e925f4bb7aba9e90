#include "menu/UserContent.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/GameFolders.h"
#include "base/Tracer.h"

namespace fs = std::filesystem;

const UserContent::Kind UserContent::tracks = {"Tracks", ".trk", "adv", "Menu::initializeTrackMenu", "track", "tracks"};
const UserContent::Kind UserContent::vehicles = {"Vehicles", ".vhc",    nullptr, "Menu::initializeVehicleMenu",
                                                 "vehicle",  "vehicles"};

namespace {

// The file pattern "*.trk" as the system's file search matched it: the
// extension in any case.
bool matchesExtension(const std::string& name, const char* extension)
{
    const size_t length = std::strlen(extension);
    return name.size() > length && strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}

// Only regular files are opened: a directory or a pipe under a matching name
// would fail to load, or block the game for good when read.
bool isRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

UserContent::UserContent() = default;

UserContent::~UserContent() = default;

void UserContent::clear()
{
    entries.clear();
}

const UserContent::Entry* UserContent::at(int index) const
{
    return index >= 0 && index < count() ? &entries[size_t(index)] : nullptr;
}

int UserContent::discover(const Kind& kind, SoundManager* soundManager)
{
    clear();
    // The player's folder first, then the shipped one; the game opens the
    // player's file of a name both hold (GameFolders::contentFile).
    std::set<std::string> seen;
    for (const std::string& folder : gameFolders.contentFolders(kind.folder)) {
        if (count() >= maxEntries) {
            break;
        }
        search(kind, folder, soundManager, seen);
    }
    raceTracer.trace("%s : %d user defined %s found", kind.operation, count(), kind.nounPlural);
    return count();
}

void UserContent::search(const Kind& kind, const std::string& folder, SoundManager* soundManager,
                         std::set<std::string>& seen)
{
    std::error_code error;
    fs::directory_iterator walk(folder, error);
    if (error) {
        raceTracer.trace("%s : FindFirstFile failed with error 0x%x", kind.operation, unsigned(error.value()));
        return;
    }
    bool matched = false;
    const fs::directory_iterator end;
    while (walk != end && count() < maxEntries) {
        const std::string fileName = walk->path().filename().string();
        if (matchesExtension(fileName, kind.extension)) {
            matched = true;
            // A file of the player's hides a shipped one of the same name.
            if (seen.insert(fileName).second) {
                consider(kind, folder, fileName, soundManager);
            }
        }
        walk.increment(error);
        if (error) {
            raceTracer.trace("%s : FindNextFile failed with error 0x%x", kind.operation, unsigned(error.value()));
            return;
        }
    }
    if (!matched) {
        // The system's file search fails at its start when nothing matches.
        raceTracer.trace("%s : FindFirstFile failed with error 0x%x", kind.operation, unsigned(ENOENT));
    }
}

void UserContent::consider(const Kind& kind, const std::string& folder, const std::string& fileName,
                           SoundManager* soundManager)
{
    // The name the game is handed, the same whichever folder holds the file.
    const std::string path = std::string(kind.folder) + "/" + fileName;
    const std::string file = folder + "/" + fileName;
    if (kind.exclusion != nullptr && fileName.find(kind.exclusion) != std::string::npos) {
        // Such names mark the adventures to the race levels.
    } else if (path.size() > maxPathLength) {
        // Cutting it would name another file: left out whole.
        raceTracer.trace("%s : path too long, %s left out", kind.operation, fileName.c_str());
    } else if (!isRegularFile(file)) {
        raceTracer.trace("%s : %s is not a regular file, left out", kind.operation, path.c_str());
    } else {
        const std::string namePath = file.substr(0, file.size() - 4) + ".wav";
        Sound* name = nullptr;
        if (soundManager != nullptr && isRegularFile(namePath)) {
            name = soundManager->Create(namePath.c_str(), false, 1);
        }
        if (name != nullptr) {
            name->setKind(SoundKind::Speech);
            entries.push_back({path, std::unique_ptr<Sound>(name)});
            raceTracer.trace("%s : added %s", kind.operation, path.c_str());
        } else {
            raceTracer.trace("%s : no soundfile for %s %s found!", kind.operation, kind.noun, path.c_str());
        }
    }
}
