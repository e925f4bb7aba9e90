/*
 * Program entry that passes its arguments to runVehicleTool and exits with its result.
 */
#include "tools/content/VehicleTool.h"

int main(int argc, char** argv)
{
    return runVehicleTool(argc, argv);
}
