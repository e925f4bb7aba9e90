#pragma once

#include <cstdint>
#include <memory>

#include "race/RoadInfo.h"

class RaceContext;
class Sound;

// A closed lap of segments on one distance axis. Curves are sideways drift of
// the road's centre line; the track answers where the road edges are at a
// distance, plays the ambience of special segments and decides when the
// co-pilot names the next segment.
class Track {
public:
    // name: one of the built-in tracks, or the path of a track file.
    Track(const char* trackName, RaceContext& context);
    virtual ~Track();

    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    // Computes the lap values and starts the weather. Returns -1 (and traces
    // why) when the track cannot be raced; see valid().
    int initialize();
    void finalize();

    // The road at a distance counted over every lap driven; records the
    // position for run() and nextAnnouncement().
    RoadInfo roadAt(uint32_t distance);
    // The same road without recording anything: for lookups that must not
    // move the position the announcements are measured from.
    RoadInfo peekRoadAt(uint32_t distance) const;
    void run(float dt);
    // True when the co-pilot should name a segment now; fills surface, type
    // and length of the announcement.
    bool nextAnnouncement(uint32_t distance, int speed, RoadInfo& announcement);
    // Index of the segment holding the distance within its lap, or all bits
    // set when there is none.
    uint32_t segmentAt(uint32_t distance) const;

    // False for a track file that has no segments, a segment that is not
    // longer than 0, or a lap longer than 32 bits hold. Such a track must not
    // be raced: the lap length divides every distance.
    bool valid() const { return usable; }

    // A track file with more segments than this is refused as damaged.
    static constexpr uint32_t maxSegments = 65536;

    // The tracks built into the game, by index 0..builtInCount() - 1.
    static int builtInCount();
    static const char* builtInName(int index);

    RaceContext* context;
    bool fromFile = false;
    uint32_t segmentCount = 0;
    int32_t lapLength = 0;
    int32_t lapDrift = 0;
    const Segment* segments = nullptr;
    uint32_t positionInSegment = 0;
    uint32_t currentSegment = 0;
    uint32_t previousPositionInSegment = 0;
    int32_t halfWidth = 15000;
    uint32_t lastAnnounced = 0;
    std::unique_ptr<Sound> ambienceA;   // looped in AmbientLoop segments
    std::unique_ptr<Sound> ambienceB;   // looped, to the left, in AmbientLoopLeft segments
    std::unique_ptr<Sound> weatherLoop; // rain on a wet track
    std::unique_ptr<Sound> ambienceC;   // once on entering an AmbientOnce segment
    int32_t wetWeather = 0;
    char name[64] = "";

    // Sideways drift of the centre line over the first `covered` units of a
    // segment of the type (negative to the left); the full drift of the
    // segment when covered is its length.
    static int64_t driftOver(int32_t type, uint32_t covered);

private:
    RoadInfo lookUp(uint32_t distance, uint32_t& segment, uint32_t& position) const;
    bool readFile(const char* path);
    bool checkSegments(const char* what);

    std::unique_ptr<Segment[]> ownedSegments;
    bool usable = false;
};
