#include "patch-packets.h"

#include "artrdm.h"
#include "discovery-packets.h"

// The refusal texts end up in the change operations' debug lines, which reach
// "operations.log" in logging mode, where people search for them.

namespace patchpackets {

using namespace artnet;

namespace {

// Name field of `width` bytes: the name's bytes, zero-filled.
QByteArray nameField(const QByteArray& name, int width)
{
    QByteArray f = name.left(width);
    f.append(QByteArray(width - f.size(), '\0'));
    return f;
}

// Why an address is no single host's, in the words of both refusal texts.
enum class NotAHost { Unspecified, Broadcast, Loopback, Multicast, NetworkBroadcast };

// A /31 or /32 network: no broadcast address of its own, no host beside the
// two ends (or the one) of its link.
bool isLinkOrHostMask(quint32 mask)
{
    return (~mask) <= 1;
}

// `mask` is looked at only when it is a usable mask.
std::optional<NotAHost> classify(quint32 a, std::optional<quint32> mask)
{
    if (a == 0)
        return NotAHost::Unspecified;
    if (a == 0xFFFFFFFFu)
        return NotAHost::Broadcast;
    if ((a >> 24) == 127)
        return NotAHost::Loopback;
    if ((a >> 28) == 0xE)
        return NotAHost::Multicast;
    if (mask && isContiguousMask(*mask) && !isLinkOrHostMask(*mask) && (a | *mask) == 0xFFFFFFFFu)
        return NotAHost::NetworkBroadcast;
    return std::nullopt;
}

// "<kind> <noun>", with " of its network" for a network's broadcast address.
QString problemText(std::optional<NotAHost> kind, const char* noun)
{
    if (!kind)
        return {};
    static const char* const kindWords[] = {"unspecified", "broadcast", "loopback", "multicast", "broadcast"};
    QString text = QLatin1String(kindWords[int(*kind)]) + QLatin1Char(' ') + QLatin1String(noun);
    if (*kind == NotAHost::NetworkBroadcast)
        text += QLatin1String(" of its network");
    return text;
}

// The command of the table's text, case ignored.
struct TextCommand {
    const char* text;
    quint8 command;
};
std::optional<quint8> commandFor(const QString& text, std::initializer_list<TextCommand> table)
{
    for (const TextCommand& entry : table)
        if (text.compare(QLatin1String(entry.text), Qt::CaseInsensitive) == 0)
            return entry.command;
    return std::nullopt;
}

} // namespace

std::optional<quint32> parseIPv4(const QString& text)
{
    quint32 address = 0;
    int part = 0;
    int digits = 0;
    int value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') {
            if (++digits > 3)
                return std::nullopt;
            value = value * 10 + (u - '0');
        } else if (u == '.') {
            if (digits == 0 || value > 255 || part == 3)
                return std::nullopt;
            address = (address << 8) | quint32(value);
            ++part;
            digits = 0;
            value = 0;
        } else {
            return std::nullopt;
        }
    }
    if (part != 3 || digits == 0 || value > 255)
        return std::nullopt;
    return (address << 8) | quint32(value);
}

QString formatIPv4(quint32 a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

bool isContiguousMask(quint32 mask)
{
    // The inverted mask must be of the form 0...01...1.
    const quint32 host = ~mask;
    return (host & (host + 1)) == 0;
}

QString destinationProblem(quint32 a, const QString& maskText)
{
    return problemText(classify(a, parseIPv4(maskText)), "destination address");
}

QString newAddressProblem(quint32 a, quint32 mask)
{
    return problemText(classify(a, mask), "address");
}

QString newMaskProblem(quint32 mask)
{
    if (!isContiguousMask(mask))
        return QStringLiteral("mask is not contiguous");
    // /0 makes every address the fixture's own network; /31 and /32 leave it
    // no peer on its link, so a controller could not reach it again.
    if (mask == 0)
        return QStringLiteral("mask has no network part");
    if (isLinkOrHostMask(mask))
        return QStringLiteral("mask leaves no other host on its network");
    return {};
}

QByteArray utf8Prefix(const QString& text, int maxBytes)
{
    QByteArray u = text.toUtf8();
    if (u.size() <= maxBytes)
        return u;
    int cut = qMax(0, maxBytes);
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // character that would be split.
    while (cut > 0 && (quint8(u.at(cut)) & 0xC0) == 0x80)
        --cut;
    u.truncate(cut);
    return u;
}

QByteArray nameFieldBytes(const QString& name, const QByteArray& held, int width)
{
    if (!held.isEmpty() && held.size() <= width && discovery::heldNameText(held, width) == name)
        return held;
    return utf8Prefix(name, width - 1);
}

QString writtenName(const QString& name, int width)
{
    return QString::fromUtf8(utf8Prefix(name, width - 1));
}

QByteArray buildArtAddress(quint16 u, const QByteArray& shortName, const QByteArray& longName, quint8 command)
{
    // Bit 7 of each switch is the program flag.
    const char port = char(0x80 | (u & 0x0F));
    QByteArray d = header(OpAddress);
    d.append(char(0x80 | ((u >> 8) & 0x7F)));  // NetSwitch
    d.append(char(1));                         // BindIndex
    d.append(nameField(shortName, ShortNameField));
    d.append(nameField(longName, LongNameField));
    d.append(QByteArray(4, port));             // SwIn[0..3]
    d.append(QByteArray(4, port));             // SwOut[0..3]
    d.append(char(0x80 | ((u >> 4) & 0x0F)));  // SubSwitch
    d.append(char(1));                         // AcnPriority
    d.append(char(command));
    return d;
}

QByteArray buildArtAddressCommandOnly(quint8 command)
{
    const char noChange = char(0x7F);
    QByteArray d = header(OpAddress);
    d.append(noChange);                        // NetSwitch
    d.append(char(1));                         // BindIndex
    d.append(QByteArray(ShortNameField + LongNameField, '\0'));  // empty names: keep both
    d.append(QByteArray(8, noChange));         // SwIn[0..3], SwOut[0..3]
    d.append(noChange);                        // SubSwitch
    d.append(char(0xFF));                      // AcnPriority: no change
    d.append(char(command));
    return d;
}

quint8 ipProgCommand(quint8 mode)
{
    if (mode == IpProgQuery)
        return IpProgCommandQuery;
    if (mode == IpProgReset)
        return IpProgCommandReset;
    return IpProgCommandSetAddress;
}

QByteArray buildArtIpProg(quint32 address, quint32 mask, quint8 mode)
{
    const quint8 command = ipProgCommand(mode);
    QByteArray d = header(OpIpProg);
    d.append(QByteArray(2, '\0'));             // Filler1..2
    d.append(char(command));
    d.append('\0');                            // Filler4
    appendBigEndian32(d, address);             // ProgIp
    appendBigEndian32(d, mask);                // ProgSm
    appendBigEndian16(d, ArtNetPort);          // ProgPort
    // ProgDg: a new address keeps the node's gateway, so none is handed over.
    appendBigEndian32(d, command == IpProgCommandSetAddress ? 0u : 0xFFFFFFFFu);
    d.append(QByteArray(4, '\0'));             // Spare
    return d;
}

std::optional<quint8> protocolCommand(const QString& text)
{
    return commandFor(text, {{"ArtNet", AcArtNetSel0}, {"sACN", AcAcnSel0}});
}

std::optional<quint8> mergeCommand(const QString& text)
{
    return commandFor(text, {{"HTP", AcMergeHtp0}, {"LTP", AcMergeLtp0}});
}

std::optional<QByteArray> encodeSetValue(qint64 value, int width)
{
    if (width < 1 || width > 4 || value < 0 || value >= (qint64(1) << (8 * width)))
        return std::nullopt;
    QByteArray d;
    for (int i = width - 1; i >= 0; --i)
        d.append(char((value >> (8 * i)) & 0xFF));
    return d;
}

int setValueWidth(quint16 pid)
{
    return pid == PidDmxStartAddress ? 2 : 1;
}

QByteArray buildSetRequest(const QString& uid, quint16 universe, quint16 pid, qint64 value)
{
    const std::optional<QByteArray> data = encodeSetValue(value, setValueWidth(pid));
    if (!data)
        return {};
    return artrdm::buildRequest(uid, universe, artrdm::SetCommand, pid, *data);
}

} // namespace patchpackets
