/*
 * Reads the sample data of RIFF WAVE files and writes new ones, from a file on disk or from bytes
 * held in memory. Every open goes through beginOpen. Reading then runs openForReading: readMmio
 * checks the RIFF header and decodes the "fmt " record, resetFile finds the "data" chunk, and read
 * hands out data bytes in order. Writing runs writeMmio to lay down the RIFF, "fmt " and "fact"
 * chunks with placeholder sizes, resetFile to start the data chunk, write to append samples, and
 * close to fill in the sizes. All byte access goes through readAt and writeAt with absolute
 * offsets, so the stream position carries no state between calls.
 */
#include "audio/WaveFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>
#include <sys/stat.h>

#include "audio/EmbeddedResource.h"
#include "base/LittleEndian.h"
#include "base/RegularFile.h"
#include "base/Tracer.h"

namespace {

// Packs the four characters in file order, the first in the low byte, so the value equals what
// readLe32 gives for those four bytes of a chunk header and an identifier compares as one integer.
constexpr uint32_t fourCc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t riffId = fourCc('R', 'I', 'F', 'F');
constexpr uint32_t listId = fourCc('L', 'I', 'S', 'T');
constexpr uint32_t waveId = fourCc('W', 'A', 'V', 'E');
constexpr uint32_t fmtId = fourCc('f', 'm', 't', ' ');
constexpr uint32_t factId = fourCc('f', 'a', 'c', 't');
constexpr uint32_t dataId = fourCc('d', 'a', 't', 'a');

// Chunk header: identifier and size, 4 bytes each; RIFF and LIST chunks
// follow it with a 4-byte form type.
constexpr uint64_t chunkHeaderSize = 8;
// The format fields every "fmt " chunk has, and the record with its extra size.
constexpr uint32_t baseFormatSize = 16;
constexpr uint32_t extendedFormatSize = 18;

} // namespace

// Linear search of the built-in table that ignores case; the first entry whose name matches wins,
// and a null name finds nothing.
const EmbeddedResource* findEmbeddedResource(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < embeddedResourceCount; ++i) {
        if (strcasecmp(embeddedResources[i].name, name) == 0) {
            return &embeddedResources[i];
        }
    }
    return nullptr;
}

WaveFile::WaveFile()
{
    dxTracer.trace("(+) WaveFile");
}

// For a file being written, close() first writes the chunk sizes, so a WaveFile dropped without
// close() still ends with a complete header when that succeeds.
WaveFile::~WaveFile()
{
    if (close() != 0 && file != nullptr) {
        // A write that could not be completed still gives its file back.
        std::fclose(file);
        file = nullptr;
    }
    dxTracer.trace("(-) WaveFile");
}

// mode is set only after close(), so a file still being written is finished under its old mode
// before the new open takes over.
bool WaveFile::beginOpen(const char* name, int openMode)
{
    if (name == nullptr) {
        return false;
    }
    if (isOpen()) {
        close();
    }
    format.reset();
    dataSize = 0;
    mode = openMode;
    return true;
}

// Any mode other than readMode writes; with a null writeFormat that path fails before fopen, so no
// file is created.
int WaveFile::open(const char* name, const WaveFormat* writeFormat, int openMode)
{
    if (!beginOpen(name, openMode)) {
        return -1;
    }

    if (mode != readMode) {
        // "w+b" creates or empties the file and also allows reading, which closeWriting needs when
        // it reads the finished header back through readMmio.
        if (writeFormat == nullptr || (file = std::fopen(name, "w+b")) == nullptr) {
            dxTracer.trace("(!) WaveFile::open : failed to open MMIO for %s.", name);
            return -1;
        }
        if (writeMmio(*writeFormat) != 0) {
            std::fclose(file);
            file = nullptr;
            dxTracer.trace("(!) WaveFile::open : failed to write MMIO for %s.", name);
            return -1;
        }
        if (resetFile() != 0) {
            dxTracer.trace("(!) WaveFile::open : failed to reset file %s.", name);
            return -1;
        }
        return 0;
    }

    // A file in the working directory comes first, so a file named like a
    // built-in sound takes its place.
    if (isRegularFile(name) && (file = std::fopen(name, "rb")) != nullptr) {
        return openForReading(name);
    }
    // Reached only when no regular file of that name could be opened; the name is then looked up
    // among the built-in sounds, ignoring case.
    const EmbeddedResource* resource = findEmbeddedResource(name);
    if (resource == nullptr) {
        dxTracer.trace("(!) WaveFile::open : failed to locate %s.", name);
        return -1;
    }
    return openImage(name, resource->bytes, resource->size);
}

int WaveFile::openImage(const char* name, const unsigned char* bytes, std::size_t size)
{
    if (!beginOpen(name, readMode)) {
        return -1;
    }
    // beginOpen has already closed any previous file, so an empty or null image leaves the object
    // closed rather than still holding the old source.
    if (bytes == nullptr || size == 0) {
        dxTracer.trace("(!) WaveFile::open : failed to retrieve size of %s.", name);
        return -1;
    }
    image = bytes;
    imageSize = size;
    return openForReading(name);
}

int WaveFile::openForReading(const char* name)
{
    // A header that fails to parse closes the source, so isOpen() is false afterwards.
    if (readMmio() != 0) {
        dxTracer.trace("(!) WaveFile::open : failed to read MMIO for %s.", name);
        close();
        return -1;
    }
    if (resetFile() != 0) {
        dxTracer.trace("(!) WaveFile::open : failed to reset file %s.", name);
        return -1;
    }
    // dataSize keeps the size the data chunk claims, while dataChunk.size is counted down by read.
    dataSize = dataChunk.size;
    return 0;
}

// Caps the claimed size by the bytes behind the data chunk's start. For example, a chunk claiming
// 1000 bytes at offset 44 of a 544-byte file gives 500, and a chunk starting at or past the end
// gives 0.
uint32_t WaveFile::getDataPresent() const
{
    if (dataSize == 0 || dataChunk.dataOffset >= containerSize) {
        return 0;
    }
    return uint32_t(std::min<uint64_t>(dataSize, containerSize - dataChunk.dataOffset));
}

// In memory, a request running past the end is cut to what remains, and an offset at or past the
// end gives 0 bytes without setting ioFailed.
std::size_t WaveFile::readAt(uint64_t offset, void* destination, std::size_t count)
{
    if (count == 0) {
        return 0;
    }
    if (image != nullptr) {
        if (offset >= imageSize) {
            return 0;
        }
        const std::size_t available = std::min<uint64_t>(count, imageSize - offset);
        std::memcpy(destination, image + offset, available);
        return available;
    }
    if (file == nullptr) {
        return 0;
    }
    // Clears the stream's error and end flags so that ferror below reports only this read; a short
    // read at the end of the file is not counted as a failure.
    std::clearerr(file);
    if (fseeko(file, off_t(offset), SEEK_SET) != 0) {
        ioFailed = true;
        return 0;
    }
    const std::size_t got = std::fread(destination, 1, count, file);
    if (std::ferror(file)) {
        ioFailed = true;
    }
    return got;
}

// Seeks before every write, so header rewrites near the start and appends at dataPosition do not
// depend on where the stream was left. True means every byte was handed to the stream; nothing is
// flushed here.
bool WaveFile::writeAt(uint64_t offset, const void* source, std::size_t count)
{
    if (file == nullptr || fseeko(file, off_t(offset), SEEK_SET) != 0) {
        return false;
    }
    return std::fwrite(source, 1, count, file) == count;
}

// found is written only on a match; its dataOffset is the byte after the header, which for a RIFF
// or LIST chunk is the form type. Example of a step: a chunk of size 5 at offset 12 takes 8 header
// bytes, 5 content bytes and one pad byte, so the next header is looked for at 12 + 8 + 5 + 1 =
// 26.
bool WaveFile::findChunk(uint32_t id, uint64_t start, uint64_t end, Chunk& found)
{
    // Each step moves at least one header forward, so the walk ends at the
    // parent's end or at the first header that is not all there.
    for (uint64_t position = start; position < end;) {
        // The 8-byte header plus room for a form type in bytes 8 to 11.
        uint8_t header[12];
        if (readAt(position, header, chunkHeaderSize) != chunkHeaderSize) {
            return false;
        }
        const uint32_t chunkId = readLe32(header);
        const uint32_t chunkSize = readLe32(header + 4);
        if (chunkId == id) {
            // formType stays 0 unless the match is a RIFF or LIST chunk.
            found = Chunk{chunkId, chunkSize, 0, position + chunkHeaderSize};
            if (id == riffId || id == listId) {
                if (readAt(position + chunkHeaderSize, header + 8, 4) != 4) {
                    return false;
                }
                found.formType = readLe32(header + 8);
            }
            return true;
        }
        // Chunk contents are padded to an even length.
        position += chunkHeaderSize + chunkSize + (chunkSize & 1);
    }
    return false;
}

int WaveFile::readMmio()
{
    if (!isOpen()) {
        return -1;
    }
    struct stat status;
    // Taken first because later checks compare offsets against it; when the file's size cannot be
    // read it is 0.
    containerSize = image != nullptr ? imageSize : fstat(fileno(file), &status) == 0 ? uint64_t(status.st_size) : 0;

    uint8_t header[12];
    // Twelve bytes are asked for but eight are enough at first; the form type is required only
    // once the identifier shows a RIFF or LIST chunk.
    const std::size_t got = readAt(0, header, sizeof header);
    if (got < chunkHeaderSize) {
        dxTracer.trace("(!) WaveFile::readMmio : failed to descend to MMIO.");
        return -1;
    }
    // The RIFF chunk's contents, starting with its form type, begin at offset 8.
    riffChunk = Chunk{readLe32(header), readLe32(header + 4), 0, chunkHeaderSize};
    if (riffChunk.id == riffId || riffChunk.id == listId) {
        if (got < sizeof header) {
            dxTracer.trace("(!) WaveFile::readMmio : failed to descend to MMIO.");
            return -1;
        }
        riffChunk.formType = readLe32(header + 8);
    }
    // Only a RIFF chunk with form type WAVE is accepted; a LIST chunk at the top also fails here.
    if (riffChunk.id != riffId || riffChunk.formType != waveId) {
        dxTracer.trace("(!) WaveFile::readMmio : invalid wavefile.");
        return -1;
    }

    Chunk fmt;
    const uint64_t riffEnd = riffChunk.dataOffset + riffChunk.size;
    // The search starts at 12, just after the form type, and is bounded by the RIFF size; a RIFF
    // size of 36, for example, keeps it to headers starting below 44.
    if (!findChunk(fmtId, riffChunk.dataOffset + 4, riffEnd, fmt)) {
        dxTracer.trace("(!) WaveFile::readMmio : failed to descend to MMIO.");
        return -1;
    }
    // The 16 common bytes must lie inside the chunk; a longer chunk is allowed, and bytes past
    // those read below are skipped.
    if (fmt.size < baseFormatSize) {
        dxTracer.trace("(!) WaveFile::readMmio : 'fmt' chunk too short.");
        return -1;
    }
    uint8_t fields[baseFormatSize];
    if (readAt(fmt.dataOffset, fields, sizeof fields) != sizeof fields) {
        dxTracer.trace("(!) WaveFile::readMmio : error reading the actual MMIO.");
        return -1;
    }

    // Built in a local pointer and moved into format only at the end, so every failed step leaves
    // format as it was.
    std::unique_ptr<WaveFormat> record(new (std::nothrow) WaveFormat);
    if (!record) {
        dxTracer.trace("(!) WaveFile::readMmio : failed to allocate memory for waveformat.");
        return -1;
    }
    record->formatTag = readLe16(fields);
    record->channels = readLe16(fields + 2);
    record->samplesPerSecond = readLe32(fields + 4);
    record->averageBytesPerSecond = readLe32(fields + 8);
    record->blockAlign = readLe16(fields + 12);
    record->bitsPerSample = readLe16(fields + 14);
    // PCM reads only the 16 bytes, even when the chunk also holds an extra size field.
    if (record->formatTag != WaveFormat::pcmTag) {
        // Other formats carry an extra size and that many bytes behind it.
        uint8_t extraSize[2];
        if (readAt(fmt.dataOffset + baseFormatSize, extraSize, 2) != 2) {
            dxTracer.trace("(!) WaveFile::readMmio : error reading the actual MMIO.");
            return -1;
        }
        // Before resize, the check below requires the whole record to lie inside the file: extra
        // size 22 at content offset 20 needs at least 20 + 18 + 22 = 60 bytes, and a shorter file
        // fails before anything is allocated.
        record->extraSize = readLe16(extraSize);
        // The extra bytes must be there before room is made for them.
        if (fmt.dataOffset + extendedFormatSize + record->extraSize > containerSize) {
            dxTracer.trace("(!) WaveFile::readMmio : error reading the actual MMIO.");
            return -1;
        }
        record->extra.resize(record->extraSize);
        if (readAt(fmt.dataOffset + extendedFormatSize, record->extra.data(), record->extraSize) != record->extraSize) {
            dxTracer.trace("(!) WaveFile::readMmio : error reading the actual MMIO.");
            return -1;
        }
    }
    format = std::move(record);
    return 0;
}

int WaveFile::resetFile()
{
    if (!isOpen()) {
        return -1;
    }
    if (mode == readMode) {
        // The data chunk is looked up again from just behind the form type.
        const uint64_t riffEnd = riffChunk.dataOffset + riffChunk.size;
        // Searching again from offset 12 means a second resetFile restarts reading at the first
        // data byte with dataChunk.size back at the full claimed size.
        if (!findChunk(dataId, riffChunk.dataOffset + 4, riffEnd, dataChunk)) {
            dxTracer.trace("(!) WaveFile::resetFile : failed to descend to MMIO.");
            return -1;
        }
        dataPosition = dataChunk.dataOffset;
        return 0;
    }

    // Writing: an empty "data" chunk whose size close() fills in.
    if (!writeChunkHeader(dataPosition, dataId, 0)) {
        dxTracer.trace("(!) WaveFile::resetFile : failed to create data chunk.");
        return -1;
    }
    // writeMmio left dataPosition just past the "fact" chunk, so for PCM the data header sits at
    // 48 and samples start at 56.
    dataChunk = Chunk{dataId, 0, 0, dataPosition + chunkHeaderSize};
    dataPosition = dataChunk.dataOffset;
    return 0;
}

int WaveFile::read(void* destination, uint32_t size, uint32_t* bytesRead)
{
    if (!isOpen() || mode != readMode || destination == nullptr || bytesRead == nullptr) {
        return -1;
    }
    *bytesRead = 0;

    // At most what the chunk still claims; once that reaches 0, a read returns 0 with *bytesRead
    // 0, which marks the end of the data.
    const uint32_t count = std::min(size, dataChunk.size);
    // Counted down by the whole request before reading, so a short read below still uses up those
    // bytes.
    dataChunk.size -= count;
    ioFailed = false;
    // Cleared first because readAt only ever sets it.
    const std::size_t got = readAt(dataPosition, destination, count);
    dataPosition += got;
    if (ioFailed) {
        dxTracer.trace("(!) WaveFile::read : failed to advance MMIO.");
        return -1;
    }
    // The data chunk claims more bytes than the file holds.
    if (got < count) {
        // dataPosition has still moved past the bytes that did arrive, and *bytesRead stays 0.
        return -1;
    }
    *bytesRead = count;
    return 0;
}

// Appends at dataPosition; a failed write leaves dataPosition where it was.
int WaveFile::write(const void* source, uint32_t size, uint32_t* bytesWritten)
{
    if (file == nullptr || mode == readMode || source == nullptr || bytesWritten == nullptr) {
        return -1;
    }
    *bytesWritten = 0;
    if (!writeAt(dataPosition, source, size)) {
        dxTracer.trace("(!) WaveFile::write : failed to advance MMIO.");
        return -1;
    }
    dataPosition += size;
    *bytesWritten = size;
    return 0;
}

bool WaveFile::writeChunkHeader(uint64_t offset, uint32_t id, uint32_t size)
{
    uint8_t header[chunkHeaderSize];
    writeLe32(header, id);
    writeLe32(header + 4, size);
    return writeAt(offset, header, sizeof header);
}

// For PCM the header takes 48 bytes: the RIFF header and form type at 0 to 11, the "fmt " header
// at 12 with its 16 bytes at 20, the "fact" header at 36 with its value at 44, and resetFile then
// adds the data header at 48.
int WaveFile::writeMmio(const WaveFormat& writeFormat)
{
    // RIFF header with form type; its size is filled in by close().
    uint8_t form[4];
    writeLe32(form, waveId);
    if (!writeChunkHeader(0, riffId, 0) || !writeAt(chunkHeaderSize, form, sizeof form)) {
        dxTracer.trace("(!) WaveFile::writeMmio : failed to create RIFF chunk.");
        return -1;
    }
    riffChunk = Chunk{riffId, 0, waveId, chunkHeaderSize};

    // PCM is written as its 16 bytes, every other format with extra size and bytes.
    const bool pcm = writeFormat.formatTag == WaveFormat::pcmTag;
    // The smaller of the declared size and the bytes actually in extra, so copy_n never reads past
    // the vector.
    const uint16_t extraSize =
        pcm ? 0 : uint16_t(std::min<std::size_t>(writeFormat.extraSize, writeFormat.extra.size()));
    const uint32_t fmtSize = pcm ? baseFormatSize : extendedFormatSize + extraSize;
    const uint64_t fmtOffset = riffChunk.dataOffset + 4;
    if (!writeChunkHeader(fmtOffset, fmtId, fmtSize)) {
        dxTracer.trace("(!) WaveFile::writeMmio : failed to create the fmt chunk.");
        return -1;
    }
    // Zero-filled, and one byte longer when fmtSize is odd: an extra size of 1 gives fmtSize 19
    // and 20 bytes written, the last one the pad.
    std::vector<uint8_t> fields(fmtSize + (fmtSize & 1), 0);
    writeLe16(&fields[0], writeFormat.formatTag);
    writeLe16(&fields[2], writeFormat.channels);
    writeLe32(&fields[4], writeFormat.samplesPerSecond);
    writeLe32(&fields[8], writeFormat.averageBytesPerSecond);
    writeLe16(&fields[12], writeFormat.blockAlign);
    writeLe16(&fields[14], writeFormat.bitsPerSample);
    if (!pcm) {
        writeLe16(&fields[16], extraSize);
        std::copy_n(writeFormat.extra.begin(), extraSize, fields.begin() + extendedFormatSize);
    }
    // The pad byte of an odd-sized chunk is written with it (ascending).
    if (!writeAt(fmtOffset + chunkHeaderSize, fields.data(), fields.size())) {
        dxTracer.trace("(!) WaveFile::writeMmio : failed to write the fmt chunk.");
        return -1;
    }

    // A "fact" chunk whose sample count stays unknown (all bits set).
    const uint64_t factHeader = fmtOffset + chunkHeaderSize + fields.size();
    if (!writeChunkHeader(factHeader, factId, 4)) {
        dxTracer.trace("(!) WaveFile::writeMmio : failed to create fact chunk.");
        return -1;
    }
    uint8_t unknown[4];
    writeLe32(unknown, 0xFFFFFFFFu);
    if (!writeAt(factHeader + chunkHeaderSize, unknown, sizeof unknown)) {
        dxTracer.trace("(!) WaveFile::writeMmio : failed to write fact chunk.");
        return -1;
    }
    factOffset = factHeader + chunkHeaderSize;
    dataPosition = factOffset + sizeof unknown;
    // Flushed so the header is in the file before any sample data is written.
    if (std::fflush(file) != 0) {
        dxTracer.trace("(!) WaveFile::writeMmio : failed to ascend out of fact chunk.");
        return -1;
    }
    return 0;
}

// A file being written is finished by closeWriting and, if that fails, left as it stands;
// otherwise the file or image is let go, and the parsed format and data size are kept.
int WaveFile::close()
{
    if (mode != readMode && file != nullptr) {
        return closeWriting();
    }
    if (file != nullptr) {
        std::fclose(file);
    }
    file = nullptr;
    image = nullptr;
    imageSize = 0;
    containerSize = 0;
    return 0;
}

// Example: 1001 data bytes from offset 56 leave dataPosition at 1057; the data size is written as
// 1001, a pad byte goes to 1057, end is 1058, and the RIFF size becomes 1050.
int WaveFile::closeWriting()
{
    if (std::fflush(file) != 0) {
        dxTracer.trace("(!) WaveFile::close : error setting MMIO info.");
        return -1;
    }
    // Data chunk: its size, and a pad byte after an odd number of bytes.
    const uint64_t written = dataPosition - dataChunk.dataOffset;
    const uint8_t pad = 0;
    if (!writeChunkHeader(dataChunk.dataOffset - chunkHeaderSize, dataId, uint32_t(written)) ||
        ((written & 1) != 0 && !writeAt(dataPosition, &pad, 1))) {
        dxTracer.trace("(!) WaveFile::close : error ascending to the data chunk.");
        return -1;
    }
    const uint64_t end = dataPosition + (written & 1);
    if (!writeChunkHeader(0, riffId, uint32_t(end - chunkHeaderSize))) {
        dxTracer.trace("(!) WaveFile::close : error ascending to the data chunk.");
        return -1;
    }
    // Reading the finished header back checks it and sets riffChunk from the file, so findChunk
    // below can reach the "fact" chunk.
    if (std::fflush(file) != 0 || readMmio() != 0) {
        dxTracer.trace("(!) WaveFile::close : error descending to the data chunk.");
        return -1;
    }
    // The "fact" chunk gets a sample count of 0, as it always had.
    Chunk fact;
    if (findChunk(factId, riffChunk.dataOffset + 4, end, fact) && fact.size >= 4) {
        uint8_t zero[4] = {0, 0, 0, 0};
        writeAt(fact.dataOffset, zero, sizeof zero);
    }
    if (std::fflush(file) != 0) {
        dxTracer.trace("(!) WaveFile::close : error ascending out of RIFF chunk.");
        return -1;
    }
    std::fclose(file);
    file = nullptr;
    // Back in readMode with file null, a later close() or the destructor leaves this file alone.
    mode = readMode;
    return 0;
}
