/*
 * Tests how the data folder and the player's folder are chosen from command-line options,
 * environment values and portable mode, and how folder options are parsed from argv. It also
 * checks how content paths resolve with the player's files ahead of shipped ones, and how a first
 * start creates and fills the player's folder. chooseGameFolders takes a plain FolderSources
 * struct, so cases set environment values as fields rather than through the process environment.
 * The other tests work on real folders inside a TempFolder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "TempFolder.h"
#include "base/GameFolders.h"

namespace fs = std::filesystem;

namespace {

TEST(GameFolders, ChoiceFollowsOptionsEnvironmentAndTheWorkingDirectory)
{
    // The data folder whenever no option or variable names one and the run is not portable.
    const char* installed = "/opt/games/share/games/drivane";
    struct Case {
        const char* what;
        // --data, --user, DRIVANE_DATA, DRIVANE_USER, XDG_DATA_HOME, HOME
        const char* sources[6];
        bool portable;
        const char* data;
        const char* user;
    };
    // Options beat variables, variables beat the portable working directory, and otherwise the
    // player's folder goes under an absolute XDG_DATA_HOME or under HOME/.local/share; a trailing
    // slash on HOME gives no double slash.
    const Case cases[] = {
        {"portable", {"", "", "", "", "/x/data", "/home/p"}, true, "", ""},
        {"installed, XDG_DATA_HOME", {"", "", "", "", "/x/data", "/home/p"}, false, installed, "/x/data/drivane"},
        {"installed, no XDG_DATA_HOME",
         {"", "", "", "", "", "/home/p"},
         false,
         installed,
         "/home/p/.local/share/drivane"},
        {"a relative XDG_DATA_HOME is ignored",
         {"", "", "", "", "data", "/home/p/"},
         false,
         installed,
         "/home/p/.local/share/drivane"},
        {"variables beat the working directory", {"", "", "/d", "/u", "", ""}, true, "/d", "/u"},
        {"options beat variables", {"od", "ou", "/d", "/u", "", "/home/p"}, false, "od", "ou"},
        {"one folder chosen, the other portable", {"", "/u", "", "", "", ""}, true, "", "/u"},
    };
    for (const Case& c : cases) {
        FolderSources sources;
        sources.dataOption = c.sources[0];
        sources.userOption = c.sources[1];
        sources.dataVariable = c.sources[2];
        sources.userVariable = c.sources[3];
        sources.xdgDataHome = c.sources[4];
        sources.home = c.sources[5];
        sources.portable = c.portable;
        sources.installedData = installed;
        // An empty folder in the result leaves paths as given, as the portable GameFolders below
        // shows.
        const GameFolders folders = chooseGameFolders(sources);
        EXPECT_EQ(folders.data, c.data) << c.what;
        EXPECT_EQ(folders.user, c.user) << c.what;
    }
}

TEST(GameFolders, CommandLineOptions)
{
    // Both the "--data /d" and "--data=/e" forms; "--version" is no folder option and is passed on
    // in rest, and "my folder" stays one value.
    std::vector<std::string> words = {"drivane", "--data", "/d", "--version", "--user=my folder", "--data=/e"};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    FolderOptions options;
    std::string problem;
    ASSERT_TRUE(parseFolderOptions(int(argv.size()), argv.data(), options, problem)) << problem;
    EXPECT_EQ(options.data, "/e"); // the last one given
    EXPECT_EQ(options.user, "my folder");
    EXPECT_EQ(options.rest, std::vector<std::string>{"--version"});

    // An option at the end with no folder, and "=" with nothing after it, both fail with a message
    // naming the need for a folder.
    for (std::vector<std::string> bad : {std::vector<std::string>{"drivane", "--user"}, {"drivane", "--data="}}) {
        std::vector<char*> badArgv;
        for (std::string& word : bad) {
            badArgv.push_back(word.data());
        }
        FolderOptions ignored;
        EXPECT_FALSE(parseFolderOptions(int(badArgv.size()), badArgv.data(), ignored, problem)) << bad.back();
        EXPECT_NE(problem.find("needs a folder"), std::string::npos) << problem;
    }
}

TEST(GameFolders, PlayersContentComesBeforeTheShippedContent)
{
    TempFolder folder;
    fs::create_directories("shared/Tracks");
    fs::create_directories("home/Tracks");
    writeFile("shared/Tracks/lakeside.trk", "1\n");
    writeFile("shared/Tracks/hills.trk", "1\n");
    writeFile("home/Tracks/hills.trk", "2\n");
    const GameFolders folders{"shared", "home"};
    // hills.trk exists in both folders and the player's copy wins; lakeside.trk exists only in
    // shared; a file in neither falls back to the shared path.
    EXPECT_EQ(folders.contentFile("Tracks/hills.trk"), "home/Tracks/hills.trk");
    EXPECT_EQ(folders.contentFile("Tracks/lakeside.trk"), "shared/Tracks/lakeside.trk");
    EXPECT_EQ(folders.contentFile("Tracks/none.trk"), "shared/Tracks/none.trk");
    // The player's folder comes first in the search order.
    EXPECT_EQ(folders.contentFolders("Tracks"), (std::vector<std::string>{"home/Tracks", "shared/Tracks"}));
    EXPECT_EQ(folders.dataFile("Sounds/en/menu.ogg"), "shared/Sounds/en/menu.ogg");
    EXPECT_EQ(folders.userFile("settings.bin"), "home/settings.bin");

    // A portable folder, named twice over: one folder, paths as they were.
    const GameFolders portable;
    EXPECT_EQ(portable.contentFile("Tracks/hills.trk"), "Tracks/hills.trk");
    EXPECT_EQ(portable.contentFolders("Tracks"), std::vector<std::string>{"Tracks"});
    // The same folder named once relative and once absolute counts as shared, so only one content
    // folder is listed.
    const GameFolders same{"shared", fs::absolute("shared").string()};
    EXPECT_TRUE(same.shared());
    EXPECT_EQ(same.contentFolders("Tracks").size(), 1u);
}

TEST(GameFolders, FirstStartMakesThePlayersFolder)
{
    TempFolder folder;
    fs::create_directories("shared");
    writeFile("shared/racing.cfg", "EnableTracing=0\n");
    writeFile("shared/internet.txt", "server=0.0.0.0\n");
    // The shipped file is read-only for everyone, to check the copy's permissions below.
    fs::permissions("shared/internet.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Two levels that do not exist yet, so prepareUserFolder has to create the parent folders too.
    const GameFolders folders{"shared", (folder.path / "xdg/drivane").string()};
    std::string problem;
    ASSERT_TRUE(prepareUserFolder(folders, problem)) << problem;
    struct stat status;
    ASSERT_EQ(stat(folders.user.c_str(), &status), 0);
    // The new folder is open only to its owner: mode 0700.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(readFile(folders.userFile("racing.cfg")), "EnableTracing=0\n");
    EXPECT_EQ(readFile(folders.userFile("internet.txt")), "server=0.0.0.0\n");
    // The player's copy of a read-only shipped file is theirs to change.
    EXPECT_TRUE((fs::status(folders.userFile("internet.txt")).permissions() & fs::perms::owner_write) !=
                fs::perms::none);

    // Later starts keep what the player changed.
    writeFile(folders.userFile("racing.cfg"), "EnableTracing=1\n");
    // A second call leaves the existing copy alone.
    ASSERT_TRUE(prepareUserFolder(folders, problem)) << problem;
    EXPECT_EQ(readFile(folders.userFile("racing.cfg")), "EnableTracing=1\n");

    // A portable folder is left as it is; a file where the folder should be fails.
    EXPECT_TRUE(prepareUserFolder(GameFolders{"shared", "shared"}, problem));
    // Nothing is added to a folder used as both data and player folder.
    EXPECT_FALSE(fs::exists("shared/settings.bin"));
    writeFile("taken", "");
    // "taken" is a regular file, so no folder can be made under it and the call fails with a
    // message.
    EXPECT_FALSE(prepareUserFolder(GameFolders{"shared", "taken/drivane"}, problem));
    EXPECT_FALSE(problem.empty());
}

} // namespace
