#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "race/RoadInfo.h"
#include "tools/content/Description.h"

// A track in its readable form, one segment a line:
//
//   name: Lakeside sprint
//   straight 40
//   easy left 30 gravel
//   hairpin right 20
//   ambience once 6
//   wet
//
// Lengths are in thousands of distance units (up to three decimals); the
// kinds are the co-pilot's words (easy left, left, hard left, hairpin left,
// the same to the right, straight) and the ambience stretches (ambience,
// ambience left, ambience once); the surface is asphalt unless gravel or
// water follows. "wet" makes it rain for the whole race.
struct TrackDescription {
    std::string name; // the text of the spoken name; empty without a name: line
    std::vector<Segment> segments;
    std::vector<int> segmentLines; // the description's line of each segment
    int32_t wetWeather = 0;
    std::vector<DescriptionProblem> warnings;
};

bool parseTrackDescription(const std::string& text, TrackDescription& track, DescriptionProblem& problem);

// The readable form of a track, which parseTrackDescription reads back to
// the same numbers.
std::string describeTrack(const std::string& name, const Segment* segments, uint32_t count, int32_t wetWeather);

// The contents of the track file the game reads.
std::string trackFileText(const TrackDescription& track);

// The readable word for a segment type, as the description writes it.
const char* segmentKindWords(int32_t type);
const char* surfaceWord(int32_t surface);
