#pragma once

#include <string>
#include <vector>

#include "tools/content/Description.h"

// A vehicle in its readable form, one setting a line, with its unit where it
// has one (the vehicle file's own key names are understood too):
//
//   name: Roadster
//   acceleration 14
//   top speed 19000 units/s
//   idle frequency 22050 Hz
//   gears 6
//   engine sound roadster_engine.wav
//   throttle sound car1
//   wipers yes
//
// A sound is a WAVE file (beside the description) or the sound of a
// built-in vehicle (car1, car2, car3, car4, cycle1, cycle2); the throttle
// sound may be none. What is not given takes the vehicle file's default.
struct VehicleDescription {
    // The numbers in the order of the vehicle file's keys.
    enum Number {
        Acceleration,
        Deceleration,
        TopSpeed,
        IdleFrequency,
        TopFrequency,
        ShiftFrequency,
        Gears,
        Steering,
        SteeringFactor,
        NumberCount,
    };
    enum Role {
        Engine,
        Throttle,
        Start,
        Horn,
        RoleCount
    };

    struct SoundChoice {
        std::string builtIn; // a built-in vehicle's name, or empty
        std::string file;    // a WAVE file as written, or empty
        int line = 0;
    };

    std::string name;
    int numbers[NumberCount] = {10, 40, 15000, 11000, 50000, 40000, 5, 100, 40};
    int numberLines[NumberCount] = {};
    SoundChoice sounds[RoleCount] = {{"car1", "", 0}, {"", "", 0}, {"car1", "", 0}, {"car1", "", 0}};
    bool wipers = true;
    std::vector<DescriptionProblem> warnings;

    static const char* fileKey(Number number);
    static const char* words(Number number);
    static const char* unit(Number number); // empty when the number has none
    static const char* fileKey(Role role);
    static const char* words(Role role);
};

bool parseVehicleDescription(const std::string& text, VehicleDescription& vehicle, DescriptionProblem& problem);

// The checks Car makes of the numbers when it reads a vehicle file, and
// those that keep a vehicle drivable; the first problem found.
bool checkVehicleNumbers(VehicleDescription& vehicle, DescriptionProblem& problem);

// The vehicle file; soundFiles[role] is the name of the WAVE file in the
// vehicle folder for each role given by a file.
std::string vehicleFileText(const VehicleDescription& vehicle,
                            const std::string (&soundFiles)[VehicleDescription::RoleCount]);

// The readable form of a vehicle file's keys.
std::string describeVehicle(const std::string& name, const VehicleDescription& vehicle);
