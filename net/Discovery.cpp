/*
 * Builds and reads the two fixed-size search datagrams. Writers zero the whole buffer, then copy
 * the magic and the fields to their offsets. Readers accept only the exact size, the matching
 * magic and this application's identifier. looksLikeDiscovery checks the magic alone.
 */
#include "net/Discovery.h"

#include <cstring>

namespace {

constexpr char queryMagic[4] = {'D', 'R', 'V', 'Q'};
constexpr char answerMagic[4] = {'D', 'R', 'V', 'A'};
// Follows from the layout: 4 magic bytes put the application identifier at 4, its 16 bytes put the
// instance at 20, and 16 more put the name at 36, whose sessionNameBytes bytes end the datagram.
constexpr size_t applicationOffset = 4;
constexpr size_t instanceOffset = 20;
constexpr size_t nameOffset = 36;

bool startsWith(const void* data, size_t size, const char (&magic)[4])
{
    // The size check comes first, so memcmp never reads past a short buffer.
    return data != nullptr && size >= sizeof magic && std::memcmp(data, magic, sizeof magic) == 0;
}

} // namespace

void writeDiscoveryQuery(const Guid& application, uint8_t* out)
{
    std::memset(out, 0, discoveryDatagramSize);
    std::memcpy(out, queryMagic, sizeof queryMagic);
    std::memcpy(out + applicationOffset, application.bytes, sizeof application.bytes);
}

void writeDiscoveryAnswer(const DiscoveryAnswer& answer, uint8_t* out)
{
    std::memset(out, 0, discoveryDatagramSize);
    std::memcpy(out, answerMagic, sizeof answerMagic);
    std::memcpy(out + applicationOffset, answer.application.bytes, sizeof answer.application.bytes);
    std::memcpy(out + instanceOffset, answer.instance.bytes, sizeof answer.instance.bytes);
    // At most sessionNameBytes - 1 bytes are copied, so the name's last byte keeps the zero from
    // memset.
    std::memcpy(out + nameOffset, answer.name, strnlen(answer.name, sessionNameBytes - 1));
}

bool isDiscoveryQuery(const void* data, size_t size, const Guid& application)
{
    if (size != discoveryDatagramSize || !startsWith(data, size, queryMagic)) {
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes + applicationOffset, application.bytes, sizeof application.bytes) != 0) {
        return false;
    }
    // Every byte after the application identifier must be zero, as writeDiscoveryQuery leaves it.
    for (size_t i = instanceOffset; i < discoveryDatagramSize; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

bool readDiscoveryAnswer(const void* data, size_t size, const Guid& application, DiscoveryAnswer& answer)
{
    if (size != discoveryDatagramSize || !startsWith(data, size, answerMagic)) {
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes + applicationOffset, application.bytes, sizeof application.bytes) != 0) {
        return false;
    }
    answer.application = application;
    std::memcpy(answer.instance.bytes, bytes + instanceOffset, sizeof answer.instance.bytes);
    // The name field is copied raw and its last byte forced to zero, so an unterminated name is
    // cut rather than overrun.
    std::memcpy(answer.name, bytes + nameOffset, sessionNameBytes - 1);
    answer.name[sessionNameBytes - 1] = '\0';
    return true;
}

bool looksLikeDiscovery(const void* data, size_t size)
{
    return startsWith(data, size, queryMagic) || startsWith(data, size, answerMagic);
}
