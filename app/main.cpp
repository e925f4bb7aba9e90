/*
 * Entry point: parses the folder options, answers --help and --version, then picks the game
 * folders, installs the signal handlers and runs the application. It exits with 2 on a bad
 * argument, 1 when the window cannot be opened, and 0 otherwise.
 */
#include "app/GameApp.h"

#include <cstdio>
#include <string>

#include "base/GameFolders.h"

namespace {

void printUsage(std::FILE* out)
{
    // folderOptionsHelp comes in through %s, so its text is printed as it stands and is never read
    // as a format.
    std::fprintf(out,
                 "Usage: drivane [--data DIR] [--user DIR]\n"
                 "An audio racing game, played by ear. Started in a folder that holds Sounds/,\n"
                 "it keeps every file there; otherwise it reads its content from the installed\n"
                 "place and keeps the player's files in $XDG_DATA_HOME/drivane.\n"
                 "%s"
                 "  --help         print this and exit\n"
                 "  --version      print the version and exit\n",
                 folderOptionsHelp);
}

} // namespace

int main(int argc, char** argv)
{
    FolderOptions options;
    std::string problem;
    if (!parseFolderOptions(argc, argv, options, problem)) {
        std::fprintf(stderr, "drivane: %s\n", problem.c_str());
        printUsage(stderr);
        return 2;
    }
    // Every branch returns, so only the first leftover argument counts: "--help --other" prints
    // the help and exits with 0.
    for (const std::string& argument : options.rest) {
        if (argument == "--help") {
            printUsage(stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("Drivane %s\n", DRIVANE_VERSION);
            return 0;
        }
        std::fprintf(stderr, "drivane: unknown argument '%s'\n", argument.c_str());
        printUsage(stderr);
        return 2;
    }
    // Decided before the start, which reads racing.cfg from the user folder.
    gameFolders = chooseGameFolders(FolderSources::fromProcess(options.data, options.user));

    // Installed before the application is built, so a signal during start-up is recorded and ends
    // the loop at its first check.
    GameApp::installSignalHandlers();
    GameApp app;
    if (!app.InitInstance()) {
        return 1;
    }
    return app.Run();
}
