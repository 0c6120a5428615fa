#pragma once

#include <QByteArray>
#include <QtGlobal>

// The Art-Net and RDM words every packet unit of the engine speaks: the port,
// the OpCodes, the RDM parameters it reads or sets, the packet header and the
// readers and writers of multi-byte fields.
namespace artnet {

constexpr quint16 ArtNetPort = 6454;
constexpr quint8 ProtocolVersion = 14;

// OpCodes, written low byte first.
constexpr quint16 OpPoll = 0x2000;
constexpr quint16 OpPollReply = 0x2100;
constexpr quint16 OpAddress = 0x6000;
constexpr quint16 OpTodRequest = 0x8000;
constexpr quint16 OpTodData = 0x8100;
constexpr quint16 OpTodControl = 0x8200;
constexpr quint16 OpRdm = 0x8300;
constexpr quint16 OpIpProg = 0xF800;
constexpr quint16 OpIpProgReply = 0xF900;

// ArtTodControl Command and ArtTodData CommandResponse.
constexpr quint8 AtcFlush = 0x01;
constexpr quint8 TodFull = 0x00;
constexpr quint8 TodNak = 0xFF;   // no table yet: the node's discovery is incomplete

// RDM parameter IDs (0xFFxx are the fixtures' own).
constexpr quint16 PidDeviceInfo = 0x0060;
constexpr quint16 PidDeviceModelDescription = 0x0080;
constexpr quint16 PidDmxPersonality = 0x00E0;
constexpr quint16 PidDmxPersonalityDescription = 0x00E1;
constexpr quint16 PidDmxStartAddress = 0x00F0;
constexpr quint16 PidControlChannel = 0xFFD5;
constexpr quint16 PidFailSafeMode = 0xFFE2;

// RDM response types.
constexpr quint8 ResponseAck = 0x00;
constexpr quint8 ResponseAckTimer = 0x01;
constexpr quint8 ResponseNackReason = 0x02;

// The 12 bytes that open every packet: the ID with its zero byte, the OpCode
// (low byte first) and protocol version 14.
QByteArray header(quint16 opCode);

// Readers; the caller has checked that the bytes are in the datagram.
inline int byteAt(const QByteArray& d, int i) { return static_cast<quint8>(d.at(i)); }
inline quint16 opCodeOf(const QByteArray& d) { return quint16(byteAt(d, 8) | (byteAt(d, 9) << 8)); }
inline quint16 bigEndian16(const QByteArray& d, int i) { return quint16((byteAt(d, i) << 8) | byteAt(d, i + 1)); }
inline quint32 bigEndian32(const QByteArray& d, int i)
{
    return (quint32(byteAt(d, i)) << 24) | (quint32(byteAt(d, i + 1)) << 16) | (quint32(byteAt(d, i + 2)) << 8)
           | quint32(byteAt(d, i + 3));
}

// Writers, high byte first.
inline void appendBigEndian16(QByteArray& d, quint16 v) { d.append(char(v >> 8)).append(char(v & 0xFF)); }
inline void appendBigEndian32(QByteArray& d, quint32 v)
{
    appendBigEndian16(d, quint16(v >> 16));
    appendBigEndian16(d, quint16(v & 0xFFFF));
}

} // namespace artnet
