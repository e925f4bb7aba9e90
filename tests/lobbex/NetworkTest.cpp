/*
 * Checks Network::chooseAddress and Network::formatAddress. chooseAddress picks the host's IPv4
 * address from a list of interface addresses and calls its lookup function only when no entry
 * qualifies. formatAddress prints an address as a dotted quad.
 */
#include "lobbex/Network.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>

namespace {

// inet_addr gives network byte order, so on a little-endian host the first octet is the lowest
// byte, which is the order formatAddress prints in.
std::uint32_t address(const char* text)
{
    return inet_addr(text);
}

InterfaceAddress ipv4(const char* name, unsigned flags, const char* text)
{
    return InterfaceAddress {name, flags, AF_INET, address(text)};
}

constexpr unsigned up = IFF_UP | IFF_RUNNING;
constexpr unsigned loopback = IFF_UP | IFF_RUNNING | IFF_LOOPBACK;

TEST(NetworkChooseAddress, FirstUpNonLoopbackIPv4)
{
    struct Case {
        const char* name;
        std::vector<InterfaceAddress> interfaces;
        std::uint32_t lookup;
        const char* expected;
        int lookups;
    };
    // An entry qualifies when it is flagged up, lacks IFF_LOOPBACK, is AF_INET and has a nonzero
    // address; the first one that qualifies wins, and the lookup is not called. A 127 address
    // without the loopback flag still counts. With no qualifying entry, the lookup's result is
    // used as it is, so 0 gives 0.0.0.0.
    const Case cases[] = {
        {"loopback skipped", {ipv4("lo", loopback, "127.0.0.1"), ipv4("eth0", up, "192.168.1.20")}, address("127.0.1.1"),
         "192.168.1.20", 0},
        {"first of several", {ipv4("eth0", up, "10.0.0.7"), ipv4("wlan0", up, "192.168.1.20")}, 0, "10.0.0.7", 0},
        {"down skipped", {ipv4("eth0", IFF_BROADCAST, "10.0.0.7"), ipv4("wlan0", up, "192.168.1.20")}, 0,
         "192.168.1.20", 0},
        {"loopback range without the flag", {ipv4("dummy0", up, "127.0.1.1"), ipv4("eth0", up, "172.16.0.9")}, 0,
         "172.16.0.9", 0},
        {"other families and empty addresses skipped",
         {InterfaceAddress {"eth0", up, AF_INET6, 0}, InterfaceAddress {"eth0", up, AF_PACKET, 0},
          ipv4("tun0", up, "0.0.0.0"), ipv4("eth0", up, "192.168.1.20")},
         0, "192.168.1.20", 0},
        {"only loopback: the host-name lookup", {ipv4("lo", loopback, "127.0.0.1")}, address("127.0.1.1"), "127.0.1.1",
         1},
        {"nothing at all", {}, 0, "0.0.0.0", 1},
    };
    for (const Case& c : cases) {
        int lookups = 0;
        std::uint32_t chosen = Network::chooseAddress(c.interfaces, [&] {
            ++lookups;
            return c.lookup;
        });
        EXPECT_EQ(Network::formatAddress(chosen), c.expected) << c.name;
        EXPECT_EQ(lookups, c.lookups) << c.name;
    }
}

TEST(NetworkFormatAddress, LowestByteFirst)
{
    EXPECT_EQ(Network::formatAddress(address("192.168.1.20")), "192.168.1.20");
    EXPECT_EQ(Network::formatAddress(0x0100007fu), "127.0.0.1");
    EXPECT_EQ(Network::formatAddress(0xffffffffu), "255.255.255.255");
    EXPECT_EQ(Network::formatAddress(0), "0.0.0.0");
}

} // namespace
