#include "audio/SoundManager.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "audio/Sound.h"
#include "audio/SoundLoader.h"
#include "base/GameFolders.h"
#include "base/Tracer.h"

namespace {

// OpenAL Soft mixes into a ring of this many periods; the latency asked for
// is spread over them (30 ms: 3 periods of 441 frames at 44100 Hz, an update
// rate of 100 Hz).
constexpr int outputPeriods = 3;

template <typename Function> Function deviceFunction(ALCdevice* device, const char* name)
{
    return reinterpret_cast<Function>(alcGetProcAddress(device, name));
}

bool containsSinc(const char* name)
{
    std::string lower(name);
    for (char& c : lower) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower.find("sinc") != std::string::npos;
}

// OpenAL Soft 1.19 (Debian 12's) takes the size of its output periods from
// its configuration only and ignores ALC_REFRESH. While it lives, this points
// the library at a configuration of its own, in memory, asking for the
// periods that give the latency; the library reads it when it starts, which
// is when the first device of the program opens. A configuration the user
// names in ALSOFT_CONF is left alone.
class PeriodRequest {
public:
    explicit PeriodRequest(int latencyMilliseconds)
    {
        if (latencyMilliseconds <= 0 || std::getenv("ALSOFT_CONF") != nullptr) {
            return;
        }
        const int periodFrames =
            std::clamp(SoundManager::outputRate * latencyMilliseconds / (1000 * outputPeriods), 64, 8192);
        descriptor = memfd_create("drivane-openal", MFD_CLOEXEC);
        if (descriptor < 0) {
            return;
        }
        const std::string text = "[general]\nperiod_size = " + std::to_string(periodFrames) +
                                 "\nperiods = " + std::to_string(outputPeriods) + "\n";
        const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
        if (write(descriptor, text.data(), text.size()) != ssize_t(text.size()) ||
            setenv("ALSOFT_CONF", path.c_str(), 0) != 0) {
            close(descriptor);
            descriptor = -1;
        }
    }
    ~PeriodRequest()
    {
        if (descriptor < 0) {
            return;
        }
        unsetenv("ALSOFT_CONF");
        close(descriptor);
    }
    PeriodRequest(const PeriodRequest&) = delete;
    PeriodRequest& operator=(const PeriodRequest&) = delete;

private:
    int descriptor = -1;
};

} // namespace

SoundManager::SoundManager(void* /*window*/, int channels, int samplesPerSecond, int bitsPerSample, bool headphonesOn,
                           int latency)
    : headphones(headphonesOn), latencyMilliseconds(std::max(latency, 0))
{
    dxTracer.trace("(+) SoundManager");
    {
        PeriodRequest periods(latencyMilliseconds);
        device = alcOpenDevice(nullptr);
    }
    if (device == nullptr || !createContext()) {
        dxTracer.trace("(!) SoundManager : failed to create IDirectSound interface.");
        return;
    }
    reportLatency();
    if (SetPrimaryBufferFormat(channels, samplesPerSecond, bitsPerSample) != 0) {
        dxTracer.trace("(!) SoundManager : failed to set primary buffer format.");
    }
}

SoundManager::SoundManager(ALCdevice* loopbackDevice, int samplesPerSecond, bool headphonesOn, bool limiterOn)
    : device(loopbackDevice), headphones(headphonesOn), loopback(true), limiter(limiterOn),
      loopbackRate(samplesPerSecond)
{
    dxTracer.trace("(+) SoundManager");
    if (device == nullptr || !createContext()) {
        dxTracer.trace("(!) SoundManager : failed to create IDirectSound interface.");
    }
}

SoundManager::~SoundManager()
{
    dxTracer.trace("(-) SoundManager");
    mix->finishAll();
    mix->openLog(nullptr, {});
    if (context != nullptr) {
        if (alcGetCurrentContext() == context) {
            alcMakeContextCurrent(nullptr);
        }
        alcDestroyContext(context);
    }
    if (device != nullptr) {
        alcCloseDevice(device);
    }
}

std::unique_ptr<SoundManager> SoundManager::createLoopback(int samplesPerSecond, bool headphonesOn, bool limiterOn)
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        return nullptr;
    }
    auto openLoopback = deviceFunction<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    if (openLoopback == nullptr) {
        return nullptr;
    }
    std::unique_ptr<SoundManager> manager(
        new SoundManager(openLoopback(nullptr), samplesPerSecond, headphonesOn, limiterOn));
    if (!manager->hasDevice()) {
        return nullptr;
    }
    return manager;
}

int SoundManager::render(float* frames, int frameCount)
{
    if (!loopback || context == nullptr || frames == nullptr || frameCount < 0) {
        return -1;
    }
    auto renderSamples = deviceFunction<LPALCRENDERSAMPLESSOFT>(device, "alcRenderSamplesSOFT");
    if (renderSamples == nullptr) {
        return -1;
    }
    renderSamples(device, frames, frameCount);
    renderedFrames += uint64_t(frameCount);
    update();
    return 0;
}

double SoundManager::mixerSeconds() const
{
    if (loopback) {
        return double(renderedFrames) / double(loopbackRate);
    }
    if (device != nullptr && alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) {
        auto getInteger64 = deviceFunction<LPALCGETINTEGER64VSOFT>(device, "alcGetInteger64vSOFT");
        if (getInteger64 != nullptr) {
            ALCint64SOFT nanoseconds = 0;
            getInteger64(device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
            return double(nanoseconds) / 1.0e9;
        }
    }
    return 0.0;
}

void SoundManager::update()
{
    if (context != nullptr) {
        mix->update(mixerSeconds());
    }
}

int SoundManager::attributes(int* list, int capacity) const
{
    const int values[] = {
        ALC_HRTF_SOFT,      headphones ? ALC_TRUE : ALC_FALSE,
        ALC_MONO_SOURCES,   monoSources,
        ALC_STEREO_SOURCES, stereoSources,
        ALC_FREQUENCY,      loopback ? loopbackRate : outputRate,
    };
    // Updates a second: one for each period of the latency asked for.
    const int updatesPerSecond =
        latencyMilliseconds > 0 ? std::max(1, (1000 * outputPeriods + latencyMilliseconds / 2) / latencyMilliseconds)
                                : 0;
    const int refresh[] = {ALC_REFRESH, updatesPerSecond};
    const int loopbackValues[] = {
        ALC_FORMAT_CHANNELS_SOFT,
        ALC_STEREO_SOFT,
        ALC_FORMAT_TYPE_SOFT,
        ALC_FLOAT_SOFT,
    };
    // Nothing reaches full scale, even with speech over seven engines; the
    // master level leaves room so that the limiter seldom has work to do.
    const int limiterValues[] = {ALC_OUTPUT_LIMITER_SOFT, limiter ? ALC_TRUE : ALC_FALSE};
    int count = 0;
    for (int value : values) {
        if (count < capacity - 1) {
            list[count++] = value;
        }
    }
    if (!loopback && latencyMilliseconds > 0) {
        for (int value : refresh) {
            if (count < capacity - 1) {
                list[count++] = value;
            }
        }
    }
    if (loopback) {
        for (int value : loopbackValues) {
            if (count < capacity - 1) {
                list[count++] = value;
            }
        }
    }
    for (int value : limiterValues) {
        if (count < capacity - 1) {
            list[count++] = value;
        }
    }
    list[count] = 0;
    return count;
}

bool SoundManager::createContext()
{
    int list[32];
    attributes(list, 32);
    context = alcCreateContext(device, list);
    if (context == nullptr || !alcMakeContextCurrent(context)) {
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        context = nullptr;
        alcCloseDevice(device);
        device = nullptr;
        return false;
    }
    // DirectSound's distance rule: inverse distance, full level within 1 unit.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alListenerf(AL_GAIN, loopback ? 1.0f : masterGain);
    // A changed gain reaches its new value within the update after the next
    // one; a fade lasts that long (a loopback device moves it over one render).
    const double update = loopback ? 0.0 : double(updateFrames()) / double(outputRate);
    mix->setFadeSeconds(std::max(minimumFadeSeconds, 2.0 * update));

    // Pitched sounds (engines go up to twice their rate) alias audibly with
    // the default linear resampler; the band-limited sinc one does not.
    if (alIsExtensionPresent("AL_SOFT_source_resampler")) {
        auto resamplerName = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
        const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
        for (ALint i = 0; resamplerName != nullptr && i < count; ++i) {
            const ALchar* name = resamplerName(AL_RESAMPLER_NAME_SOFT, i);
            if (name != nullptr && containsSinc(name)) {
                resampler = i;
                break;
            }
        }
    }
    reportHrtf();
    return true;
}

void SoundManager::reportHrtf()
{
    ALCint hrtf = ALC_FALSE;
    ALCint status = ALC_HRTF_DISABLED_SOFT;
    alcGetIntegerv(device, ALC_HRTF_SOFT, 1, &hrtf);
    alcGetIntegerv(device, ALC_HRTF_STATUS_SOFT, 1, &status);
    const bool on = hrtf == ALC_TRUE;
    if (on == headphones) {
        dxTracer.trace("SoundManager : headphone mode %s, HRTF %s.", headphones ? "on" : "off", on ? "on" : "off");
    } else {
        // A user's configuration can force HRTF, or the device cannot take it.
        dxTracer.trace("(!) SoundManager : headphone mode %s, but HRTF is %s (status 0x%x).", headphones ? "on" : "off",
                       on ? "on" : "off", unsigned(status));
    }
}

bool SoundManager::hrtfEnabled() const
{
    if (device == nullptr) {
        return false;
    }
    ALCint hrtf = ALC_FALSE;
    alcGetIntegerv(device, ALC_HRTF_SOFT, 1, &hrtf);
    return hrtf == ALC_TRUE;
}

double SoundManager::outputLatencyMilliseconds() const
{
    if (device == nullptr || !alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) {
        return -1.0;
    }
    auto getInteger64 = deviceFunction<LPALCGETINTEGER64VSOFT>(device, "alcGetInteger64vSOFT");
    if (getInteger64 == nullptr) {
        return -1.0;
    }
    ALCint64SOFT nanoseconds = 0;
    getInteger64(device, ALC_DEVICE_LATENCY_SOFT, 1, &nanoseconds);
    return nanoseconds > 0 ? double(nanoseconds) / 1.0e6 : -1.0;
}

int SoundManager::updateFrames() const
{
    if (device == nullptr) {
        return 0;
    }
    ALCint frequency = 0;
    ALCint refresh = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    alcGetIntegerv(device, ALC_REFRESH, 1, &refresh);
    return refresh > 0 ? frequency / refresh : 0;
}

void SoundManager::reportLatency()
{
    dxTracer.trace("SoundManager : output updates of %d frames, latency %.1f ms (%d ms asked for).", updateFrames(),
                   outputLatencyMilliseconds(), latencyMilliseconds);
}

void SoundManager::setMasterGain(float gain)
{
    if (context != nullptr) {
        alListenerf(AL_GAIN, std::max(0.0f, gain));
    }
}

void SoundManager::setKindVolume(SoundKind kind, int percent)
{
    mix->setPercent(kind, percent);
}

int SoundManager::setHeadphones(bool on)
{
    headphones = on;
    if (context == nullptr) {
        dxTracer.trace("(!) SoundManager::setHeadphones : interface uninitialized.");
        return -1;
    }
    auto resetDevice = deviceFunction<LPALCRESETDEVICESOFT>(device, "alcResetDeviceSOFT");
    int list[32];
    attributes(list, 32);
    if (resetDevice == nullptr || !resetDevice(device, list)) {
        dxTracer.trace("(!) SoundManager::setHeadphones : failed to reset the device.");
        return -1;
    }
    reportHrtf();
    return hrtfEnabled() == on ? 0 : -1;
}

int SoundManager::SetPrimaryBufferFormat(int channels, int samplesPerSecond, int bitsPerSample)
{
    if (context == nullptr) {
        dxTracer.trace("(!) SoundManager::SetPrimaryBufferFormat : interface uninitialized.");
        return -1;
    }
    // The output stays stereo at its own rate; the request is checked as
    // DirectSound checked a primary buffer format, and otherwise only noted.
    if ((channels != 1 && channels != 2) || (bitsPerSample != 8 && bitsPerSample != 16) ||
        samplesPerSecond < Sound::minimumFrequency || samplesPerSecond > Sound::maximumFrequency) {
        dxTracer.trace("(!) SoundManager::SetPrimaryBufferFormat : failed to set format.");
        return -1;
    }
    return 0;
}

Sound* SoundManager::Create(const char* name, bool is3D, unsigned bufferCount)
{
    if (context == nullptr || name == nullptr || bufferCount == 0) {
        return nullptr;
    }
    return createSound(SoundCache::Format::Wave, name, is3D, bufferCount);
}

Sound* SoundManager::Create(int resourceId, bool is3D, unsigned bufferCount)
{
    // A file named like the built-in sound takes its place: the player's own,
    // or one in the shipped content.
    const std::string name = "#" + std::to_string(resourceId);
    const std::string file = gameFolders.contentFile(name);
    std::error_code error;
    const bool replaced = file != name && std::filesystem::is_regular_file(file, error);
    return Create(replaced ? file.c_str() : name.c_str(), is3D, bufferCount);
}

Sound* SoundManager::CreateOgg(const char* path, bool is3D, unsigned bufferCount)
{
    if (context == nullptr || path == nullptr || bufferCount == 0) {
        return nullptr;
    }
    return createSound(SoundCache::Format::Ogg, path, is3D, bufferCount);
}

Sound* SoundManager::createSound(SoundCache::Format fileFormat, const char* name, bool is3D, unsigned bufferCount)
{
    // An ordinary stereo sound has a buffer and a source for each channel.
    std::shared_ptr<SoundBuffer> buffer = cache.buffer(fileFormat, name, !is3D);
    if (!buffer) {
        return nullptr;
    }
    const unsigned voices = Sound::voicesFor(buffer->getFormat(), is3D);

    // The copies: one source each (two for stereo), all playing the buffers.
    alGetError();
    std::vector<unsigned> sources;
    for (unsigned copy = 0; copy < bufferCount; ++copy) {
        ALuint voiceSources[2] = {0, 0};
        alGenSources(ALsizei(voices), voiceSources);
        if (ALenum error = alGetError(); error != AL_NO_ERROR) {
            if (copy == 0) {
                SoundLoader::traceBufferError(unsigned(error), "no source left");
            } else {
                dxTracer.trace("(!) SoundManager::Create : Error duplicating the soundbuffer for the %uth time.", copy);
            }
            if (!sources.empty()) {
                alDeleteSources(ALsizei(sources.size()), sources.data());
            }
            return nullptr;
        }
        sources.insert(sources.end(), voiceSources, voiceSources + voices);
    }

    Sound* sound = new (std::nothrow) Sound(std::move(buffer), std::move(sources), is3D, resampler, mix);
    if (sound == nullptr) {
        // Without memory the constructor never ran: the names are still here.
        alDeleteSources(ALsizei(sources.size()), sources.data());
        dxTracer.trace("(!) SoundManager::Create : Out of memory.");
        return nullptr;
    }
    sound->setSoftwareOnly(softwareOnly);
    sound->setPanSign(reverseStereo ? -1 : 1);
    sound->setName(name);
    return sound;
}
