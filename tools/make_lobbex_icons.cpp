// Writes Lobbex's icon, as the program draws it for its window, as PNG files
// at the sizes of the hicolor theme, for desktops:
//   <folder>/hicolor/<n>x<n>/apps/lobbex.png
// usage: make_lobbex_icons <folder>   (cmake --build build --target make_lobbex_icons)
#include "lobbex/LobbexIcon.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_lobbex_icons <folder>\n");
        return 2;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::filesystem::path folder =
            std::filesystem::path(argv[1]) / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "lobbex.png").string();
        GdkPixbuf* icon = drawLobbexIcon(size);
        GError* error = nullptr;
        // No time stamp or other varying chunk: the same drawing gives the same file.
        const bool saved = gdk_pixbuf_save(icon, file.c_str(), "png", &error, "compression", "9", nullptr);
        g_object_unref(icon);
        if (!saved) {
            std::fprintf(stderr, "make_lobbex_icons: %s: %s\n", file.c_str(), error->message);
            g_error_free(error);
            return 1;
        }
    }
    std::printf("make_lobbex_icons: icons in %s\n", argv[1]);
    return 0;
}
