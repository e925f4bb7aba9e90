#pragma once

#include "base/ConfigFile.h"

#include <functional>
#include <string>

// The `server` entry of internet.txt, as the dialog reads it when it opens and
// writes it when it closes with OK. The file is never created here: the game's
// installer ships it, and a missing file only shows a message.
class ServerSetting {
public:
    // Shows a message to the user and returns when it has been dismissed.
    using MessageFunction = std::function<void(const char* text, const char* caption)>;

    static constexpr const char* key = "server";
    // Bytes of the value. Keyed files are read in pieces of at most
    // ConfigFile::pieceLength characters, the newline included: a longer entry
    // is read back cut, and every rewrite leaves its tail behind as a stray
    // line. "server=" and the newline leave 251 bytes for the value.
    static constexpr int maxServerLength = ConfigFile::pieceLength - 8;
    static constexpr const char* missingFileText = "Unable to locate the internet.txt file";
    static constexpr const char* messageCaption = "Lobbex";

    ServerSetting(std::string path, MessageFunction showMessage);
    virtual ~ServerSetting();

    // The text the server edit starts with: the entry's value, or empty when
    // the key or the file is missing (a missing file shows the message).
    std::string load();

    // The end of the dialog: with OK the entry of an existing file is set to
    // the text and nothing else in the file changes; Cancel writes nothing.
    void finish(bool accepted, const std::string& text);

    // The text as it is stored: ended at its first line break, so that it
    // stays one entry, and cut to maxServerLength bytes without splitting a
    // UTF-8 character.
    static std::string storedValue(const std::string& text);

private:
    std::string path;
    MessageFunction showMessage;
};
