/*
 * Builds a vehicle's driving figures from a configuration file, taking each missing key from a
 * default-constructed VehicleParameters. It then checks that the top speed leaves every gear a
 * band at least one unit wide, and when it does not, restores the default speed and gear count
 * together.
 */
#include "race/VehicleParameters.h"

#include <cstdint>

#include "base/ConfigFile.h"
#include "base/Tracer.h"

VehicleParameters readVehicleParameters(ConfigFile& file)
{
    VehicleParameters vehicle;
    // Kept apart from vehicle so the fallbacks stay the struct's defaults while vehicle is being
    // filled in.
    const VehicleParameters defaults;
    file.readInt("acceleration", vehicle.acceleration, defaults.acceleration);
    file.readInt("deceleration", vehicle.deceleration, defaults.deceleration);
    file.readInt("topspeed", vehicle.maxSpeed, defaults.maxSpeed);
    file.readInt("idlefreq", vehicle.idleFrequency, defaults.idleFrequency);
    file.readInt("topfreq", vehicle.topFrequency, defaults.topFrequency);
    file.readInt("shiftfreq", vehicle.shiftFrequency, defaults.shiftFrequency);
    file.readInt("numberofgears", vehicle.numberOfGears, defaults.numberOfGears);
    file.readInt("steering", vehicle.steering, defaults.steering);
    file.readInt("steeringfactor", vehicle.steeringFactor, defaults.steeringFactor);
    // Every speed band must be at least one unit wide: the bands divide the
    // speed in the engine pitch and the gear power.
    if (vehicle.numberOfGears < 1 || vehicle.maxSpeed < static_cast<int64_t>(vehicle.numberOfGears) + 1) {
        // The sum is widened to 64 bits so a gear count near the int limit cannot overflow. For
        // example, topspeed 3 with 5 gears fails (3 < 6) and becomes 15000 with 5.
        raceTracer.trace("(!) Car::Car : topspeed %d with %d gears cannot be driven, using 15000 and 5",
                         vehicle.maxSpeed, vehicle.numberOfGears);
        vehicle.maxSpeed = defaults.maxSpeed;
        vehicle.numberOfGears = defaults.numberOfGears;
    }
    return vehicle;
}
