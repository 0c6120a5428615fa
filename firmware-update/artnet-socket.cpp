/*
 * Opens the utility's UDP socket on the Art-Net port, sets its receive time-out and sends
 * datagrams, reporting each failure as an error line; it also formats addresses for output.
 */
#include "artnet-socket.h"

#include "console.h"

#include <cerrno>
#include <cstdio>

// People's scripts read these error lines.

netplat::Socket open_udp_socket(std::uint32_t source, Console& console)
{
    const netplat::Socket s = netplat::openUdp();
    if (s == netplat::kNoSocket) {
        console.err("Error: Failed to create UDP socket.\n");
        return netplat::kNoSocket;
    }
    // A socket that fails to bind is closed before kNoSocket is returned.
    if (!netplat::bindUdp(s, source, ARTNET_PORT)) {
        console.errReport("Error: Failed to bind UDP socket", netplat::lastError());
        netplat::closeSocket(s);
        return netplat::kNoSocket;
    }
    return s;
}

bool set_rx_timeout(netplat::Socket s, unsigned milliseconds, Console& console)
{
    if (!netplat::setReceiveTimeout(s, milliseconds)) {
        console.err("Error: failed to set socket receive timeout\n");
        return false;
    }
    return true;
}

bool send_udp_packet(netplat::Socket s, const std::uint8_t* data, std::size_t length, std::uint32_t address,
                     std::uint16_t port, Console& console)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const long sent = netplat::sendTo(s, data, length, address, port);
        // A partial send counts as a failure and the whole datagram is sent again, three tries at
        // most.
        if (sent == static_cast<long>(length))
            return true;
        console.err("Failed to send UDP packet. errno=%d\n", errno);
    }
    return false;
}

void formatAddress(std::uint32_t address, char (&text)[16])
{
    // The bytes are read in memory order, so an address made by ipv4Address(192, 168, 0, 10)
    // prints as 192.168.0.10.
    const auto* b = reinterpret_cast<const std::uint8_t*>(&address);
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}
