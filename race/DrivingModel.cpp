/*
 * Holds the built-in vehicle table and the integer speed, steering and engine-pitch arithmetic
 * that ComputerPlayer calls. Sums and products are widened to 64 bits or to floating point and
 * brought back through addClamped or truncateToInt.
 */
#include "race/DrivingModel.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "race/RoadInfo.h"

// Each row gives the name, the engine, start, horn and throttle resource ids, the wipers flag, and
// the driving parameters in VehicleParameters field order.
const BuiltInVehicle builtInVehicles[builtInVehicleCount] = {
    {"car1", 144, 141, 167, 176, true, {13, 40, 17000, 22050, 55000, 26000, 5, 160, 60}},
    {"car2", 145, 142, 167, 174, true, {15, 35, 18000, 22050, 60000, 35000, 5, 150, 55}},
    {"car3", 162, 141, 168, 0, true, {9, 35, 15100, 6000, 25000, 19000, 4, 150, 72}},
    {"car4", 163, 142, 169, 0, true, {9, 90, 26000, 14050, 80000, 65000, 6, 220, 95}},
    {"cycle1", 137, 139, 166, 0, false, {18, 45, 20000, 22050, 60000, 35000, 5, 140, 50}},
    {"cycle2", 138, 140, 166, 0, false, {20, 40, 22000, 22050, 60000, 35000, 5, 130, 50}},
};

int builtInVehicleIndex(const char* name)
{
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < builtInVehicleCount; ++i) {
        if (std::strcmp(builtInVehicles[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

int truncateToInt(double value)
{
    // NaN is caught first, because it fails every comparison below and its cast would be
    // undefined; infinities fall into the clamps.
    if (!(value == value)) {
        return 0; // not a number
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

int controlValue(int throttle, int brake)
{
    // Throttle 60 with brake -80 gives -80; throttle 60 with brake -40 gives 60; with no throttle
    // the result is the brake, 0 when both are released.
    if (throttle == 0 || -brake > throttle) {
        return brake;
    }
    return throttle;
}

int speedChange(int control, int power, int acceleration, int deceleration, int speed, int maxSpeed, float dt)
{
    int change;
    // Full throttle with power 100 and acceleration 10 over dt 0.02 gives 2 units. Brake -100 with
    // deceleration 40 gives -80, and coasting gives -20.
    if (control > 10) {
        change = truncateToInt(static_cast<double>(control) * power * acceleration * dt * 0.01);
    } else if (control < -10) {
        change = truncateToInt(static_cast<double>(control) * deceleration * dt);
    } else {
        change = truncateToInt(-1000.0 * dt);
    }
    if (change > 0) {
        // Only gains are scaled, after truncation: by 1.5 at a standstill, falling linearly to 1.0
        // at the top speed, so the 2 above becomes 3 from rest.
        const double scale = 2.0 - (static_cast<double>(speed) + maxSpeed) / (2.0 * maxSpeed);
        change = truncateToInt(change * scale);
    }
    return change;
}

int steeringChange(int speed, int steeringFactor, int maxSpeed, int steering, int input, float dt)
{
    const int64_t reach = static_cast<int64_t>(speed) * steeringFactor / 100 + 5000;
    return truncateToInt(static_cast<double>(reach) / maxSpeed * steering * input * dt);
}

int automaticEngineFrequency(int speed, const VehicleParameters& vehicle)
{
    const int idleFrequency = vehicle.idleFrequency;
    const int topFrequency = vehicle.topFrequency;
    const int shiftFrequency = vehicle.shiftFrequency;
    // Top speed 12000 with 5 gears gives a band of 2000; the sum gears + 1 is formed in 64 bits.
    const int band = static_cast<int>(vehicle.maxSpeed / (static_cast<int64_t>(vehicle.numberOfGears) + 1));
    if (band <= 0) {
        return idleFrequency;
    }
    const int n = speed / band;
    // Frequency spans in 64 bits: a vehicle file may give any two values.
    const float idleToTop = static_cast<float>(static_cast<int64_t>(topFrequency) - idleFrequency);
    const float shiftToTop = static_cast<float>(static_cast<int64_t>(topFrequency) - shiftFrequency);
    // Below two bands the pitch climbs from idle to the top frequency: speed 3000 gives idle plus
    // 3/4 of the span.
    if (n < 2) {
        return addClamped(idleFrequency,
                          truncateToInt(static_cast<float>(speed) / static_cast<float>(2 * band) * idleToTop));
    }
    const float r = static_cast<float>(speed - n * band) / static_cast<float>(band);
    // From 4000 on, each band starts at the top frequency and drops to the shift frequency within
    // its first 7%; at 4100 it is 2/7 of the way back up. It then climbs with r, so 5000 gives the
    // shift frequency plus half of shift-to-top.
    if (r < 0.07f) {
        // The first 7% of a band: the pitch falls quickly from the top
        // frequency to the shift frequency (1 / 0.07 = 14.285714).
        return truncateToInt(static_cast<float>(shiftFrequency) + shiftToTop * (0.07f - r) * 14.285714f);
    }
    return truncateToInt(static_cast<float>(shiftFrequency) + shiftToTop * r);
}

float relativePosition(int x, int left, int right)
{
    // x 150 between edges 100 and 200 gives 0.5; a value outside 0..1 means the car is off the
    // road.
    return (static_cast<float>(x) - static_cast<float>(left)) / (static_cast<float>(right) - static_cast<float>(left));
}

int panForPosition(float rel)
{
    const float p = rel - 0.5f;
    // rel 0.25 gives -6, the centre gives 0, and 1.5 (off the road to the right) gives 100.
    const int pan = truncateToInt(100.0f * p * p);
    return p < 0.0f ? -pan : pan;
}

int addClamped(int a, int b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > INT_MAX) {
        return INT_MAX;
    }
    if (sum < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(sum);
}

int scaleBy(int value, int numerator, int denominator)
{
    return static_cast<int>(static_cast<int64_t>(value) * numerator / denominator);
}

int nextSpeed(int speed, int control, int power, const VehicleParameters& vehicle, int surface, float dt)
{
    int a = vehicle.acceleration;
    int b = vehicle.deceleration;
    // Acceleration 9 becomes 6 on gravel and 5 on water, after truncation.
    if (surface == Gravel) {
        a = scaleBy(a, 2, 3);
        b = scaleBy(b, 2, 3);
    } else if (surface == Water) {
        a = scaleBy(a, 3, 5);
        b = scaleBy(b, 3, 5);
    }
    const int next = addClamped(speed, speedChange(control, power, a, b, speed, vehicle.maxSpeed, dt));
    if (next > vehicle.maxSpeed) {
        return vehicle.maxSpeed;
    }
    return next < 0 ? 0 : next;
}

int manualEngineFrequency(int speed, int gear, int maxSpeed, int numberOfGears, int idleFrequency, int topFrequency)
{
    const int band = maxSpeed / numberOfGears;
    const int64_t top = topFrequency;
    int64_t f;
    if (gear <= 1) {
        // Gear 1 with a band of 2000 reaches the top frequency at 1333 and keeps climbing to 2 x
        // top - idle at 2666, where it stays.
        if (speed < truncateToInt(band * 1.3333334f)) {
            f = static_cast<int64_t>(idleFrequency) +
                truncateToInt(speed * 3.0 / (2.0 * band) * (static_cast<double>(topFrequency) - idleFrequency));
        } else {
            f = 2 * top - idleFrequency;
        }
    } else {
        // Higher gears reach the top frequency at gear - 1/3 bands (gear 2 at 3333 for a band of
        // 2000), held between half the idle frequency and twice the top.
        f = truncateToInt(speed / ((gear - 1 + 0.6666667f) * band) * static_cast<float>(topFrequency));
        if (f > 2 * top) {
            f = 2 * top;
        }
        if (f < idleFrequency / 2) {
            f = idleFrequency / 2;
        }
    }
    return truncateToInt(static_cast<double>(f));
}
