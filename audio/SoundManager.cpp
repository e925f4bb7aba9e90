#include "audio/SoundManager.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "audio/Sound.h"
#include "base/Tracer.h"

namespace {

// DirectSound's limits on a buffer's size, in bytes.
constexpr uint64_t minimumBufferBytes = 4;
constexpr uint64_t maximumBufferBytes = 0x0FFFFFFF;

template <typename Function> Function deviceFunction(ALCdevice* device, const char* name) {
    return reinterpret_cast<Function>(alcGetProcAddress(device, name));
}

bool containsSinc(const char* name) {
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("sinc") != std::string::npos;
}

bool isRegularFile(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// Closes a vorbisfile stream, and with it the file it took over.
struct OggStreamCloser {
    OggVorbis_File* stream;
    ~OggStreamCloser() { ov_clear(stream); }
};

void traceBufferError(unsigned code, const char* reason) {
    const char* name = alGetString(ALenum(code));
    dxTracer.trace("(!) SoundManager::Create : Error 0x%x creating soundbuffer. (%s%s%s)", code, name ? name : "OpenAL error",
                   reason ? ": " : "", reason ? reason : "");
}

} // namespace

SoundManager::SoundManager(void* /*window*/, int channels, int samplesPerSecond, int bitsPerSample, bool headphonesOn)
    : headphones(headphonesOn) {
    dxTracer.trace("(+) SoundManager");
    device = alcOpenDevice(nullptr);
    if (device == nullptr || !createContext()) {
        dxTracer.trace("(!) SoundManager : failed to create IDirectSound interface.");
        return;
    }
    if (SetPrimaryBufferFormat(channels, samplesPerSecond, bitsPerSample) != 0) {
        dxTracer.trace("(!) SoundManager : failed to set primary buffer format.");
    }
}

SoundManager::SoundManager(ALCdevice* loopbackDevice, int samplesPerSecond, bool headphonesOn)
    : device(loopbackDevice), headphones(headphonesOn), loopback(true), loopbackRate(samplesPerSecond) {
    dxTracer.trace("(+) SoundManager");
    if (device == nullptr || !createContext()) {
        dxTracer.trace("(!) SoundManager : failed to create IDirectSound interface.");
    }
}

SoundManager::~SoundManager() {
    dxTracer.trace("(-) SoundManager");
    if (context != nullptr) {
        if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device != nullptr) alcCloseDevice(device);
}

std::unique_ptr<SoundManager> SoundManager::createLoopback(int samplesPerSecond, bool headphonesOn) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto openLoopback = deviceFunction<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    if (openLoopback == nullptr) return nullptr;
    std::unique_ptr<SoundManager> manager(new SoundManager(openLoopback(nullptr), samplesPerSecond, headphonesOn));
    if (!manager->hasDevice()) return nullptr;
    return manager;
}

int SoundManager::render(float* frames, int frameCount) {
    if (!loopback || context == nullptr || frames == nullptr || frameCount < 0) return -1;
    auto renderSamples = deviceFunction<LPALCRENDERSAMPLESSOFT>(device, "alcRenderSamplesSOFT");
    if (renderSamples == nullptr) return -1;
    renderSamples(device, frames, frameCount);
    return 0;
}

int SoundManager::attributes(int* list, int capacity) const {
    const int values[] = {
        ALC_HRTF_SOFT, headphones ? ALC_TRUE : ALC_FALSE,
        ALC_MONO_SOURCES, monoSources,
        ALC_STEREO_SOURCES, stereoSources,
        ALC_FREQUENCY, loopback ? loopbackRate : outputRate,
    };
    const int loopbackValues[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
        ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        // Measurements want the samples exactly as mixed.
        ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
    };
    int count = 0;
    for (int value : values) {
        if (count < capacity - 1) list[count++] = value;
    }
    if (loopback) {
        for (int value : loopbackValues) {
            if (count < capacity - 1) list[count++] = value;
        }
    }
    list[count] = 0;
    return count;
}

bool SoundManager::createContext() {
    int list[32];
    attributes(list, 32);
    context = alcCreateContext(device, list);
    if (context == nullptr || !alcMakeContextCurrent(context)) {
        if (context != nullptr) alcDestroyContext(context);
        context = nullptr;
        alcCloseDevice(device);
        device = nullptr;
        return false;
    }
    // DirectSound's distance rule: inverse distance, full level within 1 unit.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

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

void SoundManager::reportHrtf() {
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

bool SoundManager::hrtfEnabled() const {
    if (device == nullptr) return false;
    ALCint hrtf = ALC_FALSE;
    alcGetIntegerv(device, ALC_HRTF_SOFT, 1, &hrtf);
    return hrtf == ALC_TRUE;
}

int SoundManager::setHeadphones(bool on) {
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

int SoundManager::SetPrimaryBufferFormat(int channels, int samplesPerSecond, int bitsPerSample) {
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

Sound* SoundManager::Create(const char* name, bool is3D, unsigned bufferCount) {
    if (context == nullptr || name == nullptr || bufferCount == 0) return nullptr;
    std::unique_ptr<WaveFile> waveFile(new (std::nothrow) WaveFile);
    if (!waveFile) {
        dxTracer.trace("(!) SoundManager::Create : Out of memory.");
        return nullptr;
    }
    if (waveFile->open(name, nullptr, WaveFile::readMode) != 0 || waveFile->getDataSize() == 0) {
        dxTracer.trace("(!) SoundManager::Create : Size of Wavefile == 0.");
        return nullptr;
    }
    const WaveFormat format = *waveFile->getFormat();
    const uint32_t size = waveFile->getDataSize();
    return createSound(format, size, is3D, bufferCount, std::move(waveFile), nullptr);
}

Sound* SoundManager::Create(int resourceId, bool is3D, unsigned bufferCount) {
    const std::string name = "#" + std::to_string(resourceId);
    return Create(name.c_str(), is3D, bufferCount);
}

Sound* SoundManager::CreateOgg(const char* path, bool is3D, unsigned bufferCount) {
    if (context == nullptr || path == nullptr || bufferCount == 0) return nullptr;
    std::FILE* file = isRegularFile(path) ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        dxTracer.trace("(!) SoundManager::Create : could not locate %s", path);
        return nullptr;
    }
    OggVorbis_File stream;
    if (ov_open(file, &stream, nullptr, 0) != 0) {
        // On failure the decoder leaves the file to its opener.
        std::fclose(file);
        dxTracer.trace("(!) SoundManager::Create : %s is not an Ogg Vorbis stream.", path);
        return nullptr;
    }
    OggStreamCloser closer{&stream};

    const vorbis_info* info = ov_info(&stream, -1);
    const ogg_int64_t frames = ov_pcm_total(&stream, -1);
    if (info == nullptr || frames < 0 || info->channels <= 0 || info->rate <= 0) {
        dxTracer.trace("(!) SoundManager::Create : %s is not an Ogg Vorbis stream.", path);
        return nullptr;
    }
    // Decoded to 16-bit PCM: 2 bytes a sample, channels samples a frame.
    WaveFormat format;
    format.formatTag = WaveFormat::pcmTag;
    format.channels = uint16_t(std::min(info->channels, 0xFFFF));
    format.samplesPerSecond = uint32_t(std::min<long>(info->rate, 0x7FFFFFFF));
    format.bitsPerSample = 16;
    format.blockAlign = uint16_t(format.channels * 2);
    format.averageBytesPerSecond = format.samplesPerSecond * format.blockAlign;
    // A damaged stream can claim up to 2^63 frames: a count past any buffer's
    // size is refused as it stands, before the byte count could wrap around.
    const uint64_t size = uint64_t(frames) > maximumBufferBytes ? maximumBufferBytes + 1 : uint64_t(frames) * format.blockAlign;
    return createSound(format, size, is3D, bufferCount, nullptr, &stream);
}

Sound* SoundManager::createSound(const WaveFormat& format, uint64_t dataSize, bool is3D, unsigned bufferCount,
                                 std::unique_ptr<WaveFile> waveFile, OggVorbis_File* oggStream) {
    if (Sound::openAlFormat(format) == 0) {
        traceBufferError(AL_INVALID_ENUM, "unsupported sample format");
        return nullptr;
    }
    if (dataSize < minimumBufferBytes || dataSize > maximumBufferBytes) {
        traceBufferError(AL_INVALID_VALUE, "unsupported buffer size");
        return nullptr;
    }

    alGetError();
    // An ordinary stereo sound has a buffer and a source for each channel.
    const unsigned voices = Sound::voicesFor(format, is3D);
    std::vector<unsigned> buffers(voices, 0);
    alGenBuffers(ALsizei(voices), buffers.data());
    if (ALenum error = alGetError(); error != AL_NO_ERROR) {
        traceBufferError(unsigned(error), nullptr);
        return nullptr;
    }
    // The copies: one source each (two for stereo), all playing the buffers.
    std::vector<unsigned> sources;
    for (unsigned copy = 0; copy < bufferCount; ++copy) {
        ALuint voiceSources[2] = {0, 0};
        alGenSources(ALsizei(voices), voiceSources);
        if (ALenum error = alGetError(); error != AL_NO_ERROR) {
            if (copy == 0) {
                traceBufferError(unsigned(error), "no source left");
            } else {
                dxTracer.trace("(!) SoundManager::Create : Error duplicating the soundbuffer for the %uth time.", copy);
            }
            if (!sources.empty()) alDeleteSources(ALsizei(sources.size()), sources.data());
            alDeleteBuffers(ALsizei(voices), buffers.data());
            return nullptr;
        }
        sources.insert(sources.end(), voiceSources, voiceSources + voices);
    }

    Sound* sound = new (std::nothrow)
        Sound(std::move(buffers), std::move(sources), uint32_t(dataSize), format, std::move(waveFile), oggStream, is3D, resampler);
    if (sound == nullptr) {
        // Without memory the constructor never ran: the names are still here.
        alDeleteSources(ALsizei(sources.size()), sources.data());
        alDeleteBuffers(ALsizei(buffers.size()), buffers.data());
        dxTracer.trace("(!) SoundManager::Create : Out of memory.");
        return nullptr;
    }
    sound->setSoftwareOnly(softwareOnly);
    sound->setPanSign(reverseStereo ? -1 : 1);
    return sound;
}
