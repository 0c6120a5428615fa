#pragma once

// The Art-Net words of the utility: the port, the ID and OpCodes of its four
// packets, and the 12 bytes that open each of them. The window's engine has its
// own; the utility shares no code with it.

#include <cstddef>
#include <cstdint>

constexpr std::uint16_t ARTNET_PORT = 6454;
constexpr std::size_t ARTNET_ID_SIZE = 8;
constexpr std::uint8_t ARTNET_ID[ARTNET_ID_SIZE] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
constexpr std::uint8_t ARTNET_PROTOCOL_VERSION = 14;

constexpr std::uint16_t OP_POLL = 0x2000;
constexpr std::uint16_t OP_POLL_REPLY = 0x2100;
constexpr std::uint16_t OP_FIRMWARE_MASTER = 0xF200;
constexpr std::uint16_t OP_FIRMWARE_REPLY = 0xF300;

// Writes the ID, the OpCode (low byte first) and protocol version 14 to the
// first 12 bytes of a packet.
void writeArtNetHeader(std::uint8_t* packet, std::uint16_t opCode);

// True when the first 10 bytes are the ID and this OpCode; the caller has
// checked the length.
bool hasArtNetHeader(const std::uint8_t* data, std::uint16_t opCode);
