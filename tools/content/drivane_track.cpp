/*
 * Program entry that passes its arguments to runTrackTool and exits with its result.
 */
#include "tools/content/TrackTool.h"

int main(int argc, char** argv)
{
    return runTrackTool(argc, argv);
}
