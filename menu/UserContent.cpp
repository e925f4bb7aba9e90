#include "menu/UserContent.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/RegularFile.h"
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
    std::error_code error;
    fs::directory_iterator walk(kind.folder, error);
    if (error) {
        raceTracer.trace("%s : FindFirstFile failed with error 0x%x", kind.operation, unsigned(error.value()));
    } else {
        bool matched = false;
        const fs::directory_iterator end;
        while (walk != end && count() < maxEntries) {
            const std::string fileName = walk->path().filename().string();
            if (matchesExtension(fileName, kind.extension)) {
                matched = true;
                const std::string path = std::string(kind.folder) + "/" + fileName;
                if (kind.exclusion != nullptr && fileName.find(kind.exclusion) != std::string::npos) {
                    // Such names mark the adventures to the race levels.
                } else if (path.size() > maxPathLength) {
                    // Cutting it would name another file: left out whole.
                    raceTracer.trace("%s : path too long, %s left out", kind.operation, fileName.c_str());
                } else if (!isRegularFile(path.c_str())) {
                    raceTracer.trace("%s : %s is not a regular file, left out", kind.operation, path.c_str());
                } else {
                    const std::string namePath = path.substr(0, path.size() - 4) + ".wav";
                    Sound* name = nullptr;
                    if (soundManager != nullptr && isRegularFile(namePath.c_str())) {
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
            walk.increment(error);
            if (error) {
                raceTracer.trace("%s : FindNextFile failed with error 0x%x", kind.operation, unsigned(error.value()));
                break;
            }
        }
        if (!matched && !error) {
            // The system's file search fails at its start when nothing matches.
            raceTracer.trace("%s : FindFirstFile failed with error 0x%x", kind.operation, unsigned(ENOENT));
        }
    }
    raceTracer.trace("%s : %d user defined %s found", kind.operation, count(), kind.nounPlural);
    return count();
}
