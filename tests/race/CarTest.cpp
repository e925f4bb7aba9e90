#include <gtest/gtest.h>

#include <climits>

#include "RaceFixture.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "input/RaceInput.h"
#include "race/Car.h"
#include "race/DrivingModel.h"
#include "race/Track.h"

namespace {

class CarTest : public RaceFixture {
protected:
    // Puts the car on the road, running, as after its engine started.
    void running(Car& car, int speed)
    {
        car.initialize(0, 10000);
        car.state = Running;
        car.speed = speed;
    }

    // Runs n frames of 10 ms with the same controls, the road under the car
    // evaluated after each as the level does.
    void drive(Car& car, Track& track, const CarControls& controls, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            tick(0.01f);
            car.run(0.01f, controls);
            car.evaluate(track.roadAt(static_cast<uint32_t>(car.distance)));
        }
    }
};

TEST_F(CarTest, AutomaticEngineFrequencyOfCar1)
{
    Car car(game, "car1", nullptr);
    // car1 cuts its 17000 into six bands of 2833.
    const struct {
        int speed;
        int frequency;
    } cases[] = {
        {0, 22050},    // idle
        {1000, 27865}, // rising through the first two bands
        {5700, 50027}, // just after the shift into the third band
        {5866, 28047}, // past the 7% drop
        {8400, 53986}, // near the end of the band
    };
    for (const auto& c : cases) {
        car.speed = c.speed;
        EXPECT_EQ(car.automaticFrequency(), c.frequency) << "speed " << c.speed;
    }
}

// The speed step the player's car and the computer players share: gravel
// keeps 2/3 of the grip, water 3/5, for speeding up and for braking alike,
// and the speed stays between 0 and the top speed.
TEST(DrivingModelTest, SurfacesTakeGripAndTheSpeedStaysInRange)
{
    VehicleParameters vehicle = builtInVehicles[0].parameters;
    vehicle.acceleration = 15; // divisible by 3 and 5: no rounding in the factors
    vehicle.deceleration = 45;
    const int from = 10000;
    for (int control : {100, -100}) {
        auto change = [&](int surface) { return nextSpeed(from, control, 100, vehicle, surface, 0.1f) - from; };
        const int asphalt = change(Asphalt);
        ASSERT_NE(asphalt, 0) << control;
        EXPECT_NEAR(change(Gravel), asphalt * 2 / 3, 1) << control;
        EXPECT_NEAR(change(Water), asphalt * 3 / 5, 1) << control;
    }
    EXPECT_EQ(nextSpeed(vehicle.maxSpeed, 100, 100, vehicle, Asphalt, 1.0f), vehicle.maxSpeed);
    EXPECT_EQ(nextSpeed(100, -100, 100, vehicle, Water, 1.0f), 0);
}

TEST_F(CarTest, ManualTransmissionInTheWrongGear)
{
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    Car car(game, "car1", &track);
    car.manualTransmission = true;
    running(car, 1000);
    car.gear = 5;
    EXPECT_EQ(car.gearPower(), 5);
    EXPECT_EQ(car.manualFrequency(), 11025); // idleFrequency / 2
    car.gear = 1;
    EXPECT_GT(car.gearPower(), 100);

    // A second at full throttle: first gear pulls away, fifth barely moves.
    CarControls throttle;
    throttle.throttle = 100;
    car.gear = 5;
    drive(car, track, throttle, 100);
    EXPECT_LT(car.speed, 1100);
    car.speed = 1000;
    car.gear = 1;
    drive(car, track, throttle, 100);
    EXPECT_GT(car.speed, 2500);
}

TEST_F(CarTest, OneShiftPerPress)
{
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    Car car(game, "car1", &track);
    car.manualTransmission = true;
    running(car, 0);
    CarControls up;
    up.gearUp = true;
    drive(car, track, up, 30);
    EXPECT_EQ(car.gear, 2) << "a held button shifts once";
    EXPECT_EQ(car.shiftDirection, 0) << "the glide ends 0.2 s after the shift";
    CarControls upAndDown = up;
    upAndDown.gearDown = true;
    drive(car, track, upAndDown, 5);
    EXPECT_EQ(car.gear, 2) << "both buttons down is no release";
    drive(car, track, CarControls{}, 1);
    drive(car, track, up, 5);
    EXPECT_EQ(car.gear, 3);
    EXPECT_EQ(car.shiftDirection, 1);
    drive(car, track, CarControls{}, 1);
    CarControls down;
    down.gearDown = true;
    drive(car, track, down, 5);
    EXPECT_EQ(car.gear, 2);
    EXPECT_EQ(car.shiftDirection, -1);
}

TEST_F(CarTest, LeavingTheRoad)
{
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    RoadInfo road = track.roadAt(10000);
    const int centre = (road.left + road.right) / 2;

    // Below half the top speed: a mini crash, a quarter of the speed, back
    // in the middle of the road, still running.
    Car slow(game, "car1", &track);
    running(slow, 8499);
    slow.x = road.right + 1;
    slow.evaluate(road);
    EXPECT_EQ(slow.state, Running);
    EXPECT_EQ(slow.speed, 8499 / 4);
    EXPECT_EQ(slow.x, centre);

    // At half the top speed or more: a crash, and a restart 5 s later.
    Car fast(game, "car1", &track);
    running(fast, 8500);
    fast.x = road.left - 1;
    fast.evaluate(road);
    EXPECT_EQ(fast.state, Crashed);
    EXPECT_EQ(fast.speed, 0);
    const float crashedAt = game.raceClock;
    while (game.raceClock < crashedAt + 4.95f) {
        tick(0.01f);
        fast.run(0.01f, CarControls{});
        fast.evaluate(road);
        ASSERT_EQ(fast.state, Crashed) << "at " << game.raceClock - crashedAt << " s";
    }
    EXPECT_EQ(fast.x, centre) << "waits in the middle of the road";
    for (int i = 0; i < 10; ++i) {
        tick(0.01f);
        fast.run(0.01f, CarControls{});
    }
    EXPECT_NE(fast.state, Crashed);
}

TEST_F(CarTest, ThrottleBeatsAnEqualBrake)
{
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    Car car(game, "car1", &track);
    running(car, 5000);
    CarControls both;
    both.throttle = 60;
    both.brake = -60;
    drive(car, track, both, 10);
    EXPECT_GT(car.speed, 5000);
    both.brake = -61;
    const int before = car.speed;
    drive(car, track, both, 10);
    EXPECT_LT(car.speed, before);
}

TEST_F(CarTest, DrivesWithTheRaceControls)
{
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    game.raceInput = std::make_unique<RaceInput>(game.settings, nullptr);
    game.raceInput->initialize();
    game.raceInput->setUseJoystick(false);
    Car car(game, "car1", &track);
    running(car, 0);
    InputState keys;
    keys.keys[game.settings.keyBinding[RaceInput::Throttle]] = 0x80;
    keys.keys[game.settings.keyBinding[RaceInput::SteerLeft]] = 0x80;
    game.raceInput->setState(keys);
    for (int i = 0; i < 20; ++i) {
        tick(0.01f);
        car.run(0.01f);
    }
    EXPECT_GT(car.speed, 0);
    EXPECT_LT(car.x, 0) << "steered to the left";
    // Until the level's countdown ends the car does not move.
    game.started = false;
    const int distance = car.distance;
    car.run(0.01f);
    EXPECT_EQ(car.distance, distance);
}

TEST_F(CarTest, VehicleFileWithBuiltInSounds)
{
    writeFile("test.vhc", "throttlesound=car3\nenginesound=cycle2\ntopspeed=21000\n");
    Car car(game, "test.vhc", nullptr);
    EXPECT_EQ(car.vehicleIndex, 0);
    EXPECT_EQ(car.throttleResource, 0) << "car3 has no throttle sound";
    EXPECT_EQ(car.throttleSound, nullptr);
    EXPECT_EQ(car.engineResource, 138);
    EXPECT_EQ(car.startResource, 141); // "car1", the default
    EXPECT_EQ(car.parameters.maxSpeed, 21000);
    EXPECT_EQ(car.parameters.acceleration, 10);
    EXPECT_EQ(car.parameters.numberOfGears, 5);
}

TEST_F(CarTest, UnusableVehicleFileValues)
{
    // Zero gears or a top speed below the gear count would divide by zero in
    // the engine pitch; such a file drives with the default 15000 and 5.
    writeFile("test.vhc", "topspeed=0\nnumberofgears=0\n");
    Car car(game, "test.vhc", nullptr);
    EXPECT_EQ(car.parameters.maxSpeed, 15000);
    EXPECT_EQ(car.parameters.numberOfGears, 5);
    Car missing(game, "Vehicles/none.vhc", nullptr);
    EXPECT_EQ(missing.parameters.maxSpeed, 15000);
    EXPECT_EQ(missing.engineResource, 144);
}

TEST_F(CarTest, ExtremeVehicleFileValuesDriveWithoutOverflow)
{
    // One gear over a top speed near the int range: the first gear's band is
    // the whole range, so twice the band no longer fits an int.
    writeFile("test.vhc", "topspeed=2000000000\nnumberofgears=1\ntopfreq=50000\nidlefreq=10000\n");
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    Car car(game, "test.vhc", &track);
    ASSERT_EQ(car.parameters.maxSpeed, 2000000000);
    car.manualTransmission = true;
    running(car, 1000000000);
    EXPECT_EQ(car.manualFrequency(), 10000 + 30000);
    CarControls throttle;
    throttle.throttle = 100;
    // A wrapped sum would show as a negative or shrinking distance or speed.
    const int start = car.distance;
    int distance = start;
    for (int frame = 0; frame < 20; ++frame) {
        drive(car, track, throttle, 1);
        ASSERT_GE(car.distance, distance) << "frame " << frame;
        ASSERT_GE(car.speed, 0) << "frame " << frame;
        ASSERT_LE(car.speed, car.parameters.maxSpeed) << "frame " << frame;
        ASSERT_GT(car.manualFrequency(), 0) << "frame " << frame;
        distance = car.distance;
    }
    EXPECT_GE(car.distance - start, 9000000) << "a frame at a billion units a second covers about ten million";
}

TEST_F(CarTest, Bumps)
{
    // In a networked race the bump values arrive in a packet, so any int
    // must be taken without overflow.
    const struct {
        const char* what;
        int dx, dy, speedDifference;
        int x, distance, speed;
    } cases[] = {
        {"sideways to the right", 300, 0, 0, 600, 5000, 8000},
        {"sideways to the left", -300, 0, 0, -600, 5000, 8000},
        {"from behind", 0, 200, 3000, 0, 5200, 7000},
        {"a faster car ahead stops it", 0, -100, 12000, 0, 4900, 0},
        {"both", 100, 100, 1000, 200, 5100, 7200},
        {"largest values", INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MAX - INT_MAX / 5},
        {"smallest values", INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MIN + 5000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Car car(game, "car1", nullptr);
        car.initialize(0, 5000);
        car.speed = 10000;
        car.bump(c.dx, c.dy, c.speedDifference);
        EXPECT_EQ(car.x, c.x);
        EXPECT_EQ(car.distance, c.distance);
        EXPECT_EQ(car.speed, c.speed);
    }
}

class CarSoundTest : public CarTest {
protected:
    CarSoundTest() { game.soundManager = std::make_unique<SoundManager>(nullptr, 1, 22050, 16); }
};

TEST_F(CarSoundTest, TyreSquealUnderHardBraking)
{
    Track track("belgium", game);
    ASSERT_EQ(track.initialize(), 0);
    Car car(game, "car1", &track);
    if (!car.brakeSound) {
        GTEST_SKIP() << "no sound device";
    }
    running(car, 12000);
    CarControls brake;
    brake.brake = -100;
    drive(car, track, brake, 1);
    EXPECT_TRUE(car.brakeSound->isPlaying());
    drive(car, track, CarControls{}, 1);
    EXPECT_FALSE(car.brakeSound->isPlaying()) << "stops as soon as the brake is released";

    // A brake of -50 is not hard braking, nor is any brake at 5000 or below.
    brake.brake = -50;
    drive(car, track, brake, 1);
    EXPECT_FALSE(car.brakeSound->isPlaying());
    car.speed = 5000;
    brake.brake = -100;
    drive(car, track, brake, 1);
    EXPECT_FALSE(car.brakeSound->isPlaying());
}

} // namespace
