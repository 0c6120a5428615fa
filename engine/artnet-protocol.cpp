/*
 * Builds the 12-byte header that opens every Art-Net packet the engine's builders make.
 */
#include "artnet-protocol.h"

#include "device-info.h"

namespace artnet {

QByteArray header(quint16 opCode)
{
    QByteArray d = ARTNET_ID;
    d.append('\0');
    d.append(char(opCode & 0xFF)).append(char(opCode >> 8));
    d.append(char(0x00)).append(char(ProtocolVersion));
    return d;
}

} // namespace artnet
