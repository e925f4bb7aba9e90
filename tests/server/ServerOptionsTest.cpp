/*
 * Checks parseServerOptions, which turns the dedicated server's argument list into ServerOptions.
 * It covers the defaults for an empty list, every option set at once, and a table of refused
 * argument lists, each with the exact message written into error.
 */
#include <gtest/gtest.h>

#include "server/ServerOptions.h"

namespace {

TEST(ServerOptionsTest, DefaultsAndEveryOption)
{
    ServerOptions options;
    std::string error;
    ASSERT_TRUE(parseServerOptions({}, options, error)) << error;
    EXPECT_EQ(options.port, 25989);
    EXPECT_EQ(options.laps, 3);
    EXPECT_EQ(options.tracks.size(), 8u);
    EXPECT_EQ(options.tracks.front(), "belgium");
    EXPECT_FLOAT_EQ(options.lapLimitSeconds, 300.0f);

    ServerOptions chosen;
    // Zero for --start-any and for --lap-limit is accepted here; the table below refuses zero only
    // when --start-all is zero as well.
    ASSERT_TRUE(parseServerOptions({"--port", "26000", "--number", "4711", "--tracks", "spain,advCoast", "--laps", "5",
                                    "--start-all", "2.5", "--start-any", "0", "--lap-limit", "0", "--trace"},
                                   chosen, error))
        << error;
    EXPECT_EQ(chosen.port, 26000);
    EXPECT_EQ(chosen.serverNumber, 4711);
    EXPECT_EQ(chosen.tracks, (std::vector<std::string>{"spain", "advCoast"}));
    EXPECT_EQ(chosen.laps, 5);
    EXPECT_FLOAT_EQ(chosen.allOnGridSeconds, 2.5f);
    EXPECT_FLOAT_EQ(chosen.anyOnGridSeconds, 0.0f);
    EXPECT_FLOAT_EQ(chosen.lapLimitSeconds, 0.0f);
    EXPECT_TRUE(chosen.trace);
}

TEST(ServerOptionsTest, AnythingUnclearIsRefusedWithTheReason)
{
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--port", "0"}, "bad value '0' for --port"},
        {{"--port", "65536"}, "bad value '65536' for --port"},
        {{"--laps", "2x"}, "bad value '2x' for --laps"},
        {{"--laps", "0"}, "bad value '0' for --laps"},
        {{"--laps"}, "--laps needs a value"},
        {{"--tracks", "spain,../../etc/passwd"}, "unknown track '../../etc/passwd'"},
        {{"--tracks", ""}, "unknown track ''"},
        {{"--start-any", "-1"}, "bad value '-1' for --start-any"},
        {{"--lap-limit", "soon"}, "bad value 'soon' for --lap-limit"},
        {{"--start-all", "0", "--start-any", "0"}, "with --start-all 0 and --start-any 0 no race would ever start"},
        {{"--frobnicate", "1"}, "unknown option '--frobnicate'"},
        {{"spain"}, "unknown argument 'spain'"},
    };
    // Each case starts from fresh options and a fresh error, so no message is carried over from
    // the case before; messages must match in full, so rewording one in the parser means changing
    // this table.
    for (const auto& c : cases) {
        ServerOptions options;
        std::string error;
        EXPECT_FALSE(parseServerOptions(c.arguments, options, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
