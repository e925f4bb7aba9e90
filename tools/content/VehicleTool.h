#pragma once

// drivane-vehicle: a vehicle file with its sounds and its spoken name from a
// readable description, checked as the game's car reads it and driven from
// a standstill; or a vehicle printed in the readable form (--describe).
int runVehicleTool(int argc, char** argv);
