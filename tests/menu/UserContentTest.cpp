/*
 * Checks how user tracks and vehicles are found in the Tracks and Vehicles folders and shown in
 * the menu. A .trk or .vhc file is listed only when it is a regular file, its path fits, and a
 * WAVE file of the same base name lies beside it. Each test builds its folders in the fixture's
 * working folder and then either starts the menu or calls UserContent::discover directly,
 * comparing the listed paths and the trace lines. The last two tests use the shipped data folder:
 * they load the listed Track and Car to show they drive, and check that a player's own folder is
 * listed before the shipped one, its roadster.vhc taking the place of the shipped file of that
 * name.
 */
#include "MenuFixture.h"

#include <sys/stat.h>

#include "audio/AudioTestSupport.h"
#include "base/GameFolders.h"
#include "race/Car.h"
#include "race/Track.h"

namespace menutest {
namespace {

using UserContentTest = MenuFixture;

// Gives the item of the same base name its spoken name; without this WAVE file discovery leaves
// the item out.
void writeName(const std::string& path)
{
    writeFile(path, audiotest::wave16(1, 22050, audiotest::constant(2205, 1000)));
}

// The discovered paths in list order, so a whole listing can be compared with one vector; empty
// when count() is 0.
std::vector<std::string> paths(const UserContent& content)
{
    std::vector<std::string> result;
    for (int i = 0; i < content.count(); ++i)
        result.push_back(content.at(i)->path);
    return result;
}

TEST_F(UserContentTest, TracksWithASpokenNameAreListedAfterTheBuiltInOnes)
{
    std::filesystem::create_directories("Tracks");
    std::filesystem::create_directories("Vehicles");
    // The track files are empty, yet mytrack.trk is expected in the list, so listing never depends
    // on what a file holds.
    writeFile("Tracks/mytrack.trk", "");
    writeName("Tracks/mytrack.wav");
    writeFile("Tracks/nowave.trk", "");
    // This track has its WAVE name, yet the expected list holds only mytrack.trk, so discovery
    // leaves it out as well.
    writeFile("Tracks/myadventure.trk", "");
    writeName("Tracks/myadventure.wav");
    writeName("Tracks/other.wav"); // a name without a track
    writeFile("Vehicles/adventurer.vhc", "");
    writeName("Vehicles/adventurer.wav");
    // Starting the menu runs discovery for both folders, which writes the trace lines checked
    // below.
    startOnMainMenu();

    EXPECT_EQ(paths(menu->userTracks()), std::vector<std::string>{"Tracks/mytrack.trk"});
    EXPECT_TRUE(traced("Menu::initializeTrackMenu : added Tracks/mytrack.trk"));
    EXPECT_TRUE(traced("Menu::initializeTrackMenu : no soundfile for track Tracks/nowave.trk found!"));
    EXPECT_TRUE(traced("Menu::initializeTrackMenu : 1 user defined tracks found"));
    EXPECT_EQ(paths(menu->userVehicles()), std::vector<std::string>{"Vehicles/adventurer.vhc"});
    EXPECT_TRUE(traced("Menu::initializeVehicleMenu : 1 user defined vehicles found"));

    // Ten items on each track page: the user track at index 8, after the built-in entries, and
    // Back last at index 9.
    for (MenuPage page : {TimeTrialTrackMenu, SingleRaceTrackMenu}) {
        const auto& items = menu->items(page);
        ASSERT_EQ(items.size(), 10u);
        EXPECT_EQ(items[8].prompt, menu->userTracks().at(0)->name.get());
        EXPECT_EQ(items[9].action, MenuAction::Back);
    }
    // Eight items on each local vehicle page, with the one user vehicle among them.
    for (MenuPage page : {TimeTrialVehicleMenu, SingleRaceVehicleMenu, AdventureVehicleMenu}) {
        EXPECT_EQ(menu->items(page).size(), 8u);
    }
    // Seven items, one fewer than the local vehicle pages, because the user vehicle is not added
    // here.
    EXPECT_EQ(menu->items(ServerVehicleMenu).size(), 7u) << "no user content on the network pages";

    enter(TimeTrialTrackMenu);
    heard();
    // Index 8 is the user track, as the loop above checked.
    choose(8);
    EXPECT_TRUE(inOrder(heard(), {"Tracks/mytrack.trk"})) << "spoken with its WAVE name";
    EXPECT_STREQ(game->trackName, "Tracks/mytrack.trk");
    untilNavigation();
    // On the eight-item vehicle page Back is last, so index 6 is the one user vehicle.
    choose(6);
    EXPECT_STREQ(game->vehicleName, "Vehicles/adventurer.vhc");
}

TEST_F(UserContentTest, AtMostSixtyFourFilesInTheOrderFound)
{
    std::filesystem::create_directories("Vehicles");
    // Seventy vehicles, each with a name, which is six more than the list may hold.
    for (int i = 0; i < 70; ++i) {
        const std::string base = "Vehicles/v" + std::to_string(i);
        writeFile(base + ".vhc", "");
        writeName(base + ".wav");
    }
    // The expected list is the first 64 .vhc files in the order the directory lists them, not
    // sorted, so discovery must keep that order.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("Vehicles")) {
        if (entry.path().extension() == ".vhc")
            found.push_back("Vehicles/" + entry.path().filename().string());
    }
    found.resize(64);
    UserContent vehicles;
    // discover returns how many items it kept, 64 here, not the 70 on disk.
    EXPECT_EQ(vehicles.discover(UserContent::vehicles, game->soundManager.get()), 64);
    EXPECT_EQ(paths(vehicles), found);
}

TEST_F(UserContentTest, OnlyRegularFilesWithPathsThatFitAreOpened)
{
    // Both a folder and a FIFO carry the .trk extension, but neither is a regular file, so both
    // must be left out without being opened.
    std::filesystem::create_directories("Tracks/folder.trk");
    ASSERT_EQ(mkfifo("Tracks/pipe.trk", 0600), 0);
    writeFile("Tracks/quiet.trk", "");
    // The name exists only as a FIFO, so the trace below shows it counted as missing and the track
    // left out.
    ASSERT_EQ(mkfifo("Tracks/quiet.wav", 0600), 0); // would block whoever reads it
    // "Tracks/" and the name: 259 characters fit the slot, 260 do not.
    const std::string fits = std::string(248, 'f') + ".trk";
    // "Tracks/" is 7 characters, so 7 + 248 + 4 = 259 for the path that fits and 7 + 249 + 4 = 260
    // for the one that does not.
    const std::string tooLong = std::string(249, 'l') + ".trk";
    for (const std::string& name : {fits, tooLong}) {
        writeFile("Tracks/" + name, "");
        // Both long tracks get a WAVE name, so only the length of the path decides between them.
        writeName("Tracks/" + name.substr(0, name.size() - 4) + ".wav");
    }

    UserContent tracks;
    EXPECT_EQ(tracks.discover(UserContent::tracks, game->soundManager.get()), 1);
    EXPECT_EQ(paths(tracks), std::vector<std::string>{"Tracks/" + fits});
    EXPECT_TRUE(traced("Menu::initializeTrackMenu : Tracks/folder.trk is not a regular file, left out"));
    EXPECT_TRUE(traced("Menu::initializeTrackMenu : Tracks/pipe.trk is not a regular file, left out"));
    EXPECT_TRUE(traced("Menu::initializeTrackMenu : no soundfile for track Tracks/quiet.trk found!"));
    EXPECT_TRUE(traced("Menu::initializeTrackMenu : path too long, " + tooLong + " left out"));
}

TEST_F(UserContentTest, AFolderThatCannotBeListedGivesNone)
{
    // A plain file where the folder should be makes listing fail; discover then returns 0 and
    // writes the failure to the trace.
    writeFile("Tracks", "a file, not a folder");
    UserContent tracks;
    EXPECT_EQ(tracks.discover(UserContent::tracks, game->soundManager.get()), 0);
    EXPECT_TRUE(traced("Menu::initializeTrackMenu : FindFirstFile failed with error 0x14")); // ENOTDIR
    UserContent vehicles;                                                                    // no folder at all
    EXPECT_EQ(vehicles.discover(UserContent::vehicles, game->soundManager.get()), 0);
    EXPECT_TRUE(traced("Menu::initializeVehicleMenu : FindFirstFile failed with error 0x2"));
    EXPECT_TRUE(traced("Menu::initializeVehicleMenu : 0 user defined vehicles found"));
}

TEST_F(UserContentTest, TheShippedSamplesAreListedAndDrive)
{
    for (const char* folderName : {"Tracks", "Vehicles"}) {
        // The symlinks make the relative paths Tracks/ and Vehicles/ lead into the shipped data
        // folder.
        std::filesystem::create_directory_symlink(std::string(DRIVANE_DATA_DIR) + "/" + folderName, folderName);
    }
    startMenu();
    EXPECT_EQ(paths(menu->userTracks()), std::vector<std::string>{"Tracks/lakeside.trk"});
    EXPECT_EQ(paths(menu->userVehicles()), std::vector<std::string>{"Vehicles/roadster.vhc"});
    // The shipped track's spoken name is a real, non-empty sound.
    EXPECT_GT(menu->userTracks().at(0)->name->length(), 0.3f);

    Track track("Tracks/lakeside.trk", *game);
    // initialize comes before the track is used by the Car below, and finalize at the end of the
    // test pairs with it.
    track.initialize();
    EXPECT_EQ(track.segmentCount, 18u);
    EXPECT_EQ(track.lapLength, 436000);
    Car car(*game, "Vehicles/roadster.vhc", &track);
    EXPECT_EQ(car.maxSpeed, 19000);
    EXPECT_EQ(car.numberOfGears, 6);
    EXPECT_TRUE(car.engineSound && car.hornSound && car.throttleSound);
    EXPECT_TRUE(traced("Car::Car : loading engine sound 'Vehicles/roadster_engine.wav'"));
    // Any "(!)" in the trace fails the test, and the whole trace is printed with the failure.
    EXPECT_EQ(readFile("trace.txt").find("(!)"), std::string::npos) << readFile("trace.txt");
    track.finalize();
}

TEST_F(UserContentTest, ThePlayersOwnContentComesFirstThenTheShipped)
{
    // An installed game: the shipped content in its data folder, the
    // player's in a folder of their own. A roadster of the player's own
    // (faster, without sounds of its own) takes the shipped one's place.
    const GameFolders before = gameFolders;
    // Restore puts gameFolders back when the test ends, including after an ASSERT returns early.
    // It holds a reference to before, which is declared first and so outlives it.
    struct Restore {
        const GameFolders& folders;
        ~Restore() { gameFolders = folders; }
    } restore{before};
    // The shipped content comes from the data folder and the player's own from "home" below the
    // working folder.
    gameFolders = GameFolders{DRIVANE_DATA_DIR, "home"};
    std::filesystem::create_directories("home/Tracks");
    std::filesystem::create_directories("home/Vehicles");
    // A copy of the shipped track under a new name, so it loads and drives like lakeside.
    std::filesystem::copy_file(std::string(DRIVANE_DATA_DIR) + "/Tracks/lakeside.trk", "home/Tracks/mine.trk");
    writeName("home/Tracks/mine.wav");
    std::string vehicle = readFile(std::string(DRIVANE_DATA_DIR) + "/Vehicles/roadster.vhc");
    vehicle = "topspeed=12345\n" + vehicle; // the first entry of a key counts
    // Same file name as the shipped roadster, so this one is listed in its place.
    writeFile("home/Vehicles/roadster.vhc", vehicle);
    writeName("home/Vehicles/roadster.wav");

    startMenu();
    // The player's track comes first, then the shipped one.
    EXPECT_EQ(paths(menu->userTracks()), (std::vector<std::string>{"Tracks/mine.trk", "Tracks/lakeside.trk"}));
    // The roadster appears only once although both folders hold one.
    EXPECT_EQ(paths(menu->userVehicles()), std::vector<std::string>{"Vehicles/roadster.vhc"});

    Track track("Tracks/mine.trk", *game);
    track.initialize();
    EXPECT_EQ(track.segmentCount, 18u);
    Car car(*game, "Vehicles/roadster.vhc", &track);
    // 12345 is the speed from the player's file, not the shipped one's.
    EXPECT_EQ(car.maxSpeed, 12345);
    EXPECT_TRUE(car.engineSound && car.hornSound);
    // The player's folder has no roadster_engine.wav, so the engine sound is loaded from the data
    // folder.
    EXPECT_TRUE(
        traced(std::string("Car::Car : loading engine sound '") + DRIVANE_DATA_DIR + "/Vehicles/roadster_engine.wav'"));
    EXPECT_EQ(readFile("trace.txt").find("(!)"), std::string::npos) << readFile("trace.txt");
    track.finalize();
}

} // namespace
} // namespace menutest
