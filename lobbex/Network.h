#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One address of a network interface, as getifaddrs reports it.
struct InterfaceAddress {
    std::string name;
    unsigned flags = 0;      // IFF_UP, IFF_LOOPBACK, ...
    int family = 0;          // AF_INET, AF_INET6, ...
    std::uint32_t address = 0; // IPv4 only: network byte order, first octet in the lowest byte
};

// The computer's own IPv4 address, as other players on the network reach it.
class Network {
public:
    // The first up, non-loopback IPv4 address of the interfaces; the host-name
    // lookup only when there is none; 0 when neither gives one.
    static std::uint32_t localIP();

    // The choice localIP makes, apart from the system calls: hostLookup is
    // called only when no interface qualifies.
    static std::uint32_t chooseAddress(const std::vector<InterfaceAddress>& interfaces,
                                       const std::function<std::uint32_t()>& hostLookup);

    // "%d.%d.%d.%d", the lowest byte of the value first.
    static std::string formatAddress(std::uint32_t address);

    static std::vector<InterfaceAddress> interfaceAddresses();
    // The first IPv4 address of the host's own name; 0 on failure.
    static std::uint32_t hostNameAddress();
};
