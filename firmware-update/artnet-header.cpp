/*
 * Writes and recognises the opening of Art-Net packets: the ID, then the OpCode low byte first,
 * then version bytes 0 and 14. Recognition checks only the ID and the OpCode.
 */
#include "artnet-header.h"

#include <cstring>

void writeArtNetHeader(std::uint8_t* packet, std::uint16_t opCode)
{
    std::memcpy(packet, ARTNET_ID, ARTNET_ID_SIZE);
    packet[8] = static_cast<std::uint8_t>(opCode & 0xFF);
    packet[9] = static_cast<std::uint8_t>(opCode >> 8);
    packet[10] = 0;
    packet[11] = ARTNET_PROTOCOL_VERSION;
}

bool hasArtNetHeader(const std::uint8_t* data, std::uint16_t opCode)
{
    return std::memcmp(data, ARTNET_ID, ARTNET_ID_SIZE) == 0 && data[8] == (opCode & 0xFF) && data[9] == (opCode >> 8);
}
