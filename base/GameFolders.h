#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where the programs find their files. The data folder holds the shipped
// content (Sounds/<language>/, effects/, the sample track and vehicle), read
// only; the user folder holds the player's own files (racing.cfg,
// settings.bin, highscore.cfg, internet.txt, tracing.txt and the player's
// Tracks/ and Vehicles/). An empty folder name stands for the working
// directory, so that a portable game folder keeps the relative paths it
// always had ("Sounds/en/menu.ogg", "settings.bin").
//
// Folder names come from the command line, the environment or the home
// folder; they are only ever used as file-system paths, never handed to a
// shell.
class GameFolders {
public:
    std::string data;
    std::string user;

    // A file of the shipped content: "Sounds/en/menu.ogg".
    std::string dataFile(std::string_view relative) const;
    // A file of the player's: "settings.bin".
    std::string userFile(std::string_view relative) const;
    // A track, a vehicle or a file beside it: the player's own when it
    // exists, the shipped one otherwise (the name it would have there when
    // neither exists, so the failure names the shipped place).
    std::string contentFile(std::string_view relative) const;
    // The folders searched for user content of one kind ("Tracks"): the
    // player's first, then the shipped one; one entry when both are the same.
    std::vector<std::string> contentFolders(std::string_view kind) const;

    // The user folder is the data folder (a portable game folder).
    bool shared() const;
    // For traces: "." for the working directory.
    static const char* shown(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }
};

// The folders of this run. Both are the working directory until the program
// chooses others at start, before any file is read.
extern GameFolders gameFolders;

// What decides the folders, gathered apart from the decision so that the
// decision can be tested without a home folder or an installation.
struct FolderSources {
    std::string dataOption;    // --data DIR
    std::string userOption;    // --user DIR
    std::string dataVariable;  // DRIVANE_DATA
    std::string userVariable;  // DRIVANE_USER
    std::string xdgDataHome;   // XDG_DATA_HOME
    std::string home;          // HOME, or the password database's entry
    bool portable = false;     // the working directory holds Sounds/
    std::string installedData; // share/games/drivane beside the installed program

    // The environment, the working directory and the program's own place.
    static FolderSources fromProcess(std::string dataOption, std::string userOption);
};

// Each folder from the first of: its option, its environment variable, the
// working directory when it holds Sounds/, and the installed place (the
// shared content beside the program; $XDG_DATA_HOME/drivane, by default
// ~/.local/share/drivane, for the player's files).
GameFolders chooseGameFolders(const FolderSources& sources);

// The command line's --data DIR and --user DIR (also --data=DIR); the
// arguments the programs know besides are left for them. False with a message
// for an option without its folder.
struct FolderOptions {
    std::string data;
    std::string user;
    std::vector<std::string> rest; // every other argument, in order
};
bool parseFolderOptions(int argc, char** argv, FolderOptions& options, std::string& problem);

// The usage lines of the two options, for --help.
extern const char* const folderOptionsHelp;

// Makes the user folder ready on a first start: creates it (and missing
// parents, mode 0700) and copies the shipped racing.cfg and internet.txt into
// it when it has none, so the player has them to edit. Nothing is done for a
// portable folder. False with a description when something failed; the game
// then goes on with defaults.
bool prepareUserFolder(const GameFolders& folders, std::string& problem);
