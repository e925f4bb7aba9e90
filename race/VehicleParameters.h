#pragma once

class ConfigFile;

// The driving figures of one vehicle, shared by the player's car, the
// computer players and the other racers of a network race. The defaults are
// those of a vehicle file that names none of them.
struct VehicleParameters {
    int acceleration = 10;     // speed gained per second at full throttle, in hundreds of units
    int deceleration = 40;     // speed lost per second at full brake, in hundreds of units
    int maxSpeed = 15000;      // distance units per second
    int idleFrequency = 11000; // engine pitch in Hz
    int topFrequency = 50000;
    int shiftFrequency = 40000;
    int numberOfGears = 5;
    int steering = 100;
    int steeringFactor = 40;
};

// The figures of a vehicle file (keys acceleration, deceleration, topspeed,
// idlefreq, topfreq, shiftfreq, numberofgears, steering, steeringfactor);
// a missing key keeps its default. A top speed too low for its gears (every
// gear's speed band must be at least one unit wide) is traced and replaced
// by 15000 with 5 gears.
VehicleParameters readVehicleParameters(ConfigFile& file);
