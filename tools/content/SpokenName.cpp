/*
 * Makes a spoken-name WAVE file by running an external speech engine and levelling its output.
 * makeSpokenName writes the printable text to a work file beside the output. It runs the
 * language's engine with that file as input and a second work file as output. It reads the
 * engine's output as mono doubles, passes them through speech_level::prepare and writes them as
 * 16-bit mono at the engine's sample rate. Both work files are removed whether or not this
 * succeeds. run starts the engine directly with posix_spawnp and waits for it.
 */
#include "tools/content/SpokenName.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "audio/SoundLoader.h"
#include "audio/WaveFile.h"
#include "tools/content/SpeechLevel.h"

// Passed to posix_spawnp, so the engine gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program found on the PATH with these arguments, its standard output
// and error discarded; its exit status, or -1 with the reason in error.
int run(const std::vector<std::string>& arguments, std::string& error)
{
    // argv points into the strings of arguments, which must outlive the spawn. The list ends with
    // the null that posix_spawnp requires.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // All three standard streams go to /dev/null, so the engine cannot wait on input or print into
    // this tool's output.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawnp returns an error number rather than setting errno, hence strerror(failed).
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        error = "cannot start " + arguments[0] + ": " + std::strerror(failed);
        return -1;
    }
    int status = 0;
    // Retried on EINTR, so a signal arriving during the wait does not lose the child's status.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = "lost " + arguments[0] + ": " + std::strerror(errno);
            return -1;
        }
    }
    // A child ended by a signal has no exit status to return.
    if (!WIFEXITED(status)) {
        error = arguments[0] + " ended abnormally";
        return -1;
    }
    return WEXITSTATUS(status);
}

// Only printable text reaches the engine: a control character could end
// the line early or mean something to it.
std::string speakable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        // Control bytes, tab and newline included, become spaces. Bytes from 0x80 up pass
        // unchanged, so multi-byte UTF-8 text reaches the engine whole.
        out += c < 0x20 || c == 0x7f ? ' ' : char(c);
    }
    return out;
}

// The engine's output as mono samples of full scale +-1.
bool readMono(const std::string& path, std::vector<double>& samples, double& rate, std::string& error)
{
    const auto data = SoundLoader::loadWave(path.c_str());
    if (!data || data->format.channels == 0) {
        error = "the speech engine wrote no usable sound";
        return false;
    }
    const WaveFormat& format = data->format;
    const uint32_t frames = data->frames();
    const unsigned channels = format.channels;
    samples.assign(frames, 0.0);
    for (uint32_t frame = 0; frame < frames; ++frame) {
        double sum = 0.0;
        for (unsigned c = 0; c < channels; ++c) {
            // 16-bit samples are read as little-endian signed; any other width is read as one
            // unsigned byte centred on 128.
            if (format.bitsPerSample == 16) {
                const size_t at = (size_t(frame) * channels + c) * 2;
                // Example: bytes 0x00 and 0x80 give -32768, which is -1.0.
                const auto value = int16_t(uint16_t(data->samples[at] | data->samples[at + 1] << 8));
                sum += value / 32768.0;
            } else {
                sum += (data->samples[size_t(frame) * channels + c] - 128) / 128.0;
            }
        }
        // Channels are averaged into one, so stereo output keeps the same scale.
        samples[frame] = sum / channels;
    }
    rate = format.samplesPerSecond;
    return frames > 0;
}

bool writeMono(const std::string& path, const std::vector<double>& samples, double rate, std::string& error)
{
    WaveFormat format;
    format.formatTag = WaveFormat::pcmTag;
    format.channels = 1;
    format.samplesPerSecond = uint32_t(rate);
    format.bitsPerSample = 16;
    format.blockAlign = 2;
    format.averageBytesPerSecond = format.samplesPerSecond * 2;
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Clamped so that +1.0 becomes 32767 rather than leaving the int16 range; -1.0 becomes
        // -32768.
        pcm[i] = int16_t(std::lround(std::clamp(samples[i], -1.0, 32767.0 / 32768.0) * 32768.0));
    }
    WaveFile wave;
    uint32_t wrote = 0;
    const auto bytes = uint32_t(pcm.size() * sizeof(int16_t));
    // Failing to open, write or close, or writing short, all count as failure.
    if (wave.open(path.c_str(), &format, 2) != 0 || wave.write(pcm.data(), bytes, &wrote) != 0 || wrote != bytes ||
        wave.close() != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

bool knownSpeechLanguage(const std::string& language)
{
    // Must match the two commands in makeSpokenName; any other language is refused before any file
    // is written.
    return language == "en" || language == "de";
}

bool makeSpokenName(const std::string& text, const std::string& language, const std::string& wavePath,
                    std::string& error)
{
    if (!knownSpeechLanguage(language)) {
        error = "no voice for the language '" + language + "' (en or de)";
        return false;
    }
    // Named from wavePath, so the work files land in the output's folder.
    const std::string textPath = wavePath + ".text";
    const std::string rawPath = wavePath + ".engine.wav";
    {
        // Closed at the end of this block, before the engine opens it.
        std::ofstream out(textPath, std::ios::binary | std::ios::trunc);
        out << speakable(text) << "\n";
        if (!out) {
            error = "cannot write " + textPath;
            return false;
        }
    }
    std::vector<std::string> command;
    if (language == "en") {
        command = {"flite", "-voice", "awb", "-f", textPath, "-o", rawPath};
    } else {
        command = {"espeak-ng", "-v", "de+klatt2", "-s", "155", "-f", textPath, "-w", rawPath};
    }
    const int status = run(command, error);
    std::vector<double> samples;
    double rate = 0.0;
    bool made = false;
    // A positive status is the engine's own failure; -1 keeps the message run already put in
    // error.
    if (status > 0) {
        error = command[0] + " failed with exit status " + std::to_string(status);
    } else if (status == 0 && readMono(rawPath, samples, rate, error)) {
        made = writeMono(wavePath, speech_level::prepare(std::move(samples), rate), rate, error);
    }
    // Removal errors are ignored; the result depends only on whether the WAVE file was written.
    std::error_code ignored;
    fs::remove(textPath, ignored);
    fs::remove(rawPath, ignored);
    return made;
}
