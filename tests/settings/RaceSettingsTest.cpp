/*
 * Checks RaceSettings against a settings.bin file in the working directory: the one-value-per-line
 * text it reads when constructed, the 33 lines it writes, and its handling of missing, short,
 * damaged and unwritable files. The fixture moves each test into an empty temporary folder and
 * back again. defaultsWithServer builds the 32 classic default lines around a chosen server
 * number. With these, tests write a known file, construct settings, change fields, call write or
 * restoreDefaults, and read the file again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/RaceSettings.h"

namespace fs = std::filesystem;

namespace {

// Runs each test in a fresh folder of its own, since settings.bin is found in
// the working directory.
class RaceSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        // The folder name joins the process id and the test name, so concurrent processes and
        // separate tests never share a folder; remove_all first clears a folder left over under
        // the same name.
        folder = fs::temp_directory_path() /
                 ("drivane_settings_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override {
        // The working directory goes back before the folder is removed, so the process is never
        // left standing in a deleted directory.
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    // The temporary ofstream is flushed and closed at the end of the statement, so the file is
    // complete before RaceSettings reads it.
    static void writeFile(const std::string& text) { std::ofstream("settings.bin") << text; }

    static std::vector<std::string> fileLines() {
        std::ifstream in("settings.bin");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path previous;
    fs::path folder;
};

// The loop writes 30 values, one per line; the server number becomes line index 30 and difficulty
// 1 becomes index 31. The ghost line at index 32 is left to each caller.
std::string defaultsWithServer(int server) {
    std::ostringstream text;
    for (int v : {1, 2, 4, 3, 18, 17, 19, 20, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1,
                  203, 205, 200, 208, 30, 44, 57, 15, 2, 0, 3})
        text << v << "\n";
    text << server << "\n1\n";
    return text.str();
}

} // namespace

TEST_F(RaceSettingsTest, MissingFileWritesTheDefaultLines) {
    RaceSettings settings;
    // With no file, constructing settings writes the defaults, a freshly drawn server number and
    // the ghost line straight into settings.bin; no settings.bin.new is left behind.
    std::vector<std::string> lines = fileLines();
    ASSERT_EQ(lines.size(), 33u);
    int server = std::stoi(lines[30]);
    EXPECT_GE(server, 1000);
    EXPECT_LE(server, 9998);
    EXPECT_EQ(settings.serverNumber, server);
    std::ifstream in("settings.bin");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, defaultsWithServer(server) + "1\n");
    EXPECT_FALSE(fs::exists("settings.bin.new"));
}

TEST_F(RaceSettingsTest, ReadsEveryFieldInFileOrder) {
    // CR LF line ends, hexadecimal and octal forms, an out-of-range key code.
    writeFile("-1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n21\r\n"
              "20\r\n-30\r\n0\r\n0\r\n0\r\n0\r\n0\r\n100\r\n"
              "0\r\n7\r\n0\r\n"
              "456\r\n0x1E\r\n010\r\n1\r\n2\r\n3\r\n4\r\n5\r\n"
              "1\r\n1\r\n5\r\n4711\r\n2\r\n");
    // Fields are read in file order: 8 joystick bindings, 8 axis centres, three switches (the
    // middle one is useJoystick), 8 key bindings, then copilot, curve announcement, laps, server
    // number and difficulty. This file has those 32 lines and no ghost line.
    RaceSettings settings;
    EXPECT_EQ(settings.joystickBinding[0], -1);
    EXPECT_EQ(settings.joystickBinding[7], 21);
    EXPECT_EQ(settings.joystickCenter.axes[0], 20);
    EXPECT_EQ(settings.joystickCenter.axes[1], -30);
    EXPECT_EQ(settings.joystickCenter.axes[7], 100);
    EXPECT_FALSE(settings.forceFeedback);
    EXPECT_TRUE(settings.useJoystick); // any non-zero value
    EXPECT_FALSE(settings.automaticInformation);
    EXPECT_EQ(settings.keyBinding[0], 200); // 456 keeps its low 8 bits
    EXPECT_EQ(settings.keyBinding[1], 30);  // 0x1E
    EXPECT_EQ(settings.keyBinding[2], 8);   // octal 010
    EXPECT_EQ(settings.keyBinding[7], 5);
    EXPECT_EQ(settings.copilot, 1);
    EXPECT_EQ(settings.curveAnnouncement, 1);
    EXPECT_EQ(settings.nrOfLaps, 5);
    EXPECT_EQ(settings.serverNumber, 4711);
    EXPECT_EQ(settings.difficulty, 2);
}

TEST_F(RaceSettingsTest, ShortOrDamagedFileReadsZerosAndIsNotRewritten) {
    struct Case {
        const char* text;
        int readableLines;
    };
    const Case cases[] = {
        {"1\n2\n4\n3\n18\n17\n19\n20\n0\n0\n0\n0\n0\n0\n0\n0\n1\n1\n1\n", 19},
        {"", 0},
        {"1\n2\nnonsense\n3\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(c.text);
        // A file that ends early or holds a non-number is read up to that point, every later field
        // is zero, and the file is left exactly as it was.
        RaceSettings settings;
        if (c.readableLines == 19) {
            EXPECT_EQ(settings.joystickBinding[4], 18);
            EXPECT_TRUE(settings.automaticInformation);
        }
        if (c.readableLines == 2) {
            EXPECT_EQ(settings.joystickBinding[1], 2);
            EXPECT_EQ(settings.joystickBinding[2], 0);
        }
        for (uint8_t key : settings.keyBinding) EXPECT_EQ(key, 0);
        EXPECT_EQ(settings.copilot, 0);
        EXPECT_EQ(settings.nrOfLaps, 0);
        EXPECT_EQ(settings.serverNumber, 0);
        EXPECT_EQ(settings.difficulty, 0);
        std::ifstream in("settings.bin");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(all, c.text);
    }
}

TEST_F(RaceSettingsTest, RestoreDrawsANewServerNumberAndResetsTheCentre) {
    writeFile(defaultsWithServer(1234));
    RaceSettings settings;
    settings.joystickCenter.axes[2] = 40;
    settings.nrOfLaps = 7;
    settings.useJoystick = true;
    for (int i = 0; i < 50; ++i) {
        int before = settings.serverNumber;
        // Each of the fifty draws differs from the number before it; the draws stay in memory,
        // since the file still shows 1234 at index 30.
        settings.restoreDefaults();
        EXPECT_NE(settings.serverNumber, before);
        EXPECT_GE(settings.serverNumber, 1000);
        EXPECT_LE(settings.serverNumber, 9998);
    }
    EXPECT_EQ(settings.joystickCenter.axes[2], 0);
    EXPECT_EQ(settings.nrOfLaps, 3);
    EXPECT_FALSE(settings.useJoystick);
    EXPECT_EQ(fileLines()[30], "1234"); // restoring alone writes nothing
}

TEST_F(RaceSettingsTest, OneChangeRewritesAllLines) {
    writeFile(defaultsWithServer(4711));
    RaceSettings settings;
    settings.nrOfLaps = 5;
    settings.keyBinding[6] = 28;
    // write replaces every line, so laps land at index 29 and key binding 6 at index 25 (19 lines
    // before the keys, plus 6), while the server number stays 4711.
    settings.write();
    std::vector<std::string> lines = fileLines();
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines[29], "5");
    EXPECT_EQ(lines[25], "28");
    EXPECT_EQ(lines[30], "4711");
    RaceSettings reread;
    EXPECT_EQ(reread.nrOfLaps, 5);
    EXPECT_EQ(reread.keyBinding[6], 28);
}

// The ghost car's switch follows the 32 lines every reader knows: a file
// without it (from before) leaves the ghost on, and the 32 lines before it
// are the same whatever it says.
TEST_F(RaceSettingsTest, GhostCarSwitchAfterTheClassicLines) {
    writeFile(defaultsWithServer(4711));
    RaceSettings before;
    EXPECT_TRUE(before.ghostCar);
    before.ghostCar = false;
    before.write();
    const std::vector<std::string> lines = fileLines();
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines[32], "0");
    std::string classic;
    // Comparing the first 32 lines with the classic text shows that the ghost line is only
    // appended and changes nothing before it.
    for (size_t i = 0; i < 32; ++i) classic += lines[i] + "\n";
    EXPECT_EQ(classic, defaultsWithServer(4711));
    RaceSettings reread;
    EXPECT_FALSE(reread.ghostCar);
    EXPECT_EQ(reread.difficulty, 1);
    reread.restoreDefaults();
    EXPECT_TRUE(reread.ghostCar);
}

TEST_F(RaceSettingsTest, FailedWriteKeepsTheFieldsAndTheOldFile) {
    writeFile(defaultsWithServer(4711));
    RaceSettings settings;
    settings.nrOfLaps = 7;
    // A folder in the way of the new file makes its creation fail, even for
    // root, who may write anywhere.
    fs::create_directory("settings.bin.new");
    settings.write();
    // When settings.bin.new cannot be created, the in-memory change survives and the old file
    // keeps its laps line of 3 at index 29.
    EXPECT_EQ(settings.nrOfLaps, 7);
    EXPECT_EQ(fileLines()[29], "3");
}
