/*
 * Decides where the game reads its shipped content and where it keeps the player's own files, and
 * builds paths into both. fromProcess gathers every input (options, environment, home folder,
 * working directory, program location) into a FolderSources, and chooseGameFolders turns that into
 * a GameFolders without reading the environment itself. parseFolderOptions takes the folder
 * options out of the command line beforehand; prepareUserFolder then creates the user folder and
 * seeds it with copies of editable files. An empty folder stands for the working directory.
 */
#include "base/GameFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The shared content's place relative to the folder of the installed program
// (games/ to share/games/drivane), and the same place under the prefix the
// build was configured for, used when the program was moved on its own.
#ifndef DRIVANE_INSTALLED_DATA_RELATIVE
#define DRIVANE_INSTALLED_DATA_RELATIVE "../share/games/drivane"
#endif
#ifndef DRIVANE_INSTALLED_DATA_ABSOLUTE
#define DRIVANE_INSTALLED_DATA_ABSOLUTE "/usr/share/games/drivane"
#endif

// Holds empty paths, meaning the working directory, until it is assigned.
GameFolders gameFolders;

// Usage text for the two options parseFolderOptions accepts.
const char* const folderOptionsHelp = "  --data DIR     read the shipped content (Sounds/, effects/, ...) from DIR\n"
                                      "  --user DIR     keep the player's own files in DIR\n";

namespace {

// Example: "/opt/game" and "/opt/game/" joined with "Sounds" both give "/opt/game/Sounds", and an
// empty folder gives "Sounds", relative to the working directory.
std::string join(const std::string& folder, std::string_view relative)
{
    if (folder.empty()) {
        return std::string(relative);
    }
    std::string path = folder;
    if (path.back() != '/') {
        path += '/';
    }
    path += relative;
    return path;
}

// Errors such as denied access count as absent instead of throwing.
bool exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// HOME wins; only without it is the password database asked, and an empty result means neither
// gave a folder.
std::string homeFolder()
{
    std::string home = variable("HOME");
    if (!home.empty()) {
        return home;
    }
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        home = found->pw_dir;
    }
    return home;
}

// Follows the Linux link to the running program: for a program in /opt/x/games, the relative
// default leads to a folder under /opt/x/share/games. The fixed default is used when the link
// cannot be read or that folder does not exist.
std::string installedDataFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path beside = (program.parent_path() / DRIVANE_INSTALLED_DATA_RELATIVE).lexically_normal();
        if (fs::is_directory(beside, error)) {
            return beside.string();
        }
    }
    return DRIVANE_INSTALLED_DATA_ABSOLUTE;
}

// Returns a reference to one of its arguments, so the result must be copied while they still
// exist, as chooseGameFolders does.
const std::string& firstOf(const std::string& option, const std::string& variable, const std::string& otherwise)
{
    if (!option.empty()) {
        return option;
    }
    return !variable.empty() ? variable : otherwise;
}

// Creates every missing folder of the path, each private to the player.
bool makeFolders(const std::string& folder, std::string& problem)
{
    // Built up one part at a time with the root skipped; for "/home/p/.local/share/g", each level
    // is created if missing. Existing folders keep their permissions and only new ones get 0700;
    // the empty last part of a trailing slash is skipped.
    fs::path made;
    for (const fs::path& part : fs::path(folder)) {
        made /= part;
        if (part.empty() || part == "/") {
            continue;
        }
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            problem = "cannot create " + made.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    std::error_code error;
    // A file in the way gives EEXIST above and is caught here.
    if (!fs::is_directory(folder, error)) {
        problem = folder + " is not a folder";
        return false;
    }
    return true;
}

} // namespace

std::string GameFolders::dataFile(std::string_view relative) const
{
    return join(data, relative);
}

std::string GameFolders::userFile(std::string_view relative) const
{
    return join(user, relative);
}

// The player's copy of a file hides the shipped one; when both folders are the same, only the
// shipped path is built.
std::string GameFolders::contentFile(std::string_view relative) const
{
    if (!shared()) {
        std::string own = userFile(relative);
        if (exists(own)) {
            return own;
        }
    }
    return dataFile(relative);
}

// The player's folder comes first, so a caller scanning in order meets the player's files before
// the shipped ones.
std::vector<std::string> GameFolders::contentFolders(std::string_view kind) const
{
    if (shared()) {
        return {dataFile(kind)};
    }
    return {userFile(kind), dataFile(kind)};
}

// Equal strings are enough; otherwise both paths must exist and name the same folder, and any
// error, such as a missing folder, counts as different.
bool GameFolders::shared() const
{
    if (user == data) {
        return true;
    }
    std::error_code error;
    return fs::equivalent(user.empty() ? "." : user, data.empty() ? "." : data, error);
}

FolderSources FolderSources::fromProcess(std::string dataOption, std::string userOption)
{
    FolderSources sources;
    sources.dataOption = std::move(dataOption);
    sources.userOption = std::move(userOption);
    sources.dataVariable = variable("DRIVANE_DATA");
    sources.userVariable = variable("DRIVANE_USER");
    sources.xdgDataHome = variable("XDG_DATA_HOME");
    sources.home = homeFolder();
    std::error_code error;
    // A Sounds folder in the working directory marks a portable layout.
    sources.portable = fs::is_directory("Sounds", error);
    sources.installedData = installedDataFolder();
    return sources;
}

GameFolders chooseGameFolders(const FolderSources& sources)
{
    // A portable game folder keeps everything in the working directory.
    std::string installedUser;
    if (!sources.portable) {
        // A relative XDG_DATA_HOME is ignored, as the desktop's folder rules say.
        if (!sources.xdgDataHome.empty() && sources.xdgDataHome.front() == '/') {
            installedUser = join(sources.xdgDataHome, "drivane");
        } else if (!sources.home.empty()) {
            // Without an absolute XDG_DATA_HOME or a HOME, the default user folder stays empty,
            // which is the working directory.
            installedUser = join(sources.home, ".local/share/drivane");
        }
    }
    const std::string installedData = sources.portable ? "" : sources.installedData;
    GameFolders folders;
    // The command-line option beats the environment variable, which beats the default, so even in
    // a portable layout an option or variable still moves a folder away from the working
    // directory.
    folders.data = firstOf(sources.dataOption, sources.dataVariable, installedData);
    folders.user = firstOf(sources.userOption, sources.userVariable, installedUser);
    return folders;
}

// Example: "--data=/srv/x" and "--data /srv/x" both set data, "--database" is no option and goes
// to rest, and "--data" as the last argument or "--data=" fails. A repeated option keeps its last
// value; argv[0] is skipped.
bool parseFolderOptions(int argc, char** argv, FolderOptions& options, std::string& problem)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::string* target = nullptr;
        std::string_view name;
        for (auto [option, folder] : {std::pair{std::string_view("--data"), &options.data},
                                      std::pair{std::string_view("--user"), &options.user}}) {
            if (argument == option || (argument.size() > option.size() && argument.substr(0, option.size()) == option &&
                                       argument[option.size()] == '=')) {
                target = folder;
                name = option;
            }
        }
        if (target == nullptr) {
            options.rest.emplace_back(argument);
            continue;
        }
        std::string value;
        if (argument.size() > name.size()) {
            value = argument.substr(name.size() + 1);
        } else if (i + 1 < argc) {
            // The next argument is taken as the folder whatever it looks like, even when it starts
            // with "--".
            value = argv[++i];
        }
        if (value.empty()) {
            problem = "option " + std::string(name) + " needs a folder";
            return false;
        }
        *target = value;
    }
    return true;
}

bool prepareUserFolder(const GameFolders& folders, std::string& problem)
{
    // Nothing to do for the working directory, or when the user folder is the data folder, where
    // the copies would land on the shipped files themselves.
    if (folders.user.empty() || folders.shared()) {
        return true;
    }
    if (!makeFolders(folders.user, problem)) {
        return false;
    }
    // Only these two files are seeded, and only when missing, so the player's edits survive later
    // starts.
    for (const char* name : {"racing.cfg", "internet.txt"}) {
        const std::string target = folders.userFile(name);
        std::error_code error;
        // A dangling link counts as the player's file too: never replaced.
        if (fs::symlink_status(target, error).type() != fs::file_type::not_found) {
            continue;
        }
        const std::string source = folders.dataFile(name);
        // A shipped file that is absent is skipped without failing.
        if (!fs::is_regular_file(source, error)) {
            continue;
        }
        // Refuses to overwrite, should the file appear meanwhile.
        if (!fs::copy_file(source, target, fs::copy_options::none, error)) {
            problem = "cannot copy " + source + " to " + target + ": " + error.message();
            return false;
        }
        // The shipped file may be read-only; the player's copy is theirs to edit.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
    }
    return true;
}
