#include "lobbex/ServerSetting.h"
#include "lobbex/Version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class ServerSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "lobbex_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = (folder / "internet.txt").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    void writeFile(const std::string& contents)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    std::optional<std::string> readFile()
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    ServerSetting setting()
    {
        return ServerSetting(path, [this](const char* text, const char* caption) {
            messages.push_back(std::string(caption) + ": " + text);
        });
    }

    fs::path folder;
    std::string path;
    std::vector<std::string> messages;
};

TEST_F(ServerSettingTest, LoadGivesTheEntryOrAnEmptyEdit)
{
    struct Case {
        const char* contents;
        const char* expected;
    };
    const Case cases[] = {
        {"alpha=1\nserver=race.example.net\nbeta=2\n", "race.example.net"},
        {"server=race.example.net", "race.example.net"},             // no newline at the end
        {"port=1\r\nserver=race.example.net\r\nz=2\r\n", "race.example.net"}, // written on Windows
        {"server=first\nserver=second\n", "first"},
        {"server=\n", ""},
        {"server= spaced \n", " spaced "},
        {"alpha=1\nServer=other\nserver =other\n", ""}, // the key is absent: not the default 0.0.0.0
        {"", ""},
    };
    for (const Case& c : cases) {
        writeFile(c.contents);
        EXPECT_EQ(setting().load(), c.expected) << c.contents;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ServerSettingTest, MissingFileShowsTheMessageAndIsNeverCreated)
{
    ServerSetting missing = setting();
    EXPECT_EQ(missing.load(), "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Lobbex: Unable to locate the internet.txt file");

    missing.finish(true, "race.example.net");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ServerSettingTest, FinishChangesOnlyTheServerLine)
{
    struct Case {
        const char* contents;
        bool accepted;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // Other lines, comments and blank lines keep their places.
        {"# servers\nalpha=1\n\nserver=old.example\nbeta=two\n", true, "new.example",
         "# servers\nalpha=1\n\nserver=new.example\nbeta=two\n"},
        // A missing key goes to the end, on a line of its own.
        {"alpha=1\nbeta=2", true, "new.example", "alpha=1\nbeta=2\nserver=new.example\n"},
        {"", true, "new.example", "server=new.example\n"},
        // An empty edit writes an empty value.
        {"server=old.example\nz=1\n", true, "", "server=\nz=1\n"},
        // A shorter value leaves nothing of the longer old one behind.
        {"server=a.much.longer.server.name.example\n", true, "b", "server=b\n"},
        // Every duplicate takes the new value.
        {"server=one\nx=1\nserver=two\n", true, "three", "server=three\nx=1\nserver=three\n"},
        // Cancel, Escape and the close box write nothing.
        {"alpha=1\r\nserver=old.example\r\n", false, "new.example", "alpha=1\r\nserver=old.example\r\n"},
        // A Windows file is written back with LF line ends.
        {"alpha=1\r\nserver=old.example\r\n", true, "new.example", "alpha=1\nserver=new.example\n"},
        // A line break ends the value: it cannot add entries of its own.
        {"server=old\n", true, "evil.example\nalpha=2", "server=evil.example\n"},
        {"server=old\n", true, "evil.example\r\nalpha=2", "server=evil.example\n"},
    };
    for (const Case& c : cases) {
        writeFile(c.contents);
        setting().finish(c.accepted, c.text);
        EXPECT_EQ(readFile(), c.expected) << c.contents << " <- " << c.text;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ServerSettingTest, LongestNameFitsOneLineAndSurvivesRewrites)
{
    const std::string longest(ServerSetting::maxServerLength, 'a');
    writeFile("alpha=1\n");
    for (int round = 0; round < 3; ++round)
        setting().finish(true, longest + "overflow");
    EXPECT_EQ(readFile(), "alpha=1\nserver=" + longest + "\n");
    EXPECT_EQ(setting().load(), longest);

    setting().finish(true, "short.example");
    EXPECT_EQ(readFile(), "alpha=1\nserver=short.example\n");
}

TEST(ServerSettingValue, CutNeverSplitsACharacter)
{
    // "é" is two bytes in UTF-8; the odd limit of 251 bytes falls inside one,
    // which is left out whole.
    std::string accented;
    while (accented.size() < 300)
        accented += "\xc3\xa9";
    const std::string cut = ServerSetting::storedValue(accented);
    EXPECT_EQ(cut.size(), std::size_t(ServerSetting::maxServerLength) - 1);
    EXPECT_EQ(cut, accented.substr(0, cut.size()));
    EXPECT_EQ(ServerSetting::storedValue("x" + accented).size(), std::size_t(ServerSetting::maxServerLength));

    const std::string exact(ServerSetting::maxServerLength, 'b');
    EXPECT_EQ(ServerSetting::storedValue(exact), exact);
}

TEST(LobbexVersion, DesktopFileCarriesTheProgramVersion)
{
    std::ifstream desktop(DRIVANE_SOURCE_DIR "/dist/org.quorvid.lobbex.desktop");
    ASSERT_TRUE(desktop);
    std::string line;
    std::string version;
    while (std::getline(desktop, line))
        if (line.rfind("X-Version=", 0) == 0)
            version = line.substr(10);
    EXPECT_EQ(version, lobbexVersion);
}

} // namespace
