#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The ArtRdm request that carries one RDM GET or SET to a fixture: shared by
// discovery (GET) and the change operations (SET).
namespace artrdm {

constexpr quint8 GetCommand = 0x20;
constexpr quint8 SetCommand = 0x30;

// The controller's own RDM UID, 7A70:DC44150A.
inline QByteArray controllerUid() { return QByteArray::fromHex("7a70dc44150a"); }

// True when the text is whole bytes of hexadecimal digits (an even count, none
// for no bytes).
bool isHexText(const QString& text);

// True when the text is exactly 12 hexadecimal digits.
bool isValidUid(const QString& uid);

// E1.20 checksum of an ArtRdm datagram that ends with its parameter data: the
// RDM bytes from the message length (byte 25) on, plus START code and
// sub-start code.
quint16 checksum(const QByteArray& datagram);

// Builds the 49 + n byte ArtRdm request. Returns an empty array when `uid` is
// not 12 hex digits or the parameter data would not fit the RDM message.
QByteArray buildRequest(const QString& uid, quint16 universe, quint8 commandClass,
                        quint16 pid, const QByteArray& parameterData);

} // namespace artrdm
