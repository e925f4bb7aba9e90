#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

class Sound;
class SoundManager;

// The user files of one kind (tracks or vehicles) found in their folder, each
// with its spoken name: a WAVE file of the same base name beside it.
class UserContent {
public:
    // What is searched for and how the trace names it.
    struct Kind {
        const char* folder;     // "Tracks"
        const char* extension;  // ".trk", four characters
        const char* exclusion;  // a file whose name contains this is left out; null for none
        const char* operation;  // "Menu::initializeTrackMenu"
        const char* noun;       // "track"
        const char* nounPlural; // "tracks"
    };

    struct Entry {
        std::string path; // "Tracks/mytrack.trk", handed to the game
        std::unique_ptr<Sound> name;
    };

    static const Kind tracks;
    static const Kind vehicles;

    static constexpr int maxEntries = 64;
    // The longest path kept: a table slot of 260 characters with its terminator.
    static constexpr size_t maxPathLength = 259;

    UserContent();
    virtual ~UserContent();

    UserContent(const UserContent&) = delete;
    UserContent& operator=(const UserContent&) = delete;

    // Forgets what was found before and searches the folders again, the
    // player's and the shipped one (GameFolders::contentFolders); the spoken
    // names are loaded through the manager, which may be null (then nothing
    // is kept). Returns the number kept.
    int discover(const Kind& kind, SoundManager* soundManager);
    void clear();

    int count() const { return int(entries.size()); }
    const Entry* at(int index) const;

private:
    // One folder's files, in the order the file system gives them; seen
    // holds the file names already listed.
    void search(const Kind& kind, const std::string& folder, SoundManager* soundManager, std::set<std::string>& seen);
    // Keeps one file when it can be used and has its spoken name beside it.
    void consider(const Kind& kind, const std::string& folder, const std::string& fileName, SoundManager* soundManager);

    std::vector<Entry> entries;
};
