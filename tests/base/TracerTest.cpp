/*
 * Checks a trace channel that writes to a configuration file or to standard output. The fixture
 * gives each test a temporary folder, a file opened for reading, writing and creating, and a
 * channel named "race". The tests cover these cases: lines are dropped while the channel is
 * disabled, and each line gets a prefix and a newline. Over-long lines are cut. An unopened or
 * null output sends lines to standard output.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "base/ConfigFile.h"
#include "base/Tracer.h"

namespace {

// A channel of its own, so that the program's three channels stay untouched.
class TracerTest : public ::testing::Test {
protected:
    TempFolder folder;
    ConfigFile file{"tracing.txt", ConfigFile::ReadMode | ConfigFile::WriteMode | ConfigFile::CreateMode};
    // Members are constructed in declaration order, so this channel exists only after the folder
    // and the file do.
    Tracer channel{"race"};
};

TEST_F(TracerTest, WritesPrefixedLinesAndNothingWhileDisabled) {
    channel.setOutput(&file);
    channel.trace("dropped %d", 1);
    channel.setEnabled(true);
    channel.trace("(+) %s", "SoundManager");
    // Only the format string's %% becomes one %, and the % signs inside the argument come out as
    // they are.
    channel.trace("value 100%% of %s", "track%dname%s");
    EXPECT_EQ(readFile("tracing.txt"), "[race] (+) SoundManager\n[race] value 100% of track%dname%s\n");
}

TEST_F(TracerTest, CutsLongLinesAt510Characters) {
    channel.setOutput(&file);
    channel.setEnabled(true);
    const std::string prefix = "[race] ";
    // Subtracting the 7-character prefix from 510 leaves 503 x's, so this line is exactly 510
    // characters; the second line is 8 longer and must come out the same.
    const std::string exact(510 - prefix.size(), 'x');
    channel.trace("%s", exact.c_str());
    channel.trace("%s", (exact + "overflow").c_str());
    const std::string line = prefix + exact + "\n";
    EXPECT_EQ(readFile("tracing.txt"), line + line);
}

TEST_F(TracerTest, FallsBackToStandardOutput) {
    // The folder does not exist, so this file never opens and tracing falls back to standard
    // output.
    ConfigFile unopened("no/such/folder/tracing.txt", ConfigFile::ReadMode | ConfigFile::WriteMode | ConfigFile::CreateMode);
    channel.setOutput(&unopened);
    channel.setEnabled(true);
    testing::internal::CaptureStdout();
    channel.trace("Car::crash");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[race] Car::crash\n");

    channel.setOutput(nullptr);
    testing::internal::CaptureStdout();
    channel.trace("(!) Car::start : %s", "no engine");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[race] (!) Car::start : no engine\n");
}

} // namespace
