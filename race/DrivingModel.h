#pragma once

#include "race/VehicleParameters.h"

// The arithmetic the player's car and the computer players share: the
// built-in vehicles, the speed model and the automatic engine pitch.

// One row of the built-in vehicle table: WAVE resource ids of the vehicle's
// sounds (0: none) and its driving parameters.
struct BuiltInVehicle {
    const char* name;
    int engineSound;
    int startSound;
    int hornSound;
    int throttleSound;
    bool wipers;
    VehicleParameters parameters;
};

constexpr int builtInVehicleCount = 6;
extern const BuiltInVehicle builtInVehicles[builtInVehicleCount];

// The row of the vehicle with exactly this name, or -1.
int builtInVehicleIndex(const char* name);

// A float cut toward zero to an int, held inside the int range (so that odd
// vehicle files cannot make the conversion undefined).
int truncateToInt(double value);

// The pedals as one value: the throttle, unless it is 0 or the brake is
// stronger, in which case the (negative) brake.
int controlValue(int throttle, int brake);

// Speed change of one frame. Acceleration is scaled by power/100 and is half
// as strong again at a standstill as at the top speed; a control value
// between -10 and 10 coasts, losing 1000 units per second each second.
int speedChange(int control, int power, int acceleration, int deceleration, int speed, int maxSpeed, float dt);

// The speed after one frame on a surface (a RoadInfo surface kind): the
// vehicle's acceleration and deceleration lose grip on gravel (2/3) and on
// water (3/5), and the speed is held between 0 and the top speed.
int nextSpeed(int speed, int control, int power, const VehicleParameters& vehicle, int surface, float dt);

// Sideways movement of one frame for a steering input of -100..100; the 5000
// lets a standing car steer, faster cars steer more by steeringFactor.
int steeringChange(int speed, int steeringFactor, int maxSpeed, int steering, int input, float dt);

// Engine pitch with automatic transmission: no gears are modelled; the
// speed range is cut into numberOfGears + 1 bands and the pitch imitates a
// shift at the start of every band from the third on.
int automaticEngineFrequency(int speed, const VehicleParameters& vehicle);

// Engine pitch with manual transmission in a gear (without the glide after
// a shift): in gear 1 it rises from idle to the top frequency over 2/3 of
// a gear's band, in higher gears with the speed against the gear's top.
int manualEngineFrequency(int speed, int gear, int maxSpeed, int numberOfGears, int idleFrequency, int topFrequency);

// Sideways place on the road: 0 at the left edge, 1 at the right edge.
float relativePosition(int x, int left, int right);

// Pan for a place on the road: 100 x (rel - 0.5) squared, with the sign of
// rel - 0.5; -25 at the left edge, +25 at the right edge.
int panForPosition(float rel);

// a + b, held inside the int range.
int addClamped(int a, int b);

// value x numerator / denominator in integers, truncating (the surface
// factors: gravel 2/3, water 3/5).
int scaleBy(int value, int numerator, int denominator);
