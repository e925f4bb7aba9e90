#include "lobbex/ServerSetting.h"

#include <utility>

ServerSetting::ServerSetting(std::string path, MessageFunction showMessage)
    : path(std::move(path)), showMessage(std::move(showMessage))
{
}

ServerSetting::~ServerSetting() = default;

std::string ServerSetting::load()
{
    ConfigFile file(path.c_str(), ConfigFile::ReadMode);
    if (!file.isOpen()) {
        if (showMessage)
            showMessage(missingFileText, messageCaption);
        return {};
    }
    char value[maxServerLength + 1];
    if (!file.readString(key, value, maxServerLength, "0.0.0.0"))
        return {};
    return value;
}

void ServerSetting::finish(bool accepted, const std::string& text)
{
    if (!accepted)
        return;
    // WriteMode alone opens an existing file for update and fails when it is
    // missing, so the file is never created.
    ConfigFile file(path.c_str(), ConfigFile::WriteMode);
    if (!file.isOpen())
        return;
    file.writeString(key, storedValue(text).c_str());
}

std::string ServerSetting::storedValue(const std::string& text)
{
    std::string value = text.substr(0, text.find_first_of("\r\n"));
    if (value.size() > std::size_t(maxServerLength)) {
        std::size_t end = maxServerLength;
        // Step back over continuation bytes (10xxxxxx) to the start of the
        // character that would be split, and cut before it.
        while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xc0) == 0x80)
            --end;
        value.resize(end);
    }
    return value;
}
