#include "lobbex/SelectorApp.h"

#include "lobbex/SelectorDialog.h"
#include "lobbex/Version.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

SelectorApp::SelectorApp() = default;

SelectorApp::~SelectorApp() = default;

int SelectorApp::run(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Lobbex %s\n", lobbexVersion);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: lobbex\n"
                        "Edits the internet server's name in internet.txt in the current folder\n"
                        "and shows this computer's IP address.\n"
                        "  --version  print the version and exit\n");
            return 0;
        }
    }

    g_set_prgname("lobbex");
    g_set_application_name("Lobbex");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "lobbex: cannot open the display\n");
        return 1;
    }
    SelectorDialog dialog;
    dialog.run();
    return 0;
}
