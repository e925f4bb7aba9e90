/*
 * Finds the computer's IPv4 address as other players reach it. interfaceAddresses copies the
 * getifaddrs list into plain records, chooseAddress picks the first up, non-loopback IPv4 one and
 * falls back to resolving the host name, and localIP joins the two and traces the result.
 * Addresses stay in network byte order throughout, so formatAddress prints the lowest byte first.
 */
#include "lobbex/Network.h"

#include "base/Tracer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Buffers hold one more zeroed byte than gethostname is given, so the name stays terminated even
// when it fills all 128 bytes.
constexpr int hostNameLength = 128;

bool isLoopback(std::uint32_t address)
{
    // 127.0.0.0/8: the first octet sits in the lowest byte of a network-order value.
    return (address & 0xffu) == 127;
}

} // namespace

std::uint32_t Network::chooseAddress(const std::vector<InterfaceAddress>& interfaces,
                                     const std::function<std::uint32_t()>& hostLookup)
{
    for (const InterfaceAddress& entry : interfaces) {
        // Non-IPv4 entries and interfaces without an address are skipped; interfaceAddresses gives
        // the latter family AF_UNSPEC and address 0.
        if (entry.family != AF_INET || entry.address == 0)
            continue;
        if (!(entry.flags & IFF_UP) || (entry.flags & IFF_LOOPBACK) || isLoopback(entry.address))
            continue;
        return entry.address;
    }
    // An empty hostLookup yields 0 rather than being called.
    return hostLookup ? hostLookup() : 0;
}

std::string Network::formatAddress(std::uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", int(address & 0xff), int((address >> 8) & 0xff),
                  int((address >> 16) & 0xff), int((address >> 24) & 0xff));
    return text;
}

std::vector<InterfaceAddress> Network::interfaceAddresses()
{
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;
    // On failure the list is empty, so chooseAddress goes straight to the host-name lookup.
    if (getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        InterfaceAddress item;
        item.name = entry->ifa_name ? entry->ifa_name : "";
        item.flags = entry->ifa_flags;
        item.family = entry->ifa_addr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        if (item.family == AF_INET) {
            sockaddr_in inet {};
            // Copied only for AF_INET entries, whose ifa_addr is a sockaddr_in; other families
            // keep address 0.
            std::memcpy(&inet, entry->ifa_addr, sizeof inet);
            item.address = inet.sin_addr.s_addr;
        }
        result.push_back(std::move(item));
    }
    freeifaddrs(list);
    return result;
}

std::uint32_t Network::hostNameAddress()
{
    char hostName[hostNameLength + 1] = {};
    if (gethostname(hostName, hostNameLength) != 0) {
        commonTracer.trace("(!) Network::localIP( ) : gethostname() failed with errno = %d", errno);
        return 0;
    }
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &answer) != 0 || answer == nullptr)
        return 0;
    sockaddr_in inet {};
    // Only the first answer is used; a shorter address leaves inet zeroed and the result 0.
    if (answer->ai_addrlen >= sizeof inet)
        std::memcpy(&inet, answer->ai_addr, sizeof inet);
    freeaddrinfo(answer);
    return inet.sin_addr.s_addr;
}

std::uint32_t Network::localIP()
{
    std::uint32_t address = chooseAddress(interfaceAddresses(), hostNameAddress);

    // The name is read again only for the trace; if this call fails the name prints empty.
    char hostName[hostNameLength + 1] = {};
    gethostname(hostName, hostNameLength);
    commonTracer.trace("Network::localIP() : Ip Address of the machine %s is %s", hostName,
                       formatAddress(address).c_str());
    return address;
}
