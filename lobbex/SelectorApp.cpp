/*
 * Runs the program. It parses the folder options, answers --version and --help from the leftover
 * arguments, and picks the game's folders. It then opens GTK and shows the dialog for the player's
 * internet.txt until it closes. Exit codes are 2 for bad options, 1 when no display opens, and 0
 * otherwise, whether the dialog ended with OK or not.
 */
#include "lobbex/SelectorApp.h"

#include "lobbex/SelectorDialog.h"
#include "lobbex/Version.h"

#include "base/GameFolders.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>

SelectorApp::SelectorApp() = default;

SelectorApp::~SelectorApp() = default;

int SelectorApp::run(int argc, char** argv)
{
    FolderOptions options;
    std::string problem;
    if (!parseFolderOptions(argc, argv, options, problem)) {
        std::fprintf(stderr, "lobbex: %s\n", problem.c_str());
        return 2;
    }
    // The first of --version or --help among the arguments wins; both exit before gtk_init_check,
    // so they need no display.
    for (const std::string& argument : options.rest) {
        if (argument == "--version") {
            std::printf("Lobbex %s\n", lobbexVersion);
            return 0;
        }
        if (argument == "--help") {
            std::printf("Usage: lobbex [--data DIR] [--user DIR]\n"
                        "Edits the internet server's name in Drivane's internet.txt and shows this\n"
                        "computer's IP address. The file is the game's: in the current folder when it\n"
                        "holds Sounds/, otherwise in $XDG_DATA_HOME/drivane.\n"
                        "%s"
                        "  --version      print the version and exit\n",
                        folderOptionsHelp);
            return 0;
        }
    }
    // The same folders as the game's, so both use one internet.txt; a first
    // start makes the player's folder with the shipped file in it.
    gameFolders = chooseGameFolders(FolderSources::fromProcess(options.data, options.user));
    // A failed preparation is only reported: the dialog still opens on the same path.
    if (!prepareUserFolder(gameFolders, problem)) {
        std::fprintf(stderr, "lobbex: %s\n", problem.c_str());
    }

    g_set_prgname("lobbex");
    g_set_application_name("Lobbex");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "lobbex: cannot open the display\n");
        return 1;
    }
    SelectorDialog dialog(gameFolders.userFile("internet.txt"));
    dialog.run();
    return 0;
}
