#include "audio/Sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/SoundUpdates.h"
#include "base/Tracer.h"

namespace {

// DirectSound's attenuation scale: hundredths of a decibel, -10000 is silence.
constexpr int silentAttenuation = -10000;

// With HRTF off, OpenAL Soft's stereo output gives a mono source at azimuth a
// (radians, listener-relative, 0 in front, positive to the right) the gains
//   right = clamp(0.5 + 0.5 sin a' + k cos a', 0, 1)
//   left  = clamp(0.5 - 0.5 sin a' + k cos a', 0, 1)
// where in front a' = sign(a) min(1.5 |a|, pi/2). k is measured on the
// loopback device (a source straight ahead gets 0.59566 on both channels).
constexpr double frontCrossGain = 0.09566;
constexpr double frontStretch = 1.5;
constexpr double quarterTurn = 1.5707963267948966;

double nearChannelGain(double stretched)
{
    return std::clamp(0.5 + 0.5 * std::sin(stretched) + frontCrossGain * std::cos(stretched), 0.0, 1.0);
}
double farChannelGain(double stretched)
{
    return std::clamp(0.5 - 0.5 * std::sin(stretched) + frontCrossGain * std::cos(stretched), 0.0, 1.0);
}

// The placement of an ordinary sound for a DirectSound pan (hundredths of a dB
// taken off the far channel): the azimuth a and the gain of the near channel.
// far/near falls steadily from 1 at a' = 0 to 0 at a' = pi/2, so bisection
// finds the a' at which it equals 10^(-|pan| / 2000).
void panPlacement(int directSoundPan, double& azimuth, double& nearGain)
{
    const double ratio = std::pow(10.0, -std::abs(directSoundPan) / 2000.0);
    double low = 0.0;
    double high = quarterTurn;
    for (int step = 0; step < 48; ++step) {
        const double middle = 0.5 * (low + high);
        if (farChannelGain(middle) / nearChannelGain(middle) > ratio) {
            low = middle;
        } else {
            high = middle;
        }
    }
    const double stretched = directSoundPan == 0 ? 0.0 : high;
    nearGain = nearChannelGain(stretched);
    azimuth = std::copysign(stretched / frontStretch, double(directSoundPan));
}

// Ordinary sources may be boosted up to 1 / 0.59566 (+4.5 dB) so that a
// centred sound keeps its full level on both channels.
constexpr float ordinaryMaximumGain = 4.0f;

// At 60 degrees (stretched to 90) a source reaches one channel only, at full
// level: where the two channels of a stereo sound are placed.
constexpr double hardSide = quarterTurn / frontStretch;

// A channel of a stereo sound under a DirectSound pan: the channel on the far
// side loses |pan| hundredths of a dB.
float channelGain(int directSoundPan, bool leftChannel)
{
    const bool far = leftChannel ? directSoundPan > 0 : directSoundPan < 0;
    return far ? float(std::pow(10.0, -std::abs(directSoundPan) / 2000.0)) : 1.0f;
}

} // namespace

unsigned Sound::voicesFor(const WaveFormat& format, bool is3D)
{
    return !is3D && format.channels == 2 ? 2 : 1;
}

Sound::Sound(std::shared_ptr<SoundBuffer> sharedBuffer, std::vector<unsigned> sources, bool is3D, int resampler,
             std::shared_ptr<Mix> sharedMix)
    : buffer(std::move(sharedBuffer)), sources(std::move(sources)), mix(std::move(sharedMix)), is3D(is3D)
{
    dxTracer.trace("(+) Sound");
    if (buffer) {
        format = buffer->getFormat();
        byteLength = buffer->getByteLength();
        seconds = buffer->getSeconds();
    }
    voices = voicesFor(format, is3D);
    frequency = format.samplesPerSecond;
    if (!buffer || buffer->names().size() != voices || this->sources.size() % voices != 0) {
        this->sources.clear();
    }
    bufferCount = unsigned(this->sources.size() / voices);
    if (mix) {
        mix->attach(this);
    }

    // OpenAL places only mono sources in 3D; a stereo one would play
    // unplaced unless it is told to mix its channels into one point.
    const bool spatialize = is3D && format.channels > 1 && alIsExtensionPresent("AL_SOFT_source_spatialize");
    for (size_t i = 0; i < this->sources.size(); ++i) {
        const unsigned source = this->sources[i];
        if (spatialize) {
            alSourcei(source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
        }
        alSourcei(source, AL_BUFFER, ALint(buffer->names()[i % voices]));
        if (resampler >= 0) {
            alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, resampler);
        }
        if (is3D) {
            // DirectSound's defaults: inverse distance from 1 unit on, rolloff 1,
            // the source at the listener until it is placed.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
            alSourcef(source, AL_REFERENCE_DISTANCE, parameters3D.minDistance);
            alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        } else {
            // Placed around the listener's head by the pan, at any distance.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            alSourcef(source, AL_MAX_GAIN, ordinaryMaximumGain);
            if (voices == 2) {
                const double side = i % 2 == 0 ? -hardSide : hardSide;
                alSource3f(source, AL_POSITION, float(std::sin(side)), 0.0f, float(-std::cos(side)));
            }
        }
    }
    if (is3D) {
        applyGain();
    } else {
        setPan(0);
    }
}

Sound::~Sound()
{
    const bool heard = mix && audible();
    if (mix) {
        mix->detach(this);
    }
    if (heard) {
        // Deleted while heard: the sources fade out and go afterwards, with
        // the buffer they still play.
        stopping = true;
        applyGain();
        mix->log("stop", name);
        mix->release(std::move(sources), std::move(buffer));
    } else if (!sources.empty()) {
        alSourceStopv(ALsizei(sources.size()), sources.data());
        alDeleteSources(ALsizei(sources.size()), sources.data());
    }
    if (filter != 0) {
        if (auto deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"))) {
            deleteFilters(1, &filter);
        }
    }
    // The buffer goes with the last sound that holds it, after the sources
    // that played it are gone.
    buffer.reset();
    dxTracer.trace("(-) Sound");
}

int Sound::Play(int /*priority*/, bool loop)
{
    if (sources.empty()) {
        return -1;
    }
    if (stopping) {
        // Played again while it fades: the fade is taken back and the copies
        // go on from where they are.
        stopping = false;
        mix->cancelFade(this);
        applyGain();
    }

    // The first copy that is not playing; when all play, one of them at
    // random goes on where it is, with the new looping setting.
    unsigned chosen = bufferCount;
    for (unsigned copy = 0; copy < bufferCount; ++copy) {
        ALint state = AL_STOPPED;
        alGetSourcei(copySources(copy)[0], AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            chosen = copy;
            break;
        }
    }
    if (chosen == bufferCount) {
        chosen = unsigned(std::rand()) % bufferCount;
    }

    alGetError();
    const unsigned* copy = copySources(chosen);
    for (unsigned voice = 0; voice < voices; ++voice) {
        alSourcei(copy[voice], AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
    ALint state = AL_STOPPED;
    alGetSourcei(copy[0], AL_SOURCE_STATE, &state);
    // A paused copy resumes where it stopped; one that played to its end, or
    // never played, starts from its beginning (or where rewind put it). The
    // two channels of a stereo copy start in the same sample.
    if (state != AL_PLAYING) {
        alSourcePlayv(ALsizei(voices), copy);
    }

    const ALenum error = alGetError();
    if (error == AL_NO_ERROR && mix) {
        mix->log("play", name);
        if (kind == SoundKind::Speech) {
            mix->speechStarted(this);
        }
    }
    switch (error) {
    case AL_NO_ERROR: return 0;
    case AL_INVALID_NAME:
    case AL_INVALID_OPERATION: dxTracer.trace("(!) Sound::Play : DSERR_INVALIDCALL"); return -1;
    case AL_OUT_OF_MEMORY: dxTracer.trace("(!) Sound::Play : E_FAIL"); return -1;
    default: dxTracer.trace("(!) Sound::Play : unknown error"); return -1;
    }
}

int Sound::stop()
{
    if (sources.empty()) {
        return -1;
    }
    if (stopping) {
        return 0;
    }
    if (mix && audible()) {
        // Cutting a waveform mid-way clicks: the gain goes to 0 first (the
        // mixer moves it there over one update) and the copies pause when
        // the mix says the fade is over.
        alGetError();
        stopping = true;
        applyGain();
        mix->log("stop", name);
        mix->fadeOut(this);
        return alGetError() == AL_NO_ERROR ? 0 : -1;
    }
    // Pausing keeps each copy's position, as a stopped DirectSound buffer does.
    alGetError();
    alSourcePausev(ALsizei(sources.size()), sources.data());
    return alGetError() == AL_NO_ERROR ? 0 : -1;
}

void Sound::finishStop()
{
    if (!stopping) {
        return;
    }
    alSourcePausev(ALsizei(sources.size()), sources.data());
    stopping = false;
    applyGain();
}

bool Sound::audible() const
{
    if (sources.empty()) {
        return false;
    }
    ALint state = AL_STOPPED;
    bool playing = false;
    for (unsigned source : sources) {
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        playing = playing || state == AL_PLAYING;
    }
    if (!playing) {
        return false;
    }
    const float kindGain = mix ? mix->gain(kind) : 1.0f;
    return kindGain > 0.0f && (is3D || volumeGain > 0.0f);
}

int Sound::rewind()
{
    if (sources.empty()) {
        return -1;
    }
    if (stopping) {
        // The fade is nearly silent already; the copies pause now.
        mix->cancelFade(this);
        finishStop();
    }
    alGetError();
    // Both channels of a stereo copy move in the same mixing step.
    SoundUpdates together(voices > 1);
    for (unsigned source : sources) {
        alSourcei(source, AL_SAMPLE_OFFSET, 0);
    }
    return alGetError() == AL_NO_ERROR ? 0 : -1;
}

bool Sound::isPlaying() const
{
    if (stopping) {
        return false;
    }
    for (unsigned source : sources) {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
            return true;
        }
    }
    return false;
}

void Sound::applyGain()
{
    // The kind's volume is an amplitude factor on top of the sound's own; a
    // sound fading out goes to silence.
    const float kindGain = stopping ? 0.0f : mix ? mix->gain(kind) : 1.0f;
    SoundUpdates together(voices > 1);
    for (size_t i = 0; i < sources.size(); ++i) {
        if (is3D) {
            alSourcef(sources[i], AL_GAIN, muffledGain * kindGain);
            continue;
        }
        const float pan = voices == 1 ? panGain : i % 2 == 0 ? leftGain : rightGain;
        alSourcef(sources[i], AL_GAIN, volumeGain * pan * kindGain);
    }
}

void Sound::setKind(SoundKind newKind)
{
    kind = newKind;
    if (!sources.empty()) {
        applyGain();
    }
}

int Sound::setMuffled(int attenuation, float highFrequencyGain)
{
    if (sources.empty() || !is3D) {
        return -1;
    }
    muffledGain = float(std::pow(10.0, std::clamp(attenuation, silentAttenuation, 0) / 2000.0));
    applyGain();
    // The low-pass of the effects extension: a shelf that leaves the gain
    // below about 5 kHz and takes the highs down to the given share.
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    if (device == nullptr || !alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
        return -1;
    }
    const auto genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
    const auto filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
    const auto filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
    if (genFilters == nullptr || filteri == nullptr || filterf == nullptr) {
        return -1;
    }
    if (filter == 0) {
        genFilters(1, &filter);
        filteri(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    }
    filterf(filter, AL_LOWPASS_GAIN, 1.0f);
    filterf(filter, AL_LOWPASS_GAINHF, std::clamp(highFrequencyGain, 0.0f, 1.0f));
    for (const unsigned source : sources) {
        alSourcei(source, AL_DIRECT_FILTER, ALint(filter));
    }
    return alGetError() == AL_NO_ERROR ? 0 : -1;
}

void Sound::setVolume(int percent)
{
    if (sources.empty() || is3D) {
        return;
    }
    // 100 x percent - 10000 hundredths of a dB, within -10000 (silence) .. 0.
    const int attenuation = percent < 0 ? silentAttenuation : percent > 100 ? 0 : 100 * percent - 10000;
    volumeGain = attenuation <= silentAttenuation ? 0.0f : float(std::pow(10.0, attenuation / 2000.0));
    applyGain();
}

void Sound::setPan(int position)
{
    if (sources.empty() || is3D) {
        return;
    }
    // DirectSound pan: hundredths of a dB taken off the far channel, -10000..10000.
    const int directSoundPan = position == 0 ? 0 : panSign * std::clamp(position, -100, 100) * 100;
    if (voices == 2) {
        leftGain = channelGain(directSoundPan, true);
        rightGain = channelGain(directSoundPan, false);
    } else {
        double azimuth = 0.0;
        double nearGain = 1.0;
        panPlacement(directSoundPan, azimuth, nearGain);
        panGain = float(1.0 / nearGain);
        for (unsigned source : sources) {
            alSource3f(source, AL_POSITION, float(std::sin(azimuth)), 0.0f, float(-std::cos(azimuth)));
        }
    }
    applyGain();
}

void Sound::setFrequency(int hertz)
{
    if (sources.empty()) {
        return;
    }
    frequency = unsigned(std::clamp(hertz, minimumFrequency, maximumFrequency));
    const float pitch = float(frequency) / float(format.samplesPerSecond);
    SoundUpdates together(voices > 1);
    for (unsigned source : sources) {
        alSourcef(source, AL_PITCH, pitch);
    }
}

int Sound::InitializeBuffer3D(unsigned index)
{
    if (buffer3DIndex >= 0) {
        dxTracer.trace("(!) Sound::initializeBuffer3D : already initialized");
        return -1;
    }
    if (index >= bufferCount) {
        dxTracer.trace("(!) Sound::InitializeBuffer3D : index out of range");
        return -1;
    }
    if (!is3D) {
        dxTracer.trace("(!) Sound::InitializeBuffer3D : QueryInterface failed.");
        return -1;
    }
    buffer3DIndex = int(index);
    parameters3D = Parameters3D();
    return 0;
}

void Sound::setPosition(float x, float y, float z)
{
    if (buffer3DIndex < 0) {
        return;
    }
    parameters3D.x = x;
    parameters3D.y = y;
    parameters3D.z = z;
    // DirectSound's axes are left-handed (+z in front), OpenAL's right-handed
    // (-z in front): the same place has the opposite z.
    alSource3f(copySources(unsigned(buffer3DIndex))[0], AL_POSITION, x, y, -z);
}
