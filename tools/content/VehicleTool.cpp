/*
 * Builds a vehicle from its readable description: it parses and checks the numbers, then checks
 * each sound file as the game would load it. It writes the vehicle file to a temporary name and
 * reads that file back to confirm the numbers survive. It then drives the car on a simulated
 * straight and records the spoken name. Sound files are copied next, and the vehicle file is moved
 * into place last, so any earlier failure removes the temporary file and no vehicle file is put in
 * place. describe goes the other way, printing a built-in vehicle or an existing vehicle file in
 * the readable form.
 */
#include "tools/content/VehicleTool.h"

#include <cstdio>
#include <filesystem>

#include "audio/SoundLoader.h"
#include "audio/WaveFile.h"
#include "base/ConfigFile.h"
#include "race/Car.h"
#include "race/DrivingModel.h"
#include "tools/content/ContentTool.h"
#include "tools/content/SimulatedRace.h"
#include "tools/content/SpokenName.h"
#include "tools/content/VehicleDescription.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* program = "drivane-vehicle";
// The vehicle file holds sound names of at most this many characters.
constexpr size_t soundNameLength = 128;

using V = VehicleDescription;

// The vehicle file's keys as the car reads them, in the readable form.
VehicleDescription readVehicleFile(const std::string& path)
{
    // Each key falls back to the VehicleDescription default, so a missing key reads as the value
    // the description would have given it.
    VehicleDescription vehicle;
    ConfigFile file(path.c_str(), ConfigFile::ReadMode);
    for (int n = 0; n < V::NumberCount; ++n) {
        const int fallback = vehicle.numbers[n];
        file.readInt(V::fileKey(V::Number(n)), vehicle.numbers[n], fallback);
    }
    for (int r = 0; r < V::RoleCount; ++r) {
        char value[soundNameLength + 1];
        // Only the throttle defaults to no sound; the other roles default to car1.
        file.readString(V::fileKey(V::Role(r)), value, int(soundNameLength), r == V::Throttle ? "" : "car1");
        const std::string text = value;
        V::SoundChoice& sound = vehicle.sounds[r];
        sound = {};
        // A built-in vehicle's name becomes builtIn, any other non-empty text becomes a file, and
        // empty text leaves the role at none.
        if (builtInVehicleIndex(value) >= 0) {
            sound.builtIn = text;
        } else if (!text.empty()) {
            sound.file = text;
        }
    }
    int wipers = 1;
    file.readInt("haswipers", wipers, 1);
    vehicle.wipers = wipers != 0;
    return vehicle;
}

int describe(const std::string& name)
{
    // A built-in vehicle's parameters are copied in the Number enum's order. Each sound role is
    // set to that vehicle's own name, and the throttle is cleared when the vehicle has no throttle
    // sound.
    const int row = builtInVehicleIndex(name.c_str());
    if (row >= 0) {
        const BuiltInVehicle& builtIn = builtInVehicles[row];
        VehicleDescription vehicle;
        const int numbers[V::NumberCount] = {
            builtIn.parameters.acceleration,  builtIn.parameters.deceleration, builtIn.parameters.maxSpeed,
            builtIn.parameters.idleFrequency, builtIn.parameters.topFrequency, builtIn.parameters.shiftFrequency,
            builtIn.parameters.numberOfGears, builtIn.parameters.steering,     builtIn.parameters.steeringFactor};
        std::copy(std::begin(numbers), std::end(numbers), vehicle.numbers);
        for (int r = 0; r < V::RoleCount; ++r) {
            vehicle.sounds[r] = {name, "", 0};
        }
        if (builtIn.throttleSound == 0) {
            vehicle.sounds[V::Throttle] = {};
        }
        vehicle.wipers = builtIn.wipers;
        std::fputs(describeVehicle(name, vehicle).c_str(), stdout);
        return exitMade;
    }
    std::error_code error;
    // Anything that is not a built-in name must be an existing file, which is read with the same
    // defaults as the car uses.
    if (!fs::is_regular_file(name, error)) {
        std::fprintf(stderr, "%s: %s is neither a built-in vehicle nor a vehicle file\n", program, name.c_str());
        return exitProblem;
    }
    std::fputs(describeVehicle(baseName(name), readVehicleFile(name)).c_str(), stdout);
    return exitMade;
}

// A sound file as the game loads it; its format for the report.
bool checkSound(const std::string& path, std::string& format, std::string& reason)
{
    std::error_code error;
    // Checks run in this order: the file exists, its WAVE header and format can be read, its data
    // is not shorter than the header says, and the game's loader accepts it. Each failure gives
    // its own reason.
    if (!fs::is_regular_file(path, error)) {
        reason = "there is no file " + path;
        return false;
    }
    WaveFile wave;
    if (wave.open(path.c_str(), nullptr, WaveFile::readMode) != 0 || wave.getFormat() == nullptr) {
        reason = path + " is no WAVE file the game can read";
        return false;
    }
    // A file can have a readable header but be truncated, so the data actually present is compared
    // with the size the header declares.
    if (wave.getDataPresent() < wave.getDataSize()) {
        reason = path + " holds less sound than its header says: it is cut short";
        return false;
    }
    const auto data = SoundLoader::loadWave(path.c_str());
    if (!data) {
        reason = path + " cannot be played: the game plays PCM, mono or stereo, 8 or 16 bits, 100..200000 Hz";
        return false;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s %u-bit %u Hz, %.2f s", data->format.channels == 1 ? "mono" : "stereo",
                  unsigned(data->format.bitsPerSample), unsigned(data->format.samplesPerSecond),
                  double(data->seconds()));
    format = text;
    return true;
}

// The real car, driven from a standstill at full throttle on a straight
// with automatic transmission.
std::string drive(SimulatedRace& race, const std::string& vehiclePath)
{
    // The race must be marked started and the car set to Running before run() will move it. The
    // road spans -15000..15000 to give the car room on the straight.
    race.started = true;
    Car car(race, vehiclePath.c_str(), nullptr);
    car.initialize(0, 0);
    car.state = Running;
    RoadInfo road;
    road.left = -15000;
    road.right = 15000;
    CarControls controls;
    controls.throttle = 100;
    float elapsed = 0.0f;
    float half = -1.0f;
    float most = -1.0f;
    float top = -1.0f;
    // The loop advances the race clock by one frame per step together with the elapsed time. It
    // stops at the first frame at full speed, or after 120 simulated seconds.
    while (elapsed < 120.0f && top < 0.0f) {
        race.clockSeconds += SimulatedRace::frameSeconds;
        elapsed += SimulatedRace::frameSeconds;
        car.run(SimulatedRace::frameSeconds, controls);
        car.evaluate(road);
        if (half < 0.0f && car.speed * 2 >= car.parameters.maxSpeed) {
            half = elapsed;
        }
        // Compared in 64 bits so that maxSpeed * 9 cannot overflow. With a top speed of 15000,
        // half is marked at 7500 and 90% at 13500. Because top speed implies both thresholds, they
        // are always set once top is set.
        if (most < 0.0f && int64_t(car.speed) * 10 >= int64_t(car.parameters.maxSpeed) * 9) {
            most = elapsed;
        }
        if (car.speed >= car.parameters.maxSpeed) {
            top = elapsed;
        }
    }
    car.finalize();
    char text[200];
    std::snprintf(text, sizeof text,
                  "from a standstill at full throttle: half the top speed in %.1f s, 90%% in %.1f s, "
                  "the top speed in %.1f s\n",
                  double(half), double(most), double(top));
    // When the top speed is never reached, the half and 90% times are dropped along with it.
    return top < 0.0f ? "from a standstill at full throttle the top speed is not reached within 2 minutes\n" : text;
}

} // namespace

int runVehicleTool(int argc, char** argv)
{
    ContentArguments arguments;
    std::string text;
    // A non-negative code means the request was fully handled (by describe or by an error), so it
    // is returned as is. Otherwise text holds the description to build.
    if (const int exitCode = readContentRequest(argc, argv, program, "Vehicles", describe, arguments, text);
        exitCode >= 0) {
        return exitCode;
    }
    VehicleDescription vehicle;
    DescriptionProblem problem;
    if (!parseVehicleDescription(text, vehicle, problem) || !checkVehicleNumbers(vehicle, problem)) {
        reportProblem(arguments.description, problem);
        return exitProblem;
    }
    std::string base;
    if (!usableBaseName(arguments.description, ".vhc", false, base)) {
        return exitProblem;
    }
    // Sound files are found beside the description and copied into the
    // output folder under the vehicle's name.
    const fs::path beside = fs::path(arguments.description).parent_path();
    std::string copies[V::RoleCount];
    std::string report;
    for (int r = 0; r < V::RoleCount; ++r) {
        const V::SoundChoice& sound = vehicle.sounds[r];
        std::string line = std::string(V::words(V::Role(r))) + ": ";
        if (sound.file.empty()) {
            line += sound.builtIn.empty() ? "none" : "the built-in " + sound.builtIn + "'s";
        } else {
            std::string format;
            std::string reason;
            const fs::path source = fs::path(sound.file).is_absolute() ? fs::path(sound.file) : beside / sound.file;
            if (!checkSound(source.string(), format, reason)) {
                reportProblem(arguments.description, {sound.line, reason});
                return exitProblem;
            }
            const std::string role = V::words(V::Role(r));
            // The copy is named after the output base and the first word of the role. A base of
            // roadster gives roadster_engine.wav and roadster_throttle.wav, which must fit in the
            // vehicle file's 128-character sound names.
            copies[r] = base + "_" + role.substr(0, role.find(' ')) + ".wav";
            if (copies[r].size() > soundNameLength) {
                reportProblem(arguments.description,
                              {sound.line, "the vehicle's name is too long for its sound "
                                           "file names (the game reads " +
                                               std::to_string(soundNameLength) + " characters)"});
                return exitProblem;
            }
            line += copies[r] + " (" + format + ")";
        }
        report += line + "\n";
    }
    // Warnings are printed only once every sound has passed its checks, and they do not stop the
    // build.
    reportProblems(arguments.description, vehicle.warnings);

    std::error_code error;
    fs::create_directories(arguments.out, error);
    const fs::path out(arguments.out);
    const std::string vehiclePath = (out / (base + ".vhc")).string();
    const std::string wavePath = (out / (base + ".wav")).string();
    const std::string temporary = temporaryName(vehiclePath);
    // A failure to create the output folder is reported together with a failure to write the
    // temporary file.
    if (error || !writeTemporary(temporary, vehicleFileText(vehicle, copies))) {
        std::fprintf(stderr, "%s: cannot write in %s\n", program, arguments.out.c_str());
        return exitProblem;
    }
    // The car reads the file back; what it drives with must be what was described.
    SimulatedRace race(false);
    // Only the numbers are compared; sound names and wipers are not read back for this check.
    const VehicleDescription read = readVehicleFile(temporary);
    if (!std::equal(std::begin(read.numbers), std::end(read.numbers), std::begin(vehicle.numbers))) {
        std::fprintf(stderr, "%s: the game does not read %s as described\n", program, vehiclePath.c_str());
        fs::remove(temporary, error);
        return exitProblem;
    }
    char bands[200];
    const int* n = vehicle.numbers;
    // Gears is at least 1 after checkVehicleNumbers, so the division is defined. For example,
    // 15000 units/s in 5 gears spans 3000 units/s per gear.
    std::snprintf(bands, sizeof bands,
                  "top speed %d units/s in %d gears: a gear spans %d units/s (manual), the "
                  "engine pitch runs %d..%d Hz, shifting to %d Hz\n",
                  n[V::TopSpeed], n[V::Gears], n[V::TopSpeed] / n[V::Gears], n[V::IdleFrequency], n[V::TopFrequency],
                  n[V::ShiftFrequency]);
    report = vehiclePath + "\n" + bands + report + drive(race, temporary);

    // When the description gives no name, the output file's base name is spoken instead.
    const std::string spoken = vehicle.name.empty() ? base : vehicle.name;
    std::string reason;
    if (!makeSpokenName(spoken, arguments.language, wavePath, reason)) {
        std::fprintf(stderr, "%s: the spoken name could not be made (%s); the game lists a vehicle only with it\n",
                     program, reason.c_str());
        fs::remove(temporary, error);
        return exitProblem;
    }
    // Only roles given by a file have a copy name. Sources are resolved against the description's
    // folder as in the check above, and existing copies are overwritten.
    for (int r = 0; r < V::RoleCount; ++r) {
        const V::SoundChoice& sound = vehicle.sounds[r];
        if (copies[r].empty()) {
            continue;
        }
        const fs::path source = fs::path(sound.file).is_absolute() ? fs::path(sound.file) : beside / sound.file;
        fs::copy_file(source, out / copies[r], fs::copy_options::overwrite_existing, error);
        if (error) {
            std::fprintf(stderr, "%s: cannot copy %s: %s\n", program, source.c_str(), error.message().c_str());
            fs::remove(temporary, error);
            return exitProblem;
        }
    }
    // The vehicle file appears under its real name only after its sounds and spoken name exist.
    if (!moveIntoPlace(temporary, vehiclePath)) {
        return exitProblem;
    }
    // out is treated as the Vehicles folder when its last component is Vehicles, including when it
    // is written with a trailing separator (empty filename, parent named Vehicles).
    if (out.filename() != "Vehicles" && !(out.filename().empty() && out.parent_path().filename() == "Vehicles")) {
        report += "note: the game finds vehicles and their sounds in its Vehicles folder\n";
    }
    report += "spoken name: \"" + spoken + "\" in " + wavePath + "\n";
    std::fputs(report.c_str(), stdout);
    return exitMade;
}
