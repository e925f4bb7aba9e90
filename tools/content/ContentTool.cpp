/*
 * Shared command-line and file handling for the content tools. readContentRequest parses the
 * arguments, answers --describe through the caller's function, or else reads the description text.
 * The tool then reports problems, picks a base name with usableBaseName, writes each output under
 * temporaryName with writeTemporary, and renames it with moveIntoPlace. Output defaults to the
 * game's user folder of the given kind.
 */
#include "tools/content/ContentTool.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/GameFolders.h"
#include "tools/content/SpokenName.h"

namespace fs = std::filesystem;

namespace {

void usage(const char* program, const std::string& defaultOut)
{
    std::fprintf(stderr,
                 "usage: %s DESCRIPTION [--out DIR] [--language en|de]\n"
                 "       %s --describe NAME\n"
                 "Makes DIR/<base> and its spoken name DIR/<base>.wav from a readable description\n"
                 "(DIR defaults to %s), or prints a file or built-in one in the readable form.\n",
                 program, program, defaultOut.c_str());
}

} // namespace

std::string defaultOutput(const char* kind)
{
    // The game's own folder of that kind: "Tracks" in a game folder (one
    // that holds Sounds/), else the player's folder of an installed game.
    return chooseGameFolders(FolderSources::fromProcess("", "")).userFile(kind);
}

bool parseContentArguments(int argc, char** argv, const char* program, const char* kind, ContentArguments& arguments)
{
    const std::string defaultOut = defaultOutput(kind);
    arguments.out = defaultOut;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        // Options that take a value are checked before it is consumed, so "--out" as the last
        // argument is an error rather than a read past argv.
        if ((argument == "--out" || argument == "--language" || argument == "--describe") && !hasValue) {
            std::fprintf(stderr, "%s: %s needs a value\n", program, argument.c_str());
            usage(program, defaultOut);
            return false;
        }
        if (argument == "--out") {
            arguments.out = argv[++i];
        } else if (argument == "--language") {
            arguments.language = argv[++i];
        } else if (argument == "--describe") {
            arguments.describe = argv[++i];
        } else if (argument == "--help" || argument == "-h") {
            usage(program, defaultOut);
            return false;
        } else if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
            std::fprintf(stderr, "%s: unknown option %s\n", program, argument.c_str());
            usage(program, defaultOut);
            return false;
        } else if (arguments.description.empty()) {
            // "--" takes the next argument as the description even if it starts with a dash. With
            // nothing after it, "--" itself becomes the description.
            arguments.description = argument == "--" && hasValue ? argv[++i] : argument;
        } else {
            std::fprintf(stderr, "%s: one description at a time\n", program);
            usage(program, defaultOut);
            return false;
        }
    }
    // Exactly one of a description or --describe is required; the equality test rejects both at
    // once and neither.
    if (arguments.description.empty() == arguments.describe.empty()) {
        usage(program, defaultOut);
        return false;
    }
    // The language is checked only after the rest parses; without --language it stays "en".
    if (!knownSpeechLanguage(arguments.language)) {
        std::fprintf(stderr, "%s: no voice for the language '%s' (en or de)\n", program, arguments.language.c_str());
        return false;
    }
    return true;
}

bool readText(const std::string& path, std::string& text)
{
    std::error_code error;
    // A missing path or a folder gives false; the error_code overload keeps the check from
    // throwing.
    if (!fs::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps bytes as they are, including '\r', which the description parser trims. An
    // empty file gives empty text and still succeeds.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void reportProblem(const std::string& description, const DescriptionProblem& problem, bool warning)
{
    std::fprintf(stderr, "%s:%d: %s%s\n", description.c_str(), problem.line, warning ? "warning: " : "",
                 problem.message.c_str());
}

void reportProblems(const std::string& description, const std::vector<DescriptionProblem>& warnings)
{
    for (const DescriptionProblem& warning : warnings) {
        reportProblem(description, warning, true);
    }
}

bool usableBaseName(const std::string& description, const char* extension, bool track, std::string& base)
{
    // For ".trk", baseName keeps the leading dot, so this rejects it as giving no name.
    base = baseName(description);
    if (base.empty() || base[0] == '.') {
        std::fprintf(stderr, "%s: the file name gives no name for the %s file\n", description.c_str(), extension);
        return false;
    }
    // The menu keeps track files with "adv" in their names for the adventures.
    if (track && base.find("adv") != std::string::npos) {
        std::fprintf(stderr,
                     "%s: the game does not list a track file whose name holds \"adv\"; rename the "
                     "description\n",
                     description.c_str());
        return false;
    }
    // The menu holds a path of at most 259 characters: the folder, a slash,
    // the name and the extension.
    if (base.size() + std::strlen(extension) + 10 > 259) {
        std::fprintf(stderr, "%s: the file name is too long for the game's menu\n", description.c_str());
        return false;
    }
    return true;
}

std::string temporaryName(const std::string& path)
{
    const fs::path file(path);
    // "Tracks/every.trk" gives "Tracks/.every.trk.new", so the temporary lands in the same folder
    // and the later rename stays within one directory.
    return (file.parent_path() / ("." + file.filename().string() + ".new")).string();
}

bool writeTemporary(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream is closed before the fail check, so an error while flushing also counts as a
    // failed write.
    out.close();
    return !out.fail();
}

bool moveIntoPlace(const std::string& temporary, const std::string& path)
{
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.message().c_str());
        // The temporary is removed so a failed move leaves no stray file; the removal's own error
        // is ignored.
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

int readContentRequest(int argc, char** argv, const char* program, const char* kind,
                       int (*describe)(const std::string&), ContentArguments& arguments, std::string& text)
{
    if (!parseContentArguments(argc, argv, program, kind, arguments)) {
        return exitUsage;
    }
    if (!arguments.describe.empty()) {
        return describe(arguments.describe);
    }
    if (!readText(arguments.description, text)) {
        std::fprintf(stderr, "%s: cannot read %s\n", program, arguments.description.c_str());
        return exitProblem;
    }
    // -1 tells the caller to go on with the text, since every exit code used here is 0 or greater.
    return -1;
}
