#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "artnet-protocol.h"

// Pure builders and checks behind RdmPatch: every datagram that changes a
// fixture is assembled here from plain values, so the bytes can be tested
// without a socket. The port, OpCodes and PIDs are those of artnet-protocol.h.
namespace patchpackets {

constexpr int ArtAddressSize = 107;
constexpr int ArtIpProgSize = 34;

// Name fields of ArtPollReply and ArtAddress (18 and 64 bytes). A name this
// program writes leaves one byte of each zero so the node always finds the
// terminator; a name handed back as the node sent it fills what it filled.
constexpr int ShortNameField = 18;
constexpr int LongNameField = 64;

// ArtAddress commands.
constexpr quint8 AcNone = 0x00;
constexpr quint8 AcLedNormal = 0x02;
constexpr quint8 AcLedLocate = 0x04;
constexpr quint8 AcMergeLtp0 = 0x10;
constexpr quint8 AcMergeHtp0 = 0x50;
constexpr quint8 AcArtNetSel0 = 0x60;
constexpr quint8 AcAcnSel0 = 0x70;

// ArtIpProg modes as the callers pass them.
constexpr quint8 IpProgQuery = 0x00;
constexpr quint8 IpProgSetAddress = 0x86;
constexpr quint8 IpProgReset = 0xFF;

// ArtIpProg Command bytes: bit 7 enables programming, bit 3 resets to the
// defaults, bit 2 programs the address and bit 1 the mask. Bit 4 (the default
// gateway) is never set: the ProgDg bytes hold no gateway of the node's.
constexpr quint8 IpProgCommandQuery = 0x00;
constexpr quint8 IpProgCommandReset = 0x88;
constexpr quint8 IpProgCommandSetAddress = 0x86;

// Strict dotted-decimal IPv4: exactly four parts of one to three decimal
// digits, each 0..255, nothing else (no blanks, no line feed). Leading zeros
// are decimal ("010" is 10), never octal.
std::optional<quint32> parseIPv4(const QString& text);

// "a.b.c.d" without leading zeros.
QString formatIPv4(quint32 address);

// True when the mask's one bits are all on the left (0.0.0.0 and
// 255.255.255.255 included).
bool isContiguousMask(quint32 mask);

// Why a datagram meant for one fixture must not go to this address, or an
// empty text when it may. `maskText` is the record's subnet mask; when it is a
// usable mask the broadcast address of that network is refused too.
QString destinationProblem(quint32 address, const QString& maskText);

// Why a fixture given this address and mask could no longer be reached, or an
// empty text when the pair is usable. A mask must be contiguous and neither
// /0 nor /31 or /32.
QString newAddressProblem(quint32 address, quint32 mask);
QString newMaskProblem(quint32 mask);

// UTF-8 form of the text, cut to at most `maxBytes` bytes without splitting a
// character.
QByteArray utf8Prefix(const QString& text, int maxBytes);

// The bytes a name field of `width` bytes carries for a name: `held`, the
// bytes the fixture holds, while they still read as `name` (so a name nobody
// changed goes back byte for byte); otherwise the UTF-8 of `name`, cut to
// width - 1 bytes of whole characters.
QByteArray nameFieldBytes(const QString& name, const QByteArray& held, int width);

// The text a name shows once `name` has been written into a field of `width`
// bytes: what is left of it after the cut of nameFieldBytes.
QString writtenName(const QString& name, int width);

// Full ArtAddress: programs Net, Sub-Net and all eight port switches from the
// 15-bit Port-Address, hands over both names' bytes (nameFieldBytes), each
// written into its field as far as it fits with zero bytes after it,
// AcnPriority 1, and the command.
QByteArray buildArtAddress(quint16 universe, const QByteArray& shortName, const QByteArray& longName,
                           quint8 command);

// ArtAddress that carries only the command: every other field says "no change".
QByteArray buildArtAddressCommandOnly(quint8 command);

// The ArtIpProg Command byte for a mode: 0x00 queries, 0xFF resets to
// defaults (0x88), anything else programs address and mask (0x86) and leaves
// the node's default gateway as it is.
quint8 ipProgCommand(quint8 mode);

// 34-byte ArtIpProg.
QByteArray buildArtIpProg(quint32 address, quint32 mask, quint8 mode);

// The commands for the table's protocol and merge texts (case ignored); none
// for any other text, "(unchanged)" included.
std::optional<quint8> protocolCommand(const QString& text);
std::optional<quint8> mergeCommand(const QString& text);

// A SET value as `width` bytes, high byte first; none when it does not fit.
std::optional<QByteArray> encodeSetValue(qint64 value, int width);

// Width of each parameter's value: two bytes for the start address, one for
// the others.
int setValueWidth(quint16 pid);

// ArtRdm SET of one parameter value; empty when the value does not fit its
// field or the UID is not 12 hex digits.
QByteArray buildSetRequest(const QString& uid, quint16 universe, quint16 pid, qint64 value);

} // namespace patchpackets
