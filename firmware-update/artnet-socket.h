#pragma once

#include "artnet-header.h"
#include "net-platform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class Console;

// A UDP socket bound to source (0 = any) and the Art-Net port, or kNoSocket
// after an error line.
netplat::Socket open_udp_socket(std::uint32_t source, Console& console);

// Receive time-out in milliseconds; false after an error line.
bool set_rx_timeout(netplat::Socket s, unsigned milliseconds, Console& console);

// Up to three tries to send the whole datagram.
bool send_udp_packet(netplat::Socket s, const std::uint8_t* data, std::size_t length, std::uint32_t address,
                     std::uint16_t port, Console& console);

// The address a.b.c.d in network byte order.
inline std::uint32_t ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    const std::uint8_t bytes[4] = {a, b, c, d};
    std::uint32_t address;
    std::memcpy(&address, bytes, 4);
    return address;
}

// "a.b.c.d" of an address in network byte order.
void formatAddress(std::uint32_t address, char (&text)[16]);
