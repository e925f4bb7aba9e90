#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "base/ConfigFile.h"
#include "base/Tracer.h"

namespace audiotest {

// Little-endian fields and RIFF chunks, for building WAVE files byte by byte.
inline std::string le16(uint16_t v)
{
    return {char(v & 0xFF), char(v >> 8)};
}
inline std::string le32(uint32_t v)
{
    return le16(uint16_t(v)) + le16(uint16_t(v >> 16));
}

inline std::string chunk(const std::string& id, const std::string& body)
{
    std::string bytes = id + le32(uint32_t(body.size())) + body;
    if (body.size() % 2 == 1) {
        bytes += '\0';
    }
    return bytes;
}

inline std::string riff(const std::string& formType, const std::string& chunks)
{
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + formType + chunks;
}

inline std::string fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    const uint16_t blockAlign = uint16_t(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) + le16(bits);
}

inline std::string pcm16(const std::vector<int16_t>& samples)
{
    std::string bytes;
    for (int16_t s : samples) {
        bytes += le16(uint16_t(s));
    }
    return bytes;
}

// A PCM WAVE file of 16-bit samples.
inline std::string wave16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples)
{
    return riff("WAVE", chunk("fmt ", fmtBody(1, channels, rate, 16)) + chunk("data", pcm16(samples)));
}

// Mono samples of a constant level: the output level of a sound is then
// that level times its gains, read off any frame.
inline std::vector<int16_t> constant(int frames, int16_t level)
{
    return std::vector<int16_t>(size_t(frames), level);
}

// The DX channel written to a file of the test's own.
class TraceCapture {
public:
    explicit TraceCapture(const std::string& path)
        : path(path), file(path.c_str(), ConfigFile::ReadMode | ConfigFile::WriteMode | ConfigFile::CreateMode)
    {
        dxTracer.setOutput(&file);
        dxTracer.setEnabled(true);
    }
    ~TraceCapture()
    {
        dxTracer.setEnabled(false);
        dxTracer.setOutput(nullptr);
    }
    std::string text() const { return readFile(path); }
    bool contains(const std::string& line) const { return text().find("[DX] " + line + "\n") != std::string::npos; }
    // The lines traced since the last call.
    std::string fresh()
    {
        const std::string all = text();
        const std::string added = all.substr(std::min(seen, all.size()));
        seen = all.size();
        return added;
    }

private:
    std::string path;
    ConfigFile file;
    size_t seen = 0;
};

// Stereo frames rendered by a loopback manager.
struct Frames {
    std::vector<float> samples; // left, right interleaved

    size_t count() const { return samples.size() / 2; }
    float left(size_t frame) const { return samples[2 * frame]; }
    float right(size_t frame) const { return samples[2 * frame + 1]; }
    // Root mean square of one channel (0 left, 1 right) over [from, to).
    double rms(int channel, size_t from, size_t to) const
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i) {
            sum += double(samples[2 * i + channel]) * samples[2 * i + channel];
        }
        return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
    }
    double peak(size_t from, size_t to) const
    {
        double most = 0.0;
        for (size_t i = 2 * from; i < 2 * to; ++i) {
            most = std::max(most, double(std::fabs(samples[i])));
        }
        return most;
    }
};

inline Frames render(SoundManager& manager, int frameCount)
{
    Frames frames;
    frames.samples.resize(size_t(frameCount) * 2);
    manager.render(frames.samples.data(), frameCount);
    return frames;
}

inline double decibels(double level, double reference)
{
    return 20.0 * std::log10(level / reference);
}

// How far the process's resident memory rose above where it stood when the
// measure began, at its highest: an allocation that was filled shows here
// even when it was freed again. Linux keeps the peak ("VmHWM") and lets a
// process set it back to the present.
class PeakMemory {
public:
    PeakMemory()
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5" << std::flush;
        available = bool(reset);
        start = field("VmRSS:");
    }
    // False where the kernel does not let the peak be set back.
    bool measured() const { return available && start > 0; }
    long riseKilobytes() const { return field("VmHWM:") - start; }

private:
    static long field(const std::string& name)
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(name, 0) == 0) {
                return std::stol(line.substr(name.size()));
            }
        }
        return -1;
    }
    bool available = false;
    long start = -1;
};

// A temporary working folder, the DX trace in it, and a loopback manager
// rendering stereo at 44100 Hz.
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = SoundManager::createLoopback(44100);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override { manager.reset(); }

    // A sound from WAVE bytes written to a file of that name.
    std::unique_ptr<Sound> load(const std::string& name, const std::string& bytes, bool is3D = false,
                                unsigned copies = 1)
    {
        writeFile(name, bytes);
        return std::unique_ptr<Sound>(manager->Create(name.c_str(), is3D, copies));
    }

    TempFolder folder;
    TraceCapture trace{"trace.txt"};
    std::unique_ptr<SoundManager> manager;
};

} // namespace audiotest
