/*
 * Tests ConfigFile, a line-based reader and writer of key=value entries and of plain numbers, by
 * writing small files into a TempFolder and checking the results. The checks cover what keyed
 * reads return, how keyed writes rewrite a file, and which combinations of open modes open or
 * create it. Tests that write keep the ConfigFile inside a block, so the file is read back only
 * after that object has been destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "TempFolder.h"
#include "base/ConfigFile.h"

namespace {

// value is what readInt leaves in its out parameter: the parsed number when found, else the
// default of -1 passed in the test.
struct KeyedRead {
    const char* contents;
    const char* key;
    bool found;
    int value;
};

TEST(ConfigFileRead, KeyedIntegers) {
    // A value is taken from its leading digits after blanks and a sign: "10abc" gives 10, "abc"
    // gives 0 yet counts as found, and 99999999999 stops at 2147483647.
    const KeyedRead cases[] = {
        {"key=5\n", "key", true, 5},
        {"Key=5\n", "key", false, -1},         // case-sensitive
        {"key =5\n", "key", false, -1},        // no trimming
        {"a=1\na=2\n", "a", true, 1},          // first entry wins
        {"# heading\n\nv=10abc\n", "v", true, 10},
        {"v=abc\n", "v", true, 0},             // no digits still reads
        {"v=  -42\n", "v", true, -42},
        {"v=+7", "v", true, 7},                // last line without newline
        {"v=99999999999\n", "v", true, 2147483647},
        {"x=1\r\nv=3\r\n", "v", true, 3},
        {"", "v", false, -1},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        writeFile("f.cfg", c.contents);
        // A new ConfigFile per case, so every read starts from the file's top.
        ConfigFile file("f.cfg", ConfigFile::ReadMode);
        int value = 0;
        EXPECT_EQ(file.readInt(c.key, value, -1), c.found) << c.contents;
        EXPECT_EQ(value, c.value) << c.contents;
    }
}

TEST(ConfigFileRead, LongLinesAreReadInPieces) {
    TempFolder folder;
    // An integer read sees the first 127 characters as a line of their own and
    // the rest as the next; other reads take 259 at a time.
    writeFile("f.cfg", std::string(127, 'y') + "k=3\n");
    ConfigFile file("f.cfg", ConfigFile::ReadMode);
    int value = 0;
    EXPECT_TRUE(file.readInt("k", value, -1));
    EXPECT_EQ(value, 3);
    // In 259-character pieces the 131-character line (127 + "k=3") stays whole and starts with y,
    // so "k" is not found.
    EXPECT_FALSE(file.readValue("k", value, -1));

    // The 259 y's fill one piece exactly, so "k=4" starts the next; the 200-character key with
    // "=5" fits in one piece.
    writeFile("g.cfg", std::string(259, 'y') + "k=4\n" + std::string(200, 'z') + "=5\n");
    ConfigFile other("g.cfg", ConfigFile::ReadMode);
    EXPECT_TRUE(other.readValue("k", value, -1));
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(other.readValue(std::string(200, 'z').c_str(), value, -1));
    EXPECT_EQ(value, 5);
}

TEST(ConfigFileRead, Strings) {
    TempFolder folder;
    writeFile("internet.txt", "name=value with blanks \r\nserver=example.org\r\nlong=abcdefghij\n");
    ConfigFile file("internet.txt", ConfigFile::ReadMode);
    // With a length of 7, the 8-byte buffer keeps room for the terminator.
    char out[8];
    EXPECT_TRUE(file.readString("server", out, 7, "0.0.0.0"));
    EXPECT_STREQ(out, "example");       // cut to 7 and terminated, no carriage return
    char wide[64];
    EXPECT_TRUE(file.readString("server", wide, 63, "0.0.0.0"));
    EXPECT_STREQ(wide, "example.org");
    EXPECT_TRUE(file.readString("name", wide, 63, ""));
    // Only the carriage return and newline are removed: the trailing blank stays.
    EXPECT_STREQ(wide, "value with blanks ");
    EXPECT_FALSE(file.readString("missing", wide, 63, "0.0.0.0"));
    // A missing key copies the default and returns false.
    EXPECT_STREQ(wide, "0.0.0.0");
    EXPECT_FALSE(file.readString("missing", out, 3, "0.0.0.0")); // a long default is cut too
    EXPECT_STREQ(out, "0.0");
}

struct KeyedWrite {
    const char* before;
    const char* key;
    int value;
    const char* after;
};

TEST(ConfigFileWrite, KeyedIntegers) {
    // before is the file's content, after its exact bytes once the ConfigFile is destroyed.
    const KeyedWrite cases[] = {
        {"a=1\nb=2\na=2\n", "a", 7, "a=7\nb=2\na=7\n"},      // every duplicate rewritten
        {"a=1\nb=2", "c", -3, "a=1\nb=2\nc=-3\n"},            // newline before an appended entry
        {"# keep\ncount=1000\n", "count", 9, "# keep\ncount=9\n"}, // the file is cut after the shrink
        {"", "k", 1, "k=1\n"},
        {"x=1\r\ny=2\r\n", "y", 3, "x=1\ny=3\n"},             // CR LF files are written with LF
    };
    TempFolder folder;
    for (const auto& c : cases) {
        writeFile("f.cfg", c.before);
        {
            // Read and write together, in a block, so the rewritten file is on disk before it is
            // compared.
            ConfigFile file("f.cfg", ConfigFile::ReadMode | ConfigFile::WriteMode);
            file.writeInt(c.key, c.value);
        }
        EXPECT_EQ(readFile("f.cfg"), c.after) << c.before;
    }
}

TEST(ConfigFileWrite, StringsKeepEveryOtherLine)
{
    TempFolder folder;
    writeFile("internet.txt", "first=1\nserver=old.example\nlast=3\n");
    {
        // WriteMode alone opens an existing file in place; an empty value keeps the key with
        // nothing after "=".
        ConfigFile file("internet.txt", ConfigFile::WriteMode);
        ASSERT_TRUE(file.isOpen());
        file.writeString("server", "");
    }
    EXPECT_EQ(readFile("internet.txt"), "first=1\nserver=\nlast=3\n");
}

TEST(ConfigFileWrite, KeysHoldingEqualsSignsReadBackWhole)
{
    TempFolder folder;
    // A file as earlier versions wrote it stays readable and keeps its lines.
    writeFile("highscore.cfg", "netherlands=61000\nTracks/lakeside.trk=45000\n");
    // Keys that share a start with a key holding "=", and one holding the
    // byte that stands for it in the file.
    const std::pair<const char*, int> records[] = {
        {"Tracks/a=b.trk", 1},
        {"Tracks/a", 2},
        {"Tracks/a=", 3},
        {"=", 4},
        {"Tracks/a\x1d"
         "3Db.trk",
         5},
        {"Tracks/a==b.trk", 6},
    };
    {
        // Writing into the older file must leave its two lines as they were and add the new keys.
        ConfigFile file("highscore.cfg", ConfigFile::ReadMode | ConfigFile::WriteMode);
        for (const auto& [key, value] : records)
            EXPECT_TRUE(file.writeInt(key, value)) << key;
        // A second write replaces the entry instead of adding one.
        EXPECT_TRUE(file.writeInt("Tracks/a=b.trk", 7));
    }
    ConfigFile file("highscore.cfg", ConfigFile::ReadMode);
    int value = 0;
    for (const auto& [key, expected] : records) {
        // Each key, including the one already holding that byte, reads back only its own value,
        // though several share a start up to an "=".
        EXPECT_TRUE(file.readValue(key, value, 0)) << key;
        EXPECT_EQ(value, key == std::string("Tracks/a=b.trk") ? 7 : expected) << key;
    }
    EXPECT_TRUE(file.readValue("netherlands", value, 0));
    EXPECT_EQ(value, 61000);
    EXPECT_TRUE(file.readValue("Tracks/lakeside.trk", value, 0));
    EXPECT_EQ(value, 45000);
    // The start of a stored key up to its "=" is no key of its own.
    EXPECT_FALSE(file.readValue("Tracks/a=b", value, 0));
    // rfind from position 0 equals 0 only when the file still starts with the two original lines.
    EXPECT_EQ(readFile("highscore.cfg").rfind("netherlands=61000\nTracks/lakeside.trk=45000\n", 0), 0u);
}

TEST(ConfigFileOpen, Modes) {
    struct Case {
        // createsFile is checked only when the file was absent beforehand.
        int mode;
        bool exists;
        bool opens;
        bool createsFile;
    };
    using F = ConfigFile;
    const Case cases[] = {
        {F::ReadMode, false, false, false},
        {F::ReadMode, true, true, false},
        {F::WriteMode, false, false, false},                   // in place: never creates
        {F::WriteMode, true, true, false},
        {F::WriteMode | F::CreateMode, false, true, true},
        {F::ReadMode | F::WriteMode | F::CreateMode, true, true, false},
        {F::AppendMode, false, false, false},
        {F::AppendMode | F::ReadMode, true, true, false},
        {F::AppendMode | F::ReadMode | F::WriteMode, false, true, true},
        {0, true, false, false},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        // Removed first, so each case starts from its own exists flag.
        std::filesystem::remove("m.cfg");
        if (c.exists) writeFile("m.cfg", "a=1\n");
        ConfigFile file("m.cfg", c.mode);
        EXPECT_EQ(file.isOpen(), c.opens) << c.mode;
        if (!c.exists) {
            EXPECT_EQ(std::filesystem::exists("m.cfg"), c.createsFile) << c.mode;
        }
    }
    // Creating empties an existing file.
    writeFile("m.cfg", "old\n");
    { ConfigFile file("m.cfg", F::WriteMode | F::CreateMode); }
    EXPECT_EQ(readFile("m.cfg"), "");
}

TEST(ConfigFileOpen, NotOpenReadsDefaultsAndWritesNothing) {
    TempFolder folder;
    ConfigFile file("missing.cfg", ConfigFile::ReadMode);
    int value = 0;
    EXPECT_FALSE(file.readInt("k", value, 12));
    EXPECT_EQ(value, 12);
    // A file that is not open reads 0 as a number.
    EXPECT_EQ(file.readNumber(), 0);
    file.writeInt("k", 1);
    file.writeNumber(1);
    file.writeText("x");
    file.rewind();
    // None of these calls created the file.
    EXPECT_FALSE(std::filesystem::exists("missing.cfg"));
}

TEST(ConfigFileSequential, NumbersInEveryBase) {
    TempFolder folder;
    writeFile("s.bin", "1\r\n0x1E\r\n010\n  -5\n456\n12abc\n");
    ConfigFile file("s.bin", ConfigFile::ReadMode);
    // "0x1E" reads as hex 30 and "010" as octal 8, blanks before "-5" are skipped, "12abc" gives
    // 12, and past the end each read gives 0.
    const int expected[] = {1, 30, 8, -5, 456, 12, 0, 0};
    for (int value : expected) EXPECT_EQ(file.readNumber(), value);
    file.rewind();
    EXPECT_EQ(file.readNumber(), 1);

    {
        ConfigFile out("w.bin", ConfigFile::WriteMode | ConfigFile::CreateMode);
        out.writeNumber(-7);
        out.writeNumber(4711);
    }
    // Each written number ends with a bare LF.
    EXPECT_EQ(readFile("w.bin"), "-7\n4711\n");
}

} // namespace
