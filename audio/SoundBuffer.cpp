/*
 * Makes and frees the OpenAL buffers of one decoded sound. create copies the format, byte length
 * and seconds from the data, generates one buffer, or two for a stereo sound asked to split, and
 * then has upload fill them. Any OpenAL error or lack of memory yields null, and the half-made
 * object is destroyed with the buffers it generated.
 */
#include "audio/SoundBuffer.h"

#include <AL/al.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/SoundLoader.h"
#include "base/Tracer.h"

std::shared_ptr<SoundBuffer> SoundBuffer::create(const SoundData& data, bool splitChannels)
{
    std::shared_ptr<SoundBuffer> buffer(new (std::nothrow) SoundBuffer);
    if (!buffer) {
        dxTracer.trace("(!) SoundManager::Create : Out of memory.");
        return nullptr;
    }
    buffer->format = data.format;
    buffer->byteLength = data.byteLength();
    buffer->seconds = data.seconds();

    // Clears any earlier pending error so that the check below sees only alGenBuffers.
    alGetError();
    const unsigned count = splitChannels && data.format.channels == 2 ? 2 : 1;
    buffer->buffers.assign(count, 0);
    alGenBuffers(ALsizei(count), buffer->buffers.data());
    if (ALenum error = alGetError(); error != AL_NO_ERROR) {
        // Emptied so that the destructor deletes no names that were never generated.
        buffer->buffers.clear();
        SoundLoader::traceBufferError(unsigned(error), nullptr);
        return nullptr;
    }
    // The null return drops the only reference, so the destructor deletes the buffers just
    // generated.
    if (buffer->upload(data) != 0) {
        return nullptr;
    }
    return buffer;
}

SoundBuffer::~SoundBuffer()
{
    if (!buffers.empty()) {
        alDeleteBuffers(ALsizei(buffers.size()), buffers.data());
    }
}

int SoundBuffer::upload(const SoundData& data)
{
    const int alFormat = SoundLoader::openAlFormat(format);
    // Whole sample frames only; a trailing part frame is dropped.
    const uint32_t usable = data.frames() * format.blockAlign;
    alGetError();
    if (buffers.size() == 1) {
        alBufferData(buffers[0], alFormat, data.samples.data(), ALsizei(usable), ALsizei(format.samplesPerSecond));
    } else {
        // The two channels of each frame go to a mono buffer each.
        const unsigned sampleBytes = format.bitsPerSample / 8;
        // For 16-bit stereo with 1000 frames, blockAlign is 4, usable is 4000 and channelBytes is
        // 2000, so 1000 two-byte samples go to each side, the right side starting 2 bytes into
        // each frame.
        const uint32_t channelBytes = usable / 2;
        // At least one byte, so that the array is never of length zero.
        std::unique_ptr<uint8_t[]> channel(new (std::nothrow) uint8_t[std::max<uint32_t>(channelBytes, 1)]);
        if (!channel) {
            dxTracer.trace("(!) Sound::fillBufferWithSound : failed to lock buffer.");
            return -1;
        }
        const int monoFormat = sampleBytes == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
        for (unsigned side = 0; side < 2; ++side) {
            const uint8_t* from = data.samples.data() + side * sampleBytes;
            for (uint32_t frame = 0; frame < channelBytes / sampleBytes; ++frame) {
                std::memcpy(channel.get() + frame * sampleBytes, from + frame * format.blockAlign, sampleBytes);
            }
            alBufferData(buffers[side], monoFormat, channel.get(), ALsizei(channelBytes),
                         ALsizei(format.samplesPerSecond));
        }
    }
    if (alGetError() != AL_NO_ERROR) {
        dxTracer.trace("(!) Sound::fillBufferWithSound : failed to lock buffer.");
        return -1;
    }
    return 0;
}
