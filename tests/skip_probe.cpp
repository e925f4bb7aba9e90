// Tests that only skip, for the check of the skip rule (skip_policy_test.sh);
// the suite never runs them itself.
#include <gtest/gtest.h>

TEST(SkipProbe, ForAToolNotInstalled)
{
    GTEST_SKIP() << "xdotool is not installed";
}

TEST(SkipProbe, ForWhatTheMachineLacks)
{
    GTEST_SKIP() << "machine lacks: network namespaces";
}
