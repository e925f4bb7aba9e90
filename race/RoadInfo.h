#pragma once

#include <cstdint>

// What a segment does to the road's centre line: curves drift it sideways,
// the ambient types mark stretches with their own background sound.
enum SegmentType {
    Straight = 0,
    EasyLeft = 1,
    Left = 2,
    HardLeft = 3,
    HairpinLeft = 4,
    EasyRight = 5,
    Right = 6,
    HardRight = 7,
    HairpinRight = 8,
    AmbientLoop = 9,
    AmbientLoopLeft = 10,
    AmbientOnce = 11,
};

enum Surface {
    Asphalt = 0,
    Gravel = 1,
    Water = 2,
};

// One piece of a lap; the same three numbers as in a track file.
struct Segment {
    int32_t type;
    int32_t surface;
    int32_t length; // distance units
};

// The road at one distance: the edges on the sideways axis, and the segment
// the distance lies in. A curve announcement fills only surface, type and length.
struct RoadInfo {
    int32_t left = 0;
    int32_t right = 0;
    int32_t surface = Asphalt;
    int32_t type = Straight;
    int32_t length = 0;

    // The middle of the road, where a crashed car is put back; computed in
    // 64 bits so that far-off edges cannot overflow.
    int centre() const { return static_cast<int>((static_cast<int64_t>(left) + right) / 2); }
};
