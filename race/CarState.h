#pragma once

// The life of a car, the player's and the computer players' alike. The
// numbers are sent to other players, so they keep their values (3 is unused).
enum CarState {
    Idle = 0,     // constructed, engine off
    Starting = 1, // start sound playing
    Running = 2,
    Crashed = 4,  // waiting to restart
    Stopped = 5,  // past the finish line, rolling to a stop
};
