#pragma once

#include <string>

class Track;
class SimulatedRace;

// drivane-track: a track file and its spoken name from a readable
// description, checked and driven as the game will race it; or a track
// printed in the readable form (--describe).
int runTrackTool(int argc, char** argv);

// The opponents' part of the report: each difficulty driving each vehicle
// the single race gives its opponents, over laps of the track. False when
// no opponent finishes.
bool reportOpponents(SimulatedRace& race, Track& track, int laps, std::string& report);
