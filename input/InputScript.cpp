/*
 * Parses an input script (lines of "frame action key", with "#" comments) into key commands sorted
 * by frame, then plays them one frame at a time into a 256-entry key array. load reads the file
 * and records its folder, then parse checks every line. The first error clears all commands and
 * keeps the line number and message. nextFrame applies the commands of the current frame in order
 * and then advances its counter. A wait command holds the counter until the named file exists in
 * the script's folder, which delays every later command.
 */
#include "input/InputScript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "base/Tracer.h"
#include "input/KeyCodes.h"

namespace {

// The last frame a command may name; a tap there still has room for its
// release in the frame after.
constexpr uint64_t lastFrame = 0xFFFFFFFEu;

bool isBlank(char c)
{
    // Newlines never reach here, because parse splits lines at '\n' first.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Splits one line (without its newline) into at most four words; a fourth
// word means the line has too many.
int splitWords(const std::string& line, std::string words[4])
{
    // Splitting stops after the fourth word; the rest of the line is not looked at.
    int count = 0;
    size_t i = 0;
    while (i < line.size() && count < 4) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        words[count++] = line.substr(start, i - start);
    }
    return count;
}

// A frame number of at most ten decimal digits; false for anything else.
bool parseCount(const std::string& text, uint64_t& value)
{
    // Ten digits reach at most 9999999999, so adding the previous frame cannot overflow a uint64_t
    // before the lastFrame check.
    if (text.empty() || text.size() > 10)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// A key by name, or by its code in decimal or after "0x" in hexadecimal.
int parseKey(const std::string& text)
{
    // 0 means "not a key"; parse rejects anything outside 1..255.
    if (text.empty() || text.size() > 32)
        return 0;
    if (text[0] >= '0' && text[0] <= '9') {
        int base = 10;
        size_t start = 0;
        // "0x" alone has only two characters, so it is read as decimal, and the 'x' makes it 0.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            start = 2;
        }
        int value = 0;
        for (size_t i = start; i < text.size(); ++i) {
            char c = text[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return 0;
            value = value * base + digit;
            // Checking at every digit keeps value small: "0x1FF" goes 1, 31, 511 and returns 0.
            if (value > 255)
                return 0;
        }
        return value;
    }
    return dikFromName(text.c_str());
}

// A plain file name: no folder, nothing hidden, nothing to expand.
bool isPlainFileName(const std::string& name)
{
    // A leading '.' rules out hidden names and "..", and the allowed characters exclude '/', so a
    // wait can only name a file directly in the script's folder.
    if (name.empty() || name.size() > 64 || name[0] == '.')
        return false;
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

// Clearing the commands means a failed script plays nothing. Returning false lets callers write
// return fail(...).
bool InputScript::fail(int line, const char* text)
{
    commands.clear();
    errorLineNumber = line;
    errorText = text;
    return false;
}

// Resets all playing state as well, so parsing again starts the script over from frame 0.
bool InputScript::parse(const char* text, size_t length)
{
    commands.clear();
    waitFiles.clear();
    waiting = false;
    nextCommand = 0;
    frameNumber = 0;
    errorText = "";
    errorLineNumber = 0;
    if (length > maxScriptBytes)
        return fail(0, "script too large");

    // Starting at 0 makes a first relative frame "+5" mean frame 5.
    uint64_t previousFrame = 0;
    int lineNumber = 0;
    size_t position = 0;
    while (position < length) {
        ++lineNumber;
        size_t end = position;
        while (end < length && text[end] != '\n')
            ++end;
        std::string line(text + position, end - position);
        // A last line without a newline is still read; position then passes length and the loop
        // ends.
        position = end + 1;

        size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.resize(comment);
        std::string words[4];
        int count = splitWords(line, words);
        if (count == 0)
            continue;
        // Fewer than three words is too few, and a fourth means too many.
        if (count != 3)
            return fail(lineNumber, "expected: frame action key");

        // splitWords never returns an empty word, so words[0][0] exists. After frame 10, "+5"
        // means 15, and a lone "+" is a bad frame number.
        bool relative = words[0][0] == '+';
        uint64_t frame;
        if (!parseCount(relative ? words[0].substr(1) : words[0], frame))
            return fail(lineNumber, "bad frame number");
        if (relative)
            frame += previousFrame;
        if (frame > lastFrame)
            return fail(lineNumber, "frame number too large");
        // Frames may repeat but never decrease, counting from the previous line's frame.
        if (frame < previousFrame)
            return fail(lineNumber, "frame goes back in time");

        uint32_t at = static_cast<uint32_t>(frame);
        if (words[1] == "wait") {
            if (!isPlainFileName(words[2]))
                return fail(lineNumber, "a wait names a plain file name");
            // The wait's index is the position its file name takes in waitFiles on the next line.
            commands.push_back({at, 0, false, static_cast<int32_t>(waitFiles.size())});
            waitFiles.push_back(words[2]);
            previousFrame = frame;
            continue;
        }

        int key = parseKey(words[2]);
        if (key < 1 || key > 255)
            return fail(lineNumber, "unknown key");

        uint8_t code = static_cast<uint8_t>(key);
        if (words[1] == "down") {
            commands.push_back({at, code, true});
        } else if (words[1] == "up") {
            commands.push_back({at, code, false});
        } else if (words[1] == "tap") {
            // A tap at frame 7 presses at 7 and releases at 8. Since frame is at most lastFrame,
            // at + 1 cannot wrap.
            commands.push_back({at, code, true});
            commands.push_back({at + 1, code, false});
        } else {
            return fail(lineNumber, "unknown action (down, up, tap or wait)");
        }
        previousFrame = frame;
    }
    // A tap's release may fall behind later commands of its frame's successor;
    // the stable order keeps the file's order within every frame.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const Command& a, const Command& b) { return a.frame < b.frame; });
    return true;
}

// Reading stops once the text passes maxScriptBytes, so parse then fails with "script too large"
// without reading the rest. A read error also ends the loop.
bool InputScript::load(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return fail(0, "cannot open the file");
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        if (text.size() > maxScriptBytes)
            break;
    }
    std::fclose(file);
    const std::string whole(path);
    const size_t slash = whole.rfind('/');
    // For "tests/run.txt" the folder is "tests/". A path without '/' leaves it empty, so wait
    // files are looked up from the working directory.
    folder = slash == std::string::npos ? std::string() : whole.substr(0, slash + 1);
    return parse(text.data(), text.size());
}

bool InputScript::waitOver(const Command& command)
{
    const std::string& name = waitFiles[static_cast<size_t>(command.wait)];
    const bool there = ::access((folder + name).c_str(), F_OK) == 0;
    // Traces only when the answer changes: "waits for" on the first failed check and "found" when
    // the file appears. A file already there at the first check is not traced.
    if (there == waiting) {
        dxTracer.trace("Keyboard : script frame %u %s '%s'", frameNumber, there ? "found" : "waits for", name.c_str());
        waiting = !there;
    }
    return there;
}

// Keys are never cleared here: a key stays at 0x80 from its down command until its up command.
void InputScript::nextFrame(uint8_t keys[256])
{
    while (nextCommand < commands.size() && commands[nextCommand].frame == frameNumber) {
        if (commands[nextCommand].wait >= 0) {
            // Commands of this frame before the wait have already been applied. nextCommand still
            // points at the wait, so the next call checks it again.
            if (!waitOver(commands[nextCommand]))
                return; // the frame is not counted
            ++nextCommand;
            continue;
        }
        const Command& command = commands[nextCommand++];
        keys[command.key] = command.down ? 0x80 : 0;
        // A code without a name is traced as "?".
        const char* name = dikName(command.key);
        dxTracer.trace("Keyboard : script frame %u, key %s (%d) %s", frameNumber, name != nullptr ? name : "?",
                       command.key, command.down ? "down" : "up");
    }
    // The counter stops at its largest value instead of wrapping to 0.
    if (frameNumber < 0xFFFFFFFFu)
        ++frameNumber;
}
