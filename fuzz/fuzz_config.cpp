// Arbitrary bytes as a configuration or sequential file: every read must end,
// stay inside its buffers, and a keyed write must leave a file in which the
// key reads back with the written value.
#include <cstdlib>
#include <string>

#include "ScratchFile.h"
#include "base/ConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile scratch("config.cfg");
    const char* path = scratch.write(data, size);
    {
        ConfigFile file(path, ConfigFile::ReadMode);
        int value = 0;
        file.readInt("EnableTracing", value, 0);
        file.readValue("belgium", value, 0);
        char text[257];
        file.readString("server", text, 256, "0.0.0.0");
        char small[4];
        file.readString("Language", small, 3, "en");
        file.rewind();
        for (int i = 0; i < 40; ++i) file.readNumber();
    }
    {
        ConfigFile file(path, ConfigFile::WriteMode);
        file.writeString("server", "example.org");
        file.writeInt("count", -42);
        char text[64];
        int value = 0;
        if (!file.readString("server", text, 63, "") || std::string(text) != "example.org") std::abort();
        if (!file.readValue("count", value, 0) || value != -42) std::abort();
    }
    return 0;
}
