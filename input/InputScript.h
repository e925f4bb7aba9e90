#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A scripted keyboard for automated play: timed key presses and releases,
// applied frame by frame instead of reading the real keyboard, so that every
// run of the same script gives the same key states in the same frames.
//
// The script is a text file, one command a line:
//
//     <frame> <action> <key>
//
// <frame> is the frame in which the command acts, counted from 0 (the game's
// first frame); "+N" means N frames after the previous command's frame (the
// first command counts from 0). Commands must not go back in time.
// <action> is "down" (held from that frame on), "up" (released from that frame
// on), "tap" (down in that frame only, up in the next) or "wait".
// "<frame> wait <name>" holds the script in that frame (keys keep their state,
// frames are not counted, no later command acts) until a file of that name
// exists in the script's folder: a program that runs the game can so let it
// go on once something has happened elsewhere. The name is a plain file name
// (letters, digits, '-', '_' and '.', not starting with '.').
// <key> is a key code's name with or without its "DIK_" prefix, in any case
// ("RETURN", "DIK_LEFT", "numpad0"), or the code as a number, decimal or
// hexadecimal after "0x" (28, 0x1C), from 1 to 255.
// "#" starts a comment to the end of the line; blank lines are skipped.
// Within one frame the commands act in the order of the file, so a "down"
// and an "up" of one key in the same frame leave it up: use "tap" for a
// press that must be seen.
class InputScript {
public:
    // Reads a script from its text; false (with the reason in error) when a
    // line cannot be understood or the text is larger than maxScriptBytes.
    bool parse(const char* text, size_t length);
    // Reads a script file; false when it cannot be read or parsed. Its
    // waits look for their files beside it (after parse alone, in the
    // working directory).
    bool load(const char* path);

    // Applies the commands of the next frame to keys (bit 7 set while down)
    // and counts the frame. Frames are counted by these calls.
    void nextFrame(uint8_t keys[256]);

    uint32_t frame() const { return frameNumber; }
    size_t commandCount() const { return commands.size(); }
    const char* error() const { return errorText; }
    int errorLine() const { return errorLineNumber; }

    static constexpr size_t maxScriptBytes = 4 * 1024 * 1024;

private:
    struct Command {
        uint32_t frame;
        uint8_t key;
        bool down;
        int32_t wait = -1; // index into waitFiles for a wait, else -1
    };

    // Whether the wait's file has appeared; traces the start and the end.
    bool waitOver(const Command& command);

    bool fail(int line, const char* text);

    std::vector<Command> commands;
    std::vector<std::string> waitFiles;
    std::string folder;
    bool waiting = false;
    size_t nextCommand = 0;
    uint32_t frameNumber = 0;
    const char* errorText = "";
    int errorLineNumber = 0;
};
