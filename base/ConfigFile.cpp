/*
 * Reads and writes small text files through one C stream, either as key=value lines or as a plain
 * sequence of integers. Keyed reads rewind, then readPiece returns the file line by line, a long
 * line in several pieces, while findEntry compares the text before the first '=' with the key.
 * Keyed writes read the whole file into memory, replace or append the line, and write everything
 * back from the start, cutting off any old tail. Sequential calls share the stream position, which
 * every keyed call resets to the start.
 */
#include "base/ConfigFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/Tracer.h"

namespace {

// Example: Read plus Write gives "r+", which needs an existing file; adding Create gives "w+",
// which empties it; Append with Read gives "r"; Append alone, or no flag, gives null, and the
// constructor then leaves the file closed.
const char* openModeFor(int mode) {
    const bool read = (mode & ConfigFile::ReadMode) != 0;
    const bool write = (mode & ConfigFile::WriteMode) != 0;
    if (mode & ConfigFile::AppendMode) {
        if (read && write) return "a+";
        if (read) return "r";
        return nullptr;
    }
    if (write) return (mode & ConfigFile::CreateMode) ? "w+" : "r+";
    if (read) return "r";
    return nullptr;
}

// A space or one of the control characters from tab to carriage return.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The C library's atoi on the text up to the end of the piece: blanks, an
// optional sign, digits up to the first other character. Values beyond the
// range of int saturate instead of wrapping.
int toInteger(const char* text, int length) {
    // Example: "-99999999999" stops growing at INT_MAX + 1 and becomes INT_MIN once negated,
    // "99999999999" is clamped to INT_MAX, "12ab" gives 12, and text without digits gives 0.
    int i = 0;
    while (i < length && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

} // namespace

// On any failure open stays false, and every later call does nothing or reports failure.
ConfigFile::ConfigFile(const char* path, int mode) {
    const char* how = openModeFor(mode);
    if (how == nullptr) return;
    stream = std::fopen(path, how);
    if (stream == nullptr) {
        commonTracer.trace("(!) Error opening file %s", path);
        return;
    }
    open = true;
}

ConfigFile::~ConfigFile() {
    if (stream != nullptr) std::fclose(stream);
}

// buffer needs maxChars + 1 characters for the terminating null. A line longer than maxChars comes
// back in several pieces, only the last ending in its newline.
int ConfigFile::readPiece(char* buffer, int maxChars) {
    int length = 0;
    while (length < maxChars) {
        int c = std::getc(stream);
        if (c == EOF) break;
        // A CR not followed by LF stays in the text, and the character after it is put back for
        // the next read.
        if (c == '\r') {
            // A CR LF line end reads as one newline, as a Windows text stream gives it.
            const int following = std::getc(stream);
            if (following == '\n') {
                c = '\n';
            } else if (following != EOF) {
                std::ungetc(following, stream);
            }
        }
        buffer[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[length] = '\0';
    return length;
}

// The key must match the text before the first '=' exactly, including case and spaces: "vol"
// matches "vol=3" but not "volume=3" or "vol =3". On success piece holds the line and valueStart
// is the index just past the '='.
bool ConfigFile::findEntry(const char* key, int maxChars, char* piece, int& length, int& valueStart) {
    if (!open) return false;
    rewind();
    const size_t keyLength = std::strlen(key);
    while ((length = readPiece(piece, maxChars)) > 0) {
        const char* equals = static_cast<const char*>(std::memchr(piece, '=', length));
        if (equals == nullptr) continue;
        const size_t before = static_cast<size_t>(equals - piece);
        if (before == keyLength && std::memcmp(piece, key, keyLength) == 0) {
            valueStart = static_cast<int>(before) + 1;
            return true;
        }
    }
    return false;
}

bool ConfigFile::readInteger(const char* key, int& out, int defaultValue, int maxChars) {
    out = defaultValue;
    // One more than the longest piece, for the null that readPiece appends.
    char piece[pieceLength + 1];
    int length = 0;
    int valueStart = 0;
    if (!findEntry(key, maxChars, piece, length, valueStart)) return false;
    // Parsed from this piece only, up to its newline or the first character that is not a digit.
    out = toInteger(piece + valueStart, length - valueStart);
    return true;
}

bool ConfigFile::readInt(const char* key, int& out, int defaultValue) {
    return readInteger(key, out, defaultValue, intPieceLength);
}

bool ConfigFile::readValue(const char* key, int& out, int defaultValue) {
    return readInteger(key, out, defaultValue, pieceLength);
}

bool ConfigFile::readString(const char* key, char* out, int maxLength, const char* defaultValue) {
    if (maxLength < 0) maxLength = 0;
    const size_t limit = static_cast<size_t>(maxLength);
    // The default is cut like a value, so that it can never overrun out.
    const size_t defaultLength = std::min(std::strlen(defaultValue), limit);
    std::memcpy(out, defaultValue, defaultLength);
    out[defaultLength] = '\0';

    char piece[pieceLength + 1];
    int length = 0;
    int valueStart = 0;
    // Example: with maxLength 4, "name=driver\n" gives "driv"; the newline is never part of the
    // value.
    if (!findEntry(key, pieceLength, piece, length, valueStart)) return false;
    const char* value = piece + valueStart;
    size_t valueLength = static_cast<size_t>(length - valueStart);
    if (const void* newline = std::memchr(value, '\n', valueLength)) {
        valueLength = static_cast<size_t>(static_cast<const char*>(newline) - value);
    }
    valueLength = std::min(valueLength, limit);
    std::memcpy(out, value, valueLength);
    out[valueLength] = '\0';
    return true;
}

// Each line whose key matches is replaced by line, so duplicate keys all take the new value; other
// lines are copied as read, with CR LF already turned into LF.
void ConfigFile::writeEntry(const char* key, const char* line) {
    if (!open) return;
    rewind();
    std::string contents;
    bool found = false;
    const size_t keyLength = std::strlen(key);
    char piece[pieceLength + 1];
    int length = 0;
    while ((length = readPiece(piece, pieceLength)) > 0) {
        const char* equals = static_cast<const char*>(std::memchr(piece, '=', length));
        if (equals != nullptr && static_cast<size_t>(equals - piece) == keyLength &&
            std::memcmp(piece, key, keyLength) == 0) {
            contents += line;
            found = true;
        } else {
            contents.append(piece, static_cast<size_t>(length));
        }
    }
    if (!found) {
        // A last line without a newline gets one, so the appended entry starts on its own line.
        if (!contents.empty() && contents.back() != '\n') contents += '\n';
        contents += line;
    }

    // Write the new contents over the old and cut the file there, so nothing of
    // a longer old version stays behind the new end.
    rewind();
    // Rewinding also provides the positioning call the C library requires between reading and
    // writing on one stream.
    std::fwrite(contents.data(), 1, contents.size(), stream);
    std::fflush(stream);
    // The flush puts the bytes into the file first, so the position ftell reports is where the
    // descriptor is cut.
    const long end = std::ftell(stream);
    if (end >= 0 && ftruncate(fileno(stream), end) != 0) {
        // A file that cannot be cut keeps its old tail; nothing more to do.
    }
}

// Example: key "laps" with value 5 becomes the line "laps=5\n".
void ConfigFile::writeInt(const char* key, int value) {
    std::string line = std::string(key) + "=" + std::to_string(value) + "\n";
    writeEntry(key, line.c_str());
}

void ConfigFile::writeString(const char* key, const char* value) {
    std::string line = std::string(key) + "=" + value + "\n";
    writeEntry(key, line.c_str());
}

// 0 both for a stored 0 and when no number follows.
int ConfigFile::readNumber() {
    int value = 0;
    return readNumber(value) ? value : 0;
}

bool ConfigFile::readNumber(int& value) {
    if (!open) return false;
    int read = 0;
    // "%i" takes decimal, octal after a leading 0 and hexadecimal after 0x.
    if (std::fscanf(stream, "%i", &read) != 1) return false;
    // The blank format skips the spaces and newline after the number, so the next read starts on
    // the following line.
    if (std::fscanf(stream, " ") < 0) {
        // End of file right after the number.
    }
    value = read;
    return true;
}

// Flushed after each value, so the bytes reach the file at once.
void ConfigFile::writeNumber(int value) {
    if (!open) return;
    std::fprintf(stream, "%i\n", value);
    std::fflush(stream);
}

void ConfigFile::writeText(const char* text) {
    if (!open) return;
    std::fputs(text, stream);
    std::fflush(stream);
}

void ConfigFile::rewind() {
    if (!open) return;
    std::rewind(stream);
}
