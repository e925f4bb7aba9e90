#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// The format record of a WAVE file's "fmt " chunk: the 16 bytes every format
// has, the extra size, and the extra bytes that formats other than PCM carry.
struct WaveFormat {
    static constexpr uint16_t pcmTag = 1;

    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    std::vector<uint8_t> extra;
};

// Reads the samples of a RIFF WAVE file, from a file in the working directory
// or from a sound built into the program ("#133"), or writes a WAVE file.
// Chunks are found by identifier, so their order does not matter and unknown
// chunks (LIST and the like) are skipped. Every read is checked against the
// bytes there are before it is used.
class WaveFile {
public:
    static constexpr int readMode = 1;

    WaveFile();
    virtual ~WaveFile();

    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Mode 1 opens the name for reading: a file first, then a built-in sound.
    // Any other mode creates the file for writing in writeFormat.
    int open(const char* name, const WaveFormat* writeFormat, int mode);
    // Opens bytes already in memory for reading, as a built-in sound is read.
    // The bytes must outlive the reading.
    int openImage(const char* name, const unsigned char* bytes, std::size_t size);

    int readMmio();
    int resetFile();
    int read(void* destination, uint32_t size, uint32_t* bytesRead);
    int write(const void* source, uint32_t size, uint32_t* bytesWritten);
    int close();
    int writeMmio(const WaveFormat& writeFormat);

    const WaveFormat* getFormat() const { return format.get(); }
    // The size the data chunk claims, and how many of those bytes the file
    // (or built-in sound) really holds.
    uint32_t getDataSize() const { return dataSize; }
    uint32_t getDataPresent() const;

private:
    // One chunk of the file: identifier, size of its contents, form type of a
    // RIFF or LIST chunk, and the offset of its contents from the file start.
    struct Chunk {
        uint32_t id = 0;
        uint32_t size = 0;
        uint32_t formType = 0;
        uint64_t dataOffset = 0;
    };

    // What every open does first: closes a file still open and forgets its
    // format; false for a null name.
    bool beginOpen(const char* name, int openMode);
    int openForReading(const char* name);
    bool isOpen() const { return file != nullptr || image != nullptr; }
    // Reads up to count bytes at offset; returns how many arrived. A failure
    // of the file (not its end) sets ioFailed.
    std::size_t readAt(uint64_t offset, void* destination, std::size_t count);
    bool writeAt(uint64_t offset, const void* source, std::size_t count);
    // Walks the chunks from start (a chunk header) while they begin before end.
    bool findChunk(uint32_t id, uint64_t start, uint64_t end, Chunk& found);
    bool writeChunkHeader(uint64_t offset, uint32_t id, uint32_t size);
    int closeWriting();

    std::unique_ptr<WaveFormat> format;
    std::FILE* file = nullptr;            // owned; a file opened by name
    const unsigned char* image = nullptr; // not owned; a built-in sound's bytes
    std::size_t imageSize = 0;
    uint64_t containerSize = 0; // bytes in the file or image being read
    Chunk dataChunk;            // while reading, its size counts down the bytes not yet read
    Chunk riffChunk;
    uint64_t dataPosition = 0; // the next byte of sample data
    uint32_t dataSize = 0;
    uint64_t factOffset = 0; // writing: where the "fact" chunk's value lies
    int mode = readMode;
    bool ioFailed = false;
};
