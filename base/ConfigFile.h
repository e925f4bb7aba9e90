#pragma once

#include <cstdio>

// Reader and writer of the small text files: keyed files (lines key=value,
// read by key, updated by rewriting the whole file) and sequential files (one
// integer per line). A CR LF line end reads as a single newline; files are
// written with LF.
class ConfigFile {
public:
    enum Mode {
        ReadMode = 1,
        WriteMode = 2,
        AppendMode = 4,
        CreateMode = 8,
    };

    ConfigFile(const char* path, int mode);
    virtual ~ConfigFile();

    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    bool isOpen() const { return open; }

    // Keyed reads: the first entry with the key wins; without one, out holds
    // the default and the result is false.
    bool readInt(const char* key, int& out, int defaultValue);
    bool readValue(const char* key, int& out, int defaultValue);
    // out must hold maxLength + 1 characters; the value is cut to maxLength.
    bool readString(const char* key, char* out, int maxLength, const char* defaultValue);

    // Keyed writes: every entry with the key is replaced, or one is appended.
    void writeInt(const char* key, int value);
    void writeString(const char* key, const char* value);

    // Sequential access from the current position.
    int readNumber();
    // The same, false (value untouched) when no number follows.
    bool readNumber(int& value);
    void writeNumber(int value);
    void writeText(const char* text);
    void rewind();

    // Line lengths of the keyed reads: an integer read takes at most 127
    // characters of a line at a time, every other keyed operation 259.
    static constexpr int intPieceLength = 127;
    static constexpr int pieceLength = 259;

private:
    // Reads the next piece of a line (up to and including its newline, at most
    // maxChars characters) into buffer; returns its length, 0 at end of file.
    int readPiece(char* buffer, int maxChars);
    bool findEntry(const char* key, int maxChars, char* piece, int& length, int& valueStart);
    bool readInteger(const char* key, int& out, int defaultValue, int maxChars);
    void writeEntry(const char* key, const char* line);

    std::FILE* stream = nullptr;
    bool open = false;
};
