#pragma once

#include <string>
#include <vector>

#include "tools/content/Description.h"

// What drivane-track and drivane-vehicle share: their command line, reading
// the description, reporting problems with the description's line, and
// putting the finished files into the output folder.
struct ContentArguments {
    std::string description; // the description to make from, or empty
    std::string describe;    // --describe: the track or vehicle to print
    std::string out;         // --out, the folder the files go to
    std::string language = "en";
};

// Exit codes of the tools.
constexpr int exitMade = 0;
constexpr int exitProblem = 1; // the description, a file it names, or the output
constexpr int exitUsage = 2;

// False (with the usage printed) when the command line is not understood.
// The output goes to the game's folder of the kind ("Tracks", "Vehicles")
// unless --out names another.
bool parseContentArguments(int argc, char** argv, const char* program, const char* kind, ContentArguments& arguments);

bool readText(const std::string& path, std::string& text);

// The start both tools share: the command line, --describe (answered by the
// tool's own describe), and the description's text. Returns -1 when the tool
// goes on with the text, otherwise the exit code to end with.
int readContentRequest(int argc, char** argv, const char* program, const char* kind,
                       int (*describe)(const std::string&), ContentArguments& arguments, std::string& text);

// "DESCRIPTION:LINE: message" on standard error.
void reportProblem(const std::string& description, const DescriptionProblem& problem, bool warning = false);
void reportProblems(const std::string& description, const std::vector<DescriptionProblem>& warnings);

// The base name of the files to make; false (reported) when the game could
// not use files of that name.
bool usableBaseName(const std::string& description, const char* extension, bool track, std::string& base);

// Writes a file in the output folder under a temporary name; moveIntoPlace
// gives it its own name once everything that belongs to it is made.
bool writeTemporary(const std::string& path, const std::string& text);
bool moveIntoPlace(const std::string& temporary, const std::string& path);
std::string temporaryName(const std::string& path);
