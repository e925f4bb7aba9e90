#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"
#include "base/ConfigFile.h"
#include "base/SafeFile.h"

namespace fs = std::filesystem;

namespace {

std::string manyRecords(int count, int value)
{
    std::string contents;
    for (int i = 0; i < count; ++i)
        contents += "Tracks/track" + std::to_string(i) + ".trk=" + std::to_string(value + i) + "\n";
    return contents;
}

TEST(SafeFile, ReplacesTheFileWholeAndKeepsItsPermissions)
{
    TempFolder folder;
    writeFile("settings.bin", "old\n");
    fs::permissions("settings.bin", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writeFileSafely("settings.bin", "new\ncontents\n"));
    EXPECT_EQ(readFile("settings.bin"), "new\ncontents\n");
    EXPECT_EQ(fs::status("settings.bin").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(safeWriteTemporaryPath("settings.bin")));

    // A folder of the temporary file's name makes the write fail before the
    // old file is touched.
    fs::create_directory(safeWriteTemporaryPath("settings.bin"));
    EXPECT_FALSE(writeFileSafely("settings.bin", "lost\n"));
    EXPECT_EQ(readFile("settings.bin"), "new\ncontents\n");
}

// The writer is killed by a signal in the middle of writing the records: its
// file size limit makes the kernel send SIGXFSZ once part of the new file is
// on disk. The old records must all still read back.
TEST(SafeFile, AWriterKilledMidWriteLeavesTheOldRecords)
{
    TempFolder folder;
    const std::string old = manyRecords(4000, 1000);
    writeFile("highscore.cfg", old);
    ASSERT_GT(old.size(), 64u * 1024u);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit limit{32 * 1024, 32 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        ConfigFile file("highscore.cfg", ConfigFile::ReadMode | ConfigFile::WriteMode);
        file.writeInt("Tracks/track0.trk", 1);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not stopped mid-write";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_GT(fs::file_size(safeWriteTemporaryPath("highscore.cfg")), 0u);

    EXPECT_EQ(readFile("highscore.cfg"), old);
    ConfigFile file("highscore.cfg", ConfigFile::ReadMode | ConfigFile::WriteMode);
    int value = 0;
    for (int i : {0, 1999, 3999}) {
        EXPECT_TRUE(file.readValue(("Tracks/track" + std::to_string(i) + ".trk").c_str(), value, 0));
        EXPECT_EQ(value, 1000 + i);
    }
    // The next write goes through and clears what the killed one left.
    EXPECT_TRUE(file.writeInt("Tracks/track0.trk", 1));
    EXPECT_TRUE(file.readValue("Tracks/track0.trk", value, 0));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(fs::exists(safeWriteTemporaryPath("highscore.cfg")));
}

} // namespace
