/*
 * Turns a rig file's fixture entries into NodeState, filling unset fields with defaults derived
 * from the address, and writes that state back out as JSON. It also encodes and decodes the
 * Art-Net datagrams one simulated node exchanges. The builders lay out replies byte by byte. The
 * handle* functions check an incoming datagram, change the NodeState it affects, and return the
 * reply bytes, or nullopt when the node stays silent. Each handler also fills a short note
 * describing what it did. Multi-byte fields are written high byte first, except the opcode and
 * EstaMan, which go low byte first.
 */
#include "node.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace fsim {

namespace {

// The eight-byte packet ID including its terminating zero; isArtNet compares all eight bytes.
const char kId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', '\0'};

// Callers check the datagram length before reading, so the offsets passed here lie inside the
// data.
quint8 u8(const QByteArray& d, int i) { return quint8(d.at(i)); }
// Reads high byte first: bytes 0x12 0x34 give 0x1234.
quint16 be16(const QByteArray& d, int i) { return quint16(u8(d, i) << 8 | u8(d, i + 1)); }
quint32 be32(const QByteArray& d, int i)
{
    return quint32(u8(d, i)) << 24 | quint32(u8(d, i + 1)) << 16 | quint32(u8(d, i + 2)) << 8 | u8(d, i + 3);
}
// Writes in place, so d must already hold i + 2 bytes.
void putBe16(QByteArray& d, int i, quint16 v)
{
    d[i] = char(v >> 8);
    d[i + 1] = char(v & 0xFF);
}
// The k = 0 pass writes bits 31..24, so the most significant byte lands at offset i.
void putBe32(QByteArray& d, int i, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        d[i + k] = char((v >> (24 - 8 * k)) & 0xFF);
}
// For an 18-byte field, a 30-byte name keeps its first 17 bytes. Bytes past the copied text keep
// what the buffer held, which is zero in every builder here.
void putBytes(QByteArray& d, int at, int field, const QByteArray& bytes)
{
    // Art-Net text fields are zero terminated: at most field - 1 bytes of text.
    const QByteArray t = bytes.left(field - 1);
    for (int i = 0; i < t.size(); ++i)
        d[at + i] = t.at(i);
}
void putText(QByteArray& d, int at, int field, const QString& text)
{
    putBytes(d, at, field, text.toUtf8());
}
// The field's bytes before its first zero byte, as they came.
QByteArray readBytes(const QByteArray& d, int at, int field)
{
    // mid stops at the end of the data, so a short datagram yields a shorter field rather than an
    // error.
    QByteArray t = d.mid(at, field);
    const int z = t.indexOf('\0');
    if (z >= 0)
        t.truncate(z);
    return t;
}


// Colons, dashes and dots are removed first, so "02:00:c0:a8:01:0a" and "0200c0a8010a" both give
// six bytes. The round trip through toHex rejects digits that fromHex would silently skip, and the
// lowercase comparison allows either case.
std::optional<QByteArray> parseHexBytes(QString s, int count)
{
    s.remove(QLatin1Char(':')).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    if (s.size() != count * 2)
        return std::nullopt;
    const QByteArray b = QByteArray::fromHex(s.toLatin1());
    if (b.size() != count || b.toHex().compare(s.toLatin1().toLower()) != 0)
        return std::nullopt;
    return b;
}

// Unicast falls through to the final return, so any value outside the listed cases also reads
// "unicast".
QString replyToText(ReplyTo to)
{
    switch (to) {
    case ReplyTo::Broadcast: return QStringLiteral("broadcast");
    case ReplyTo::Limited: return QStringLiteral("limited");
    case ReplyTo::Unicast: break;
    }
    return QStringLiteral("unicast");
}

} // namespace

// JSON numbers pass only when integral: 3.5 fails because qint64(3.5) is 3. Strings are trimmed
// and read as decimal, or as hexadecimal after "0x" in either case, so " 0x1F " gives 31. Both
// bounds are inclusive.
bool numberFrom(const QJsonValue& v, qint64 lo, qint64 hi, qint64* out)
{
    qint64 x = 0;
    if (v.isDouble()) {
        const double dv = v.toDouble();
        if (dv != double(qint64(dv)))
            return false;
        x = qint64(dv);
    } else if (v.isString()) {
        bool ok = false;
        const QString s = v.toString().trimmed();
        x = s.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? s.mid(2).toLongLong(&ok, 16)
                                                                     : s.toLongLong(&ok, 10);
        if (!ok)
            return false;
    } else {
        return false;
    }
    if (x < lo || x > hi)
        return false;
    *out = x;
    return true;
}

QString ipText(quint32 ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

std::optional<quint32> parseIp(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    quint32 ip = 0;
    for (int i = 1; i <= 4; ++i) {
        const int part = m.captured(i).toInt();
        if (part > 255)
            return std::nullopt;
        ip = ip << 8 | quint32(part);
    }
    return ip;
}

QString uidText(const QByteArray& uid)
{
    // Twelve hex digits with a colon after the first four: the two manufacturer bytes, then the
    // four device bytes.
    const QByteArray h = uid.toHex();
    return QString::fromLatin1(h.left(4) + ':' + h.mid(4));
}

QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// ---- JSON ----------------------------------------------------------------

bool applyJsonToNode(NodeState& n, const QJsonObject& o, QString* error)
{
    // Keys are applied one by one onto the existing state, so absent keys leave their fields
    // unchanged and the same function can patch a live node. The first bad or unknown key stops
    // the loop; keys handled before it stay applied. fail always returns false, so callers return
    // it directly.
    auto fail = [&](const QString& key, const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(key, why);
        return false;
    };
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString& k = it.key();
        const QJsonValue v = it.value();
        qint64 x = 0;
        // Every number parser writes into the shared x, which the branch below then narrows to its
        // field's type.
        auto num = [&](qint64 lo, qint64 hi) {
            if (!numberFrom(v, lo, hi, &x))
                return fail(k, QStringLiteral("expected a number from %1 to %2").arg(lo).arg(hi));
            return true;
        };
        auto ipField = [&](quint32* dst) {
            // A value that is not a string reads as empty text and fails the address check.
            const auto ip = parseIp(v.toString());
            if (!ip)
                return fail(k, QStringLiteral("expected a dotted IPv4 address"));
            *dst = *ip;
            return true;
        };
        auto boolField = [&](bool* dst) {
            if (!v.isBool())
                return fail(k, QStringLiteral("expected true or false"));
            *dst = v.toBool();
            return true;
        };
        auto textField = [&](QString* dst) {
            if (!v.isString())
                return fail(k, QStringLiteral("expected a text"));
            *dst = v.toString();
            return true;
        };
        if (k == QLatin1String("ip")) {
            if (!ipField(&n.ip)) return false;
        } else if (k == QLatin1String("mask")) {
            if (!ipField(&n.mask)) return false;
        } else if (k == QLatin1String("gateway")) {
            if (!ipField(&n.gateway)) return false;
        } else if (k == QLatin1String("defaultIp")) {
            if (!ipField(&n.defaultIp)) return false;
        } else if (k == QLatin1String("defaultMask")) {
            if (!ipField(&n.defaultMask)) return false;
        } else if (k == QLatin1String("defaultGateway")) {
            if (!ipField(&n.defaultGateway)) return false;
        } else if (k == QLatin1String("mac")) {
            // The mac and uid keys use the same six-byte parse, each with its own error text.
            const auto b = parseHexBytes(v.toString(), 6);
            if (!b) return fail(k, QStringLiteral("expected six hexadecimal pairs"));
            n.mac = *b;
        } else if (k == QLatin1String("uid")) {
            const auto b = parseHexBytes(v.toString(), 6);
            if (!b) return fail(k, QStringLiteral("expected 12 hexadecimal digits (mmmm:dddddddd)"));
            n.uid = *b;
        } else if (k == QLatin1String("shortName") || k == QLatin1String("longName")) {
            QString text;
            if (!textField(&text)) return false;
            (k == QLatin1String("shortName") ? n.shortName : n.longName) = text.toUtf8();
        } else if (k == QLatin1String("shortNameHex") || k == QLatin1String("longNameHex")) {
            // Bytes that need not be UTF-8, as another controller may have left them.
            const QString h = v.toString();
            // The hex forms carry name bytes exactly as given. A zero byte is refused because
            // names travel zero-terminated in Art-Net packets, where it would cut the text short.
            const QByteArray b = QByteArray::fromHex(h.toLatin1());
            if (!v.isString() || b.toHex() != h.toLatin1().toLower() || b.contains('\0'))
                return fail(k, QStringLiteral("expected hexadecimal pairs without a zero byte"));
            (k == QLatin1String("shortNameHex") ? n.shortName : n.longName) = b;
        } else if (k == QLatin1String("nodeReport")) {
            if (!textField(&n.nodeReport)) return false;
        } else if (k == QLatin1String("model")) {
            if (!textField(&n.model)) return false;
        } else if (k == QLatin1String("net")) {
            if (!num(0, 127)) return false;
            n.net = quint8(x);
        } else if (k == QLatin1String("subNet")) {
            if (!num(0, 15)) return false;
            n.subNet = quint8(x);
        } else if (k == QLatin1String("universe")) {
            if (!num(0, 15)) return false;
            n.universe = quint8(x);
        } else if (k == QLatin1String("portAddress")) {
            // The 15-bit address is split into net, sub-net and universe: 0x1234 (4660) gives net
            // 0x12, sub-net 3 and universe 4.
            if (!num(0, 32767)) return false;
            n.net = quint8(x >> 8);
            n.subNet = quint8((x >> 4) & 0x0F);
            n.universe = quint8(x & 0x0F);
        } else if (k == QLatin1String("protocol")) {
            const QString s = v.toString();
            // Both words compare case-insensitively, so "artnet" and "SACN" are accepted. Any
            // other value, including a non-string, fails.
            if (s.compare(QLatin1String("ArtNet"), Qt::CaseInsensitive) == 0)
                n.sacn = false;
            else if (s.compare(QLatin1String("sACN"), Qt::CaseInsensitive) == 0)
                n.sacn = true;
            else
                return fail(k, QStringLiteral("expected \"ArtNet\" or \"sACN\""));
        } else if (k == QLatin1String("mergeMode")) {
            const QString s = v.toString();
            if (s.compare(QLatin1String("HTP"), Qt::CaseInsensitive) == 0)
                n.ltp = false;
            else if (s.compare(QLatin1String("LTP"), Qt::CaseInsensitive) == 0)
                n.ltp = true;
            else
                return fail(k, QStringLiteral("expected \"HTP\" or \"LTP\""));
        } else if (k == QLatin1String("estaMan")) {
            if (!num(0, 0xFFFF)) return false;
            n.estaMan = quint16(x);
        } else if (k == QLatin1String("oem")) {
            if (!num(0, 0xFFFF)) return false;
            n.oem = quint16(x);
        } else if (k == QLatin1String("firmware")) {
            // The one-digit patch and the minor x 10 + patch rule mirror how the firmware header
            // at the end of handleFirmware packs the version into one byte. For example, "1.25.5"
            // gives 255 and passes, while "1.26.0" gives 260 and is refused.
            static const QRegularExpression re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,2})\\.(\\d)$"));
            const auto m = re.match(v.toString());
            const int ma = m.captured(1).toInt(), mi = m.captured(2).toInt(), pa = m.captured(3).toInt();
            if (!m.hasMatch() || ma > 255 || mi * 10 + pa > 255)
                return fail(k, QStringLiteral("expected major.minor.patch (minor x 10 + patch at most 255)"));
            n.versionMajor = quint8(ma);
            n.versionMinor = quint8(mi);
            n.versionPatch = quint8(pa);
        } else if (k == QLatin1String("rdmDevices")) {
            if (!boolField(&n.rdmDevices)) return false;
        } else if (k == QLatin1String("deviceModelId")) {
            if (!num(0, 0xFFFF)) return false;
            n.deviceModelId = quint16(x);
        } else if (k == QLatin1String("productCategory")) {
            if (!num(0, 0xFFFF)) return false;
            n.productCategory = quint16(x);
        } else if (k == QLatin1String("personalities")) {
            // The count is limited to 255 because personality numbers and their count each travel
            // in one byte in the RDM replies.
            if (!v.isArray() || v.toArray().isEmpty() || v.toArray().size() > 255)
                return fail(k, QStringLiteral("expected a list of 1 to 255 {\"name\", \"footprint\"} objects"));
            QList<Personality> list;
            for (const QJsonValue& e : v.toArray()) {
                // A non-object entry becomes an empty object and fails the name and footprint
                // check.
                const QJsonObject p = e.toObject();
                qint64 fp = 0;
                if (!p.value(QStringLiteral("name")).isString()
                    || !numberFrom(p.value(QStringLiteral("footprint")), 0, 512, &fp))
                    return fail(k, QStringLiteral("each entry needs a text \"name\" and a \"footprint\" from 0 to 512"));
                list.append({p.value(QStringLiteral("name")).toString(), quint16(fp)});
            }
            n.personalities = list;
        } else if (k == QLatin1String("personality")) {
            // Only the range is checked here. Whether the number names an existing personality is
            // checked after the loop, so the order of keys in the file does not matter.
            if (!num(1, 255)) return false;
            n.personality = quint8(x);
        } else if (k == QLatin1String("startAddress")) {
            if (!num(1, 512)) return false;
            n.startAddress = quint16(x);
        } else if (k == QLatin1String("failSafe")) {
            if (!num(0, 255)) return false;
            n.failSafe = quint8(x);
        } else if (k == QLatin1String("controlChannel")) {
            if (!num(0, 255)) return false;
            n.controlChannel = quint8(x);
        } else if (k == QLatin1String("locate")) {
            if (!boolField(&n.locate)) return false;
        } else if (k == QLatin1String("pollReply") || k == QLatin1String("todDataReply")
                   || k == QLatin1String("firmwareReply")) {
            // The key picks which of the three reply settings the text below is stored into.
            ReplyTo& to = k == QLatin1String("pollReply")      ? n.pollReplyTo
                          : k == QLatin1String("todDataReply") ? n.todDataReplyTo
                                                               : n.firmwareReplyTo;
            const QString s = v.toString();
            if (s == QLatin1String("unicast"))
                to = ReplyTo::Unicast;
            else if (s == QLatin1String("broadcast"))
                to = ReplyTo::Broadcast;
            else if (s == QLatin1String("limited"))
                to = ReplyTo::Limited;
            else
                return fail(k, QStringLiteral("expected \"unicast\", \"broadcast\" or \"limited\""));
        } else if (k == QLatin1String("replyDelayMs")) {
            if (!num(0, 60000)) return false;
            n.replyDelayMs = int(x);
        } else if (k == QLatin1String("replyDelayMaxMs")) {
            if (!num(0, 1000)) return false;
            n.replyDelayMaxMs = int(x);
        } else if (k == QLatin1String("rdmDelayMs")) {
            if (!num(0, 60000)) return false;
            n.rdmDelayMs = int(x);
        } else if (k == QLatin1String("rdmDelayMaxMs")) {
            if (!num(0, 1000)) return false;
            n.rdmDelayMaxMs = int(x);
        } else if (k == QLatin1String("ipProg")) {
            if (!boolField(&n.ipProg)) return false;
        } else if (k == QLatin1String("bindIndex")) {
            if (!num(1, 255)) return false;
            n.bindIndex = quint8(x);
        } else if (k == QLatin1String("lineDiscoveryMs")) {
            if (!num(0, 60000)) return false;
            n.lineDiscoveryMs = int(x);
        } else {
            return fail(k, QStringLiteral("unknown fixture field"));
        }
    }
    // A node always keeps at least one personality: "Standard" with footprint 1 is used when none
    // is given. Then the chosen number must fall within the list.
    if (n.personalities.isEmpty())
        n.personalities.append({QStringLiteral("Standard"), 1});
    if (n.personality < 1 || n.personality > n.personalities.size())
        return fail(QStringLiteral("personality"), QStringLiteral("must name one of the %1 personalities").arg(n.personalities.size()));
    return true;
}

std::optional<NodeState> nodeFromJson(const QJsonObject& o, QString* error)
{
    // Without an ip key the whole entry is refused before any field is applied.
    if (!o.contains(QStringLiteral("ip"))) {
        if (error)
            *error = QStringLiteral("ip: every fixture needs an address");
        return std::nullopt;
    }
    NodeState n;
    if (!applyJsonToNode(n, o, error))
        return std::nullopt;
    // Defaults that follow from the address, so a rig file may stay short.
    if (!o.contains(QStringLiteral("defaultIp")))
        n.defaultIp = n.ip;
    if (!o.contains(QStringLiteral("defaultMask")))
        n.defaultMask = n.mask;
    if (!o.contains(QStringLiteral("defaultGateway")))
        n.defaultGateway = n.gateway;
    if (!o.contains(QStringLiteral("mac"))) {
        n.mac = QByteArray(6, '\0');
        n.mac[0] = char(0x02);
        putBe32(n.mac, 2, n.ip);
    }
    if (!o.contains(QStringLiteral("uid"))) {
        // The manufacturer part of the UID comes from estaMan and the device part from the
        // address, so fixtures with distinct addresses get distinct UIDs.
        n.uid = QByteArray(6, '\0');
        putBe16(n.uid, 0, n.estaMan);
        putBe32(n.uid, 2, n.ip);
    }
    if (!o.contains(QStringLiteral("shortName")) && !o.contains(QStringLiteral("shortNameHex")))
        n.shortName = QStringLiteral("Fixture %1").arg(n.ip & 0xFF).toUtf8();
    if (!o.contains(QStringLiteral("longName")) && !o.contains(QStringLiteral("longNameHex")))
        n.longName = QStringLiteral("Simulated fixture %1").arg(ipText(n.ip)).toUtf8();
    if (!o.contains(QStringLiteral("nodeReport")))
        n.nodeReport = QStringLiteral("#0001 [0000] Power On Tests successful");
    if (!o.contains(QStringLiteral("model")))
        n.model = QStringLiteral("Simulated Fixture");
    return n;
}

QJsonObject nodeToJson(const NodeState& n)
{
    // Names appear both as text and as hex. fromUtf8 can alter bytes that are not UTF-8, so the
    // hex form is the one that holds them exactly. The portAddress and firmware/upload entries are
    // read-only views of the state: firmwareBytes, uploadActive and uploadBlocks are not keys
    // applyJsonToNode accepts.
    QJsonArray pers;
    for (const Personality& p : n.personalities)
        pers.append(QJsonObject{{QStringLiteral("name"), p.name}, {QStringLiteral("footprint"), p.footprint}});
    QJsonObject o{
        {QStringLiteral("ip"), ipText(n.ip)},
        {QStringLiteral("mask"), ipText(n.mask)},
        {QStringLiteral("gateway"), ipText(n.gateway)},
        {QStringLiteral("defaultIp"), ipText(n.defaultIp)},
        {QStringLiteral("defaultMask"), ipText(n.defaultMask)},
        {QStringLiteral("defaultGateway"), ipText(n.defaultGateway)},
        {QStringLiteral("mac"), QString::fromLatin1(n.mac.toHex(':')).toUpper()},
        {QStringLiteral("shortName"), QString::fromUtf8(n.shortName)},
        {QStringLiteral("longName"), QString::fromUtf8(n.longName)},
        {QStringLiteral("shortNameHex"), hex(n.shortName)},
        {QStringLiteral("longNameHex"), hex(n.longName)},
        {QStringLiteral("nodeReport"), n.nodeReport},
        {QStringLiteral("net"), n.net},
        {QStringLiteral("subNet"), n.subNet},
        {QStringLiteral("universe"), n.universe},
        {QStringLiteral("portAddress"), n.portAddress()},
        {QStringLiteral("protocol"), n.sacn ? QStringLiteral("sACN") : QStringLiteral("ArtNet")},
        {QStringLiteral("mergeMode"), n.ltp ? QStringLiteral("LTP") : QStringLiteral("HTP")},
        {QStringLiteral("estaMan"), n.estaMan},
        {QStringLiteral("oem"), n.oem},
        {QStringLiteral("firmware"), QStringLiteral("%1.%2.%3").arg(n.versionMajor).arg(n.versionMinor).arg(n.versionPatch)},
        {QStringLiteral("uid"), uidText(n.uid)},
        {QStringLiteral("rdmDevices"), n.rdmDevices},
        {QStringLiteral("deviceModelId"), n.deviceModelId},
        {QStringLiteral("productCategory"), n.productCategory},
        {QStringLiteral("model"), n.model},
        {QStringLiteral("personalities"), pers},
        {QStringLiteral("personality"), n.personality},
        {QStringLiteral("startAddress"), n.startAddress},
        {QStringLiteral("failSafe"), n.failSafe},
        {QStringLiteral("controlChannel"), n.controlChannel},
        {QStringLiteral("locate"), n.locate},
        {QStringLiteral("pollReply"), replyToText(n.pollReplyTo)},
        {QStringLiteral("todDataReply"), replyToText(n.todDataReplyTo)},
        {QStringLiteral("firmwareReply"), replyToText(n.firmwareReplyTo)},
        {QStringLiteral("replyDelayMs"), n.replyDelayMs},
        {QStringLiteral("replyDelayMaxMs"), n.replyDelayMaxMs},
        {QStringLiteral("rdmDelayMs"), n.rdmDelayMs},
        {QStringLiteral("rdmDelayMaxMs"), n.rdmDelayMaxMs},
        {QStringLiteral("ipProg"), n.ipProg},
        {QStringLiteral("bindIndex"), n.bindIndex},
        {QStringLiteral("lineDiscoveryMs"), n.lineDiscoveryMs},
        {QStringLiteral("firmwareBytes"), n.lastFirmware.size()},
        {QStringLiteral("uploadActive"), n.upload.active},
        {QStringLiteral("uploadBlocks"), n.upload.blocks},
    };
    return o;
}

// ---- framing ---------------------------------------------------------------

bool isArtNet(const QByteArray& d) { return d.size() >= 10 && memcmp(d.constData(), kId, 8) == 0; }

// The opcode sits at offsets 8 and 9, low byte first. Data that is not Art-Net gives 0.
quint16 opCodeOf(const QByteArray& d) { return isArtNet(d) ? quint16(u8(d, 8) | u8(d, 9) << 8) : 0; }

QString kindName(const QByteArray& d)
{
    if (!isArtNet(d))
        return QStringLiteral("NotArtNet");
    switch (opCodeOf(d)) {
    case OpPoll: return QStringLiteral("ArtPoll");
    case OpPollReply: return QStringLiteral("ArtPollReply");
    case OpDmx: return QStringLiteral("ArtDmx");
    case OpAddress: return QStringLiteral("ArtAddress");
    case OpTodRequest: return QStringLiteral("ArtTodRequest");
    case OpTodData: return QStringLiteral("ArtTodData");
    case OpTodControl: return QStringLiteral("ArtTodControl");
    case OpRdm: return QStringLiteral("ArtRdm");
    case OpFirmwareMaster: return QStringLiteral("ArtFirmwareMaster");
    case OpFirmwareReply: return QStringLiteral("ArtFirmwareReply");
    case OpIpProg: return QStringLiteral("ArtIpProg");
    case OpIpProgReply: return QStringLiteral("ArtIpProgReply");
    // Unknown opcodes are shown as four hex digits, for example Op0x2000.
    default: return QStringLiteral("Op0x%1").arg(opCodeOf(d), 4, 16, QLatin1Char('0'));
    }
}

// The twelve-byte header most builders start from: the ID, the opcode low byte first, then
// protocol version 14 high byte first.
QByteArray artHeader(quint16 op)
{
    QByteArray d(kId, 8);
    d.append(char(op & 0xFF));
    d.append(char(op >> 8));
    d.append(char(0));
    d.append(char(14));
    return d;
}

// ---- replies -----------------------------------------------------------------

QByteArray buildPollReply(const NodeState& n)
{
    // A zero-filled fixed-size reply, so every field not set below reads as zero. The IP address
    // follows the opcode directly at offset 10, with no protocol version bytes in between.
    QByteArray d(kPollReplySize, '\0');
    d.replace(0, 8, QByteArray(kId, 8));
    d[8] = char(OpPollReply & 0xFF);
    d[9] = char(OpPollReply >> 8);
    putBe32(d, 10, n.ip);
    d[14] = char(0x36); // port 6454, low byte first
    d[15] = char(0x19);
    putBe16(d, 16, n.versInfo());
    // Net keeps 7 bits and sub-net 4 bits, the same masks servesAddress uses.
    d[18] = char(n.net & 0x7F);
    d[19] = char(n.subNet & 0x0F);
    putBe16(d, 20, n.oem);
    d[22] = 0; // UBEA version
    // Status1: indicator state (01 locate, 11 normal), Port-Address set by network, RDM capable.
    d[23] = char((n.locate ? 0x40 : 0xC0) | 0x20 | 0x02);
    d[24] = char(n.estaMan & 0xFF); // EstaMan low byte first
    d[25] = char(n.estaMan >> 8);
    putBytes(d, 26, 18, n.shortName);
    putBytes(d, 44, 64, n.longName);
    putText(d, 108, 64, n.nodeReport);
    putBe16(d, 172, 1);          // one port
    d[174] = char(0x80);          // port 1 outputs DMX512
    d[178] = char(0x08);          // input disabled
    // The protocol and merge-mode bits reflect the JSON or the latest ArtAddress command.
    d[182] = char((n.sacn ? 0x01 : 0) | (n.ltp ? 0x02 : 0));
    // Both universe bytes carry the universe's low nibble.
    d[186] = char(n.universe & 0x0F);
    d[190] = char(n.universe & 0x0F);
    d[200] = 0; // StNode
    // mac and uid are six bytes wherever they are set in this file, so each replace keeps the
    // reply at kPollReplySize.
    d.replace(201, 6, n.mac);
    putBe32(d, 207, n.ip); // BindIp: the root device
    d[211] = char(n.bindIndex);
    // Status2: 15-bit Port-Address, switchable between Art-Net and sACN.
    d[212] = char(0x08 | 0x10);
    d[213] = 0;
    // Status3: fail-safe state in bits 7..6.
    d[217] = char((n.failSafe & 0x03) << 6);
    d.replace(218, 6, n.uid); // default responder
    return d;
}

QByteArray buildIpProgReply(const NodeState& n)
{
    // Resizing keeps the header; the loop then zeroes every byte after it before fields are
    // written.
    QByteArray d = artHeader(OpIpProgReply);
    d.resize(kIpProgReplySize);
    for (int i = 12; i < kIpProgReplySize; ++i)
        d[i] = 0;
    putBe32(d, 16, n.ip);
    putBe32(d, 20, n.mask);
    // The port here is written high byte first, unlike the low-byte-first port in the poll reply.
    putBe16(d, 24, 6454);
    d[26] = 0;                  // Status: DHCP off
    putBe32(d, 28, n.gateway); // after Spare2
    return d;
}

// The reply is 28 bytes, plus one six-byte UID when withDevice is set.
QByteArray buildTodData(const NodeState& n, bool withDevice)
{
    QByteArray d = artHeader(OpTodData);
    d.resize(28);
    for (int i = 12; i < 28; ++i)
        d[i] = 0;
    d[12] = 0x01; // RDM 1.0
    d[13] = 1;    // physical port 1
    d[20] = char(n.bindIndex);
    d[21] = char(n.net & 0x7F);
    d[22] = 0x00; // TodFull
    // Sub-net in the high nibble and universe in the low: sub-net 3 with universe 4 gives 0x34.
    d[23] = char((n.subNet & 0x0F) << 4 | (n.universe & 0x0F));
    const int count = withDevice ? 1 : 0;
    putBe16(d, 24, quint16(count));
    d[26] = 0; // block 0
    d[27] = char(count);
    if (withDevice)
        d.append(n.uid);
    return d;
}

// The same layout with no UID listed, only the command byte changed.
QByteArray buildTodNak(const NodeState& n)
{
    QByteArray d = buildTodData(n, false);
    d[22] = char(0xFF); // TodNak
    return d;
}

// type is the status byte handleFirmware returns.
QByteArray buildFirmwareReply(quint8 type)
{
    QByteArray d = artHeader(OpFirmwareReply);
    d.resize(kFirmwareReplySize);
    for (int i = 12; i < kFirmwareReplySize; ++i)
        d[i] = 0;
    d[14] = char(type);
    return d;
}

// Sequence, physical port, then the Port-Address low byte and its 7-bit high part. The length is
// written high byte first.
QByteArray buildDmx(quint16 portAddress, quint8 sequence, const QByteArray& dmxSlots)
{
    QByteArray d = artHeader(OpDmx);
    d.append(char(sequence));
    d.append(char(0)); // physical
    d.append(char(portAddress & 0xFF));
    d.append(char((portAddress >> 8) & 0x7F));
    QByteArray data = dmxSlots;
    // An odd slot count is padded with a zero slot: 3 slots become 4, and the length reads 0x00
    // 0x04.
    if (data.size() % 2)
        data.append(char(0));
    d.append(char(data.size() >> 8));
    d.append(char(data.size() & 0xFF));
    d.append(data);
    return d;
}

// ---- requests ----------------------------------------------------------------

bool pollWantsReply(const NodeState& n, const QByteArray& poll, QString* note)
{
    // Datagrams under 12 bytes are refused. The targeted check runs only when flag bit 0x20 is set
    // and both limits are present. The range is inclusive: with bottom 0x10 and top 0x1F, a node
    // at 0x12 replies and one at 0x20 does not.
    if (poll.size() < 12) {
        *note = QStringLiteral("ArtPoll too short");
        return false;
    }
    if (poll.size() >= 18 && (u8(poll, 12) & 0x20)) {
        const quint16 top = be16(poll, 14), bottom = be16(poll, 16);
        if (n.portAddress() < bottom || n.portAddress() > top) {
            *note = QStringLiteral("targeted ArtPoll outside this Port-Address");
            return false;
        }
    }
    return true;
}

// Every accepted datagram, query or program, returns the current settings after any change. A
// refused address is still answered, with its refusal in the note.
std::optional<QByteArray> handleIpProg(NodeState& n, const QByteArray& d, QString* note)
{
    if (d.size() < 26) {
        *note = QStringLiteral("ArtIpProg too short");
        return std::nullopt;
    }
    const quint8 cmd = u8(d, 14);
    QStringList done;
    // Bit 0x80 enables programming. Within it, reset (0x08) takes precedence over every other bit;
    // otherwise each set bit changes its own field. For example, 0x86 sets both address and mask.
    if (cmd & 0x80) {
        if (cmd & 0x08) {
            n.ip = n.defaultIp;
            n.mask = n.defaultMask;
            done << QStringLiteral("reset to defaults");
        } else {
            // The gateway is read only when the datagram reaches offset 30.
            if ((cmd & 0x10) && d.size() >= 30) {
                n.gateway = be32(d, 26);
                done << QStringLiteral("gateway");
            }
            if (cmd & 0x04) {
                const quint32 ip = be32(d, 16);
                // An address of zero or all ones would leave the node unreachable, so it is
                // refused and the old address stays.
                if (ip == 0 || ip == 0xFFFFFFFF)
                    done << QStringLiteral("address %1 refused").arg(ipText(ip));
                else {
                    n.ip = ip;
                    done << QStringLiteral("address");
                }
            }
            if (cmd & 0x02) {
                n.mask = be32(d, 20);
                done << QStringLiteral("mask");
            }
            if (cmd & 0x01)
                done << QStringLiteral("port left at 6454");
        }
        *note = QStringLiteral("programmed: ") + (done.isEmpty() ? QStringLiteral("nothing") : done.join(QStringLiteral(", ")));
    } else {
        *note = QStringLiteral("query");
    }
    return buildIpProgReply(n);
}

std::optional<QByteArray> handleAddress(NodeState& n, const QByteArray& d, QString* note)
{
    // The datagram must reach the command byte at 106.
    if (d.size() < 107) {
        *note = QStringLiteral("ArtAddress too short");
        return std::nullopt;
    }
    QStringList done;
    // For each switch byte: with bit 0x80 set, the low bits are programmed; zero resets the field
    // to 0; any other value leaves it unchanged. For example, 0x85 sets net 5, and 0x05 changes
    // nothing.
    const quint8 netSw = u8(d, 12);
    if (netSw & 0x80)
        n.net = netSw & 0x7F;
    else if (netSw == 0)
        n.net = 0;
    // A name changes only when its field starts with a non-zero byte. The bytes are stored as
    // received.
    if (u8(d, 14) != 0) {
        n.shortName = readBytes(d, 14, 18);
        done << QStringLiteral("short name");
    }
    if (u8(d, 32) != 0) {
        n.longName = readBytes(d, 32, 64);
        done << QStringLiteral("long name");
    }
    const quint8 swOut = u8(d, 100);
    if (swOut & 0x80)
        n.universe = swOut & 0x0F;
    else if (swOut == 0)
        n.universe = 0;
    const quint8 subSw = u8(d, 104);
    if (subSw & 0x80)
        n.subNet = subSw & 0x0F;
    else if (subSw == 0)
        n.subNet = 0;
    const quint8 cmd = u8(d, 106);
    switch (cmd) {
    case 0x00: break;
    case 0x02: n.locate = false; done << QStringLiteral("AcLedNormal"); break;
    case 0x04: n.locate = true; done << QStringLiteral("AcLedLocate"); break;
    // Commands 0x08 to 0x0B select fail-safe modes 0 to 3.
    case 0x08: case 0x09: case 0x0A: case 0x0B:
        n.failSafe = quint8(cmd - 0x08);
        done << QStringLiteral("fail-safe %1").arg(n.failSafe);
        break;
    case 0x10: n.ltp = true; done << QStringLiteral("AcMergeLtp0"); break;
    case 0x50: n.ltp = false; done << QStringLiteral("AcMergeHtp0"); break;
    case 0x60: n.sacn = false; done << QStringLiteral("AcArtNetSel0"); break;
    case 0x70: n.sacn = true; done << QStringLiteral("AcAcnSel0"); break;
    // The only command here that touches the network settings; unlike the IpProg reset, it also
    // restores the gateway.
    case 0xFF:
        n.ip = n.defaultIp;
        n.mask = n.defaultMask;
        n.gateway = n.defaultGateway;
        done << QStringLiteral("network settings to defaults");
        break;
    default:
        done << QStringLiteral("command 0x%1 ignored").arg(cmd, 2, 16, QLatin1Char('0'));
        break;
    }
    *note = QStringLiteral("Port-Address %1").arg(n.portAddress());
    if (!done.isEmpty())
        *note += QStringLiteral("; ") + done.join(QStringLiteral(", "));
    // The reply is a fresh poll reply, so the controller sees every change at once.
    return buildPollReply(n);
}

namespace {
// Both sides are masked the same way as in the poll reply, so a node answers exactly the address
// it announces.
bool servesAddress(const NodeState& n, quint8 net, quint8 address)
{
    return (net & 0x7F) == (n.net & 0x7F) && address == quint8((n.subNet & 0x0F) << 4 | (n.universe & 0x0F));
}
} // namespace

// Only command 0x01 (AtcFlush) gets an answer, a fresh TOD; other commands are noted but stay
// silent.
std::optional<QByteArray> handleTodControl(const NodeState& n, const QByteArray& d, bool withDevice, QString* note)
{
    if (d.size() < 24) {
        *note = QStringLiteral("ArtTodControl too short");
        return std::nullopt;
    }
    if (!servesAddress(n, u8(d, 21), u8(d, 23))) {
        *note = QStringLiteral("other Port-Address");
        return std::nullopt;
    }
    if (u8(d, 22) != 0x01) {
        *note = QStringLiteral("command 0x%1 needs no answer").arg(u8(d, 22), 2, 16, QLatin1Char('0'));
        return std::nullopt;
    }
    *note = QStringLiteral("AtcFlush");
    return buildTodData(n, withDevice);
}

std::optional<QByteArray> handleTodRequest(const NodeState& n, const QByteArray& d, bool withDevice, bool discovering,
                                           QString* note)
{
    if (d.size() < 24) {
        *note = QStringLiteral("ArtTodRequest too short");
        return std::nullopt;
    }
    // At most 32 address bytes are read starting at offset 24, and never past the datagram's end.
    // The first address this node serves decides the answer.
    const int count = qMin<int>(u8(d, 23), 32);
    for (int i = 0; i < count && 24 + i < d.size(); ++i) {
        if (servesAddress(n, u8(d, 21), u8(d, 24 + i))) {
            // While line discovery runs, the node answers with a TodNak instead of its table.
            if (discovering) {
                *note = QStringLiteral("TodNak: line discovery running");
                return buildTodNak(n);
            }
            *note = QStringLiteral("TodFull");
            return buildTodData(n, withDevice);
        }
    }
    *note = QStringLiteral("other Port-Address");
    return std::nullopt;
}

// Sums the bytes from the sub-start code at offset 24 up to, but not including, the two checksum
// bytes, modulo 65536. The sum starts at 0xCC because ArtRdm leaves out the RDM start code, which
// still counts in the checksum.
quint16 rdmChecksum(const QByteArray& a)
{
    quint32 sum = 0xCC;
    for (int i = 24; i < a.size() - 2; ++i)
        sum += u8(a, i);
    return quint16(sum & 0xFFFF);
}

void fixRdmChecksum(QByteArray& a)
{
    // Datagrams shorter than 27 bytes are left as they are.
    if (a.size() < 27)
        return;
    putBe16(a, a.size() - 2, rdmChecksum(a));
}

QJsonObject decodeRdm(const QByteArray& d)
{
    // Produces a readable summary, with RDM fields at fixed datagram offsets: destination at 26,
    // source at 32, command class at 43, PID at 44, data length at 46 and data from 47.
    if (d.size() < 47)
        return {};
    QJsonObject o;
    const quint8 cc = u8(d, 43);
    QString ccName;
    switch (cc) {
    case 0x10: ccName = QStringLiteral("DISCOVERY"); break;
    case 0x11: ccName = QStringLiteral("DISCOVERY_RESPONSE"); break;
    case 0x20: ccName = QStringLiteral("GET"); break;
    case 0x21: ccName = QStringLiteral("GET_RESPONSE"); break;
    case 0x30: ccName = QStringLiteral("SET"); break;
    case 0x31: ccName = QStringLiteral("SET_RESPONSE"); break;
    default: ccName = QStringLiteral("0x%1").arg(cc, 2, 16, QLatin1Char('0'));
    }
    o.insert(QStringLiteral("cc"), ccName);
    o.insert(QStringLiteral("pid"), QStringLiteral("0x%1").arg(be16(d, 44), 4, 16, QLatin1Char('0')));
    o.insert(QStringLiteral("pdl"), u8(d, 46));
    o.insert(QStringLiteral("dest"), uidText(d.mid(26, 6)));
    o.insert(QStringLiteral("src"), uidText(d.mid(32, 6)));
    // The response type is shown only for response classes, which are the odd command-class
    // values.
    if (cc & 0x01)
        o.insert(QStringLiteral("responseType"), u8(d, 39));
    // The data shown is clamped to what the datagram holds before its two checksum bytes.
    o.insert(QStringLiteral("data"), hex(d.mid(47, qMax(0, qMin<int>(u8(d, 46), d.size() - 49)))));
    return o;
}

std::optional<QByteArray> handleRdm(NodeState& n, const QByteArray& d, const RdmOptions& opt, QString* note)
{
    if (d.size() < 26) {
        *note = QStringLiteral("ArtRdm too short");
        return std::nullopt;
    }
    if (u8(d, 24) != 0x01) {
        *note = QStringLiteral("sub-start code is not 0x01");
        return std::nullopt;
    }
    const int msgLen = u8(d, 25);
    // The message length counts from the sub-start code, so the datagram must be 25 bytes longer
    // than it, and the data length must equal it minus 24. A GET without data has length 24, a
    // datagram size of 49 and a data length of 0.
    if (msgLen < 24 || d.size() != msgLen + 25 || u8(d, 46) != msgLen - 24) {
        *note = QStringLiteral("message length does not match the datagram");
        return std::nullopt;
    }
    if (be16(d, d.size() - 2) != rdmChecksum(d)) {
        *note = QStringLiteral("checksum 0x%1 wrong (0x%2 expected)")
                    .arg(be16(d, d.size() - 2), 4, 16, QLatin1Char('0'))
                    .arg(rdmChecksum(d), 4, 16, QLatin1Char('0'));
        return std::nullopt;
    }
    if (!servesAddress(n, u8(d, 21), u8(d, 23))) {
        *note = QStringLiteral("other Port-Address");
        return std::nullopt;
    }
    const QByteArray dest = d.mid(26, 6);
    // The device part must be all FF, with the manufacturer part either all FF or this node's own.
    const bool broadcast = dest.mid(2) == QByteArray(4, char(0xFF))
                           && (be16(dest, 0) == 0xFFFF || be16(dest, 0) == be16(n.uid, 0));
    if (!broadcast && dest != n.uid) {
        *note = QStringLiteral("for another UID");
        return std::nullopt;
    }
    const quint8 cc = u8(d, 43);
    // Only GET and SET are served; discovery and response classes get no answer.
    if (cc != 0x20 && cc != 0x30) {
        *note = QStringLiteral("command class 0x%1 not served").arg(cc, 2, 16, QLatin1Char('0'));
        return std::nullopt;
    }
    const bool set = cc == 0x30;
    const quint16 pid = be16(d, 44);
    const QByteArray pd = d.mid(47, u8(d, 46));

    // Builds the ArtRdm reply: destination and source swapped, the transaction number echoed, and
    // the command class plus one. The length counts 24 + data bytes, and the checksum is filled in
    // last.
    auto response = [&](quint8 type, const QByteArray& data) {
        QByteArray r = artHeader(OpRdm);
        r.resize(24);
        for (int i = 12; i < 24; ++i)
            r[i] = 0;
        r[12] = 0x01;
        r[21] = d[21];
        r[22] = 0x00; // ArProcess
        r[23] = d[23];
        r.append(char(0x01));
        r.append(char(24 + data.size()));
        r.append(d.mid(32, 6)); // back to the controller
        r.append(n.uid);
        r.append(d[38]);        // transaction number
        r.append(char(type));
        r.append(char(0));      // message count
        r.append(d.mid(41, 2)); // sub-device
        r.append(char(cc + 1));
        r.append(d.mid(44, 2));
        r.append(char(data.size()));
        r.append(data);
        r.append(2, '\0');
        fixRdmChecksum(r);
        return r;
    };
    auto nack = [&](quint16 reason) {
        QByteArray data(2, '\0');
        putBe16(data, 0, reason);
        *note += QStringLiteral(" NACK 0x%1").arg(reason, 4, 16, QLatin1Char('0'));
        return response(0x02, data);
    };
    auto ack = [&](const QByteArray& data) { return response(0x00, data); };
    // Broadcast requests are fully processed, so a SET still changes the state, but no reply is
    // sent.
    auto finish = [&](const QByteArray& r) -> std::optional<QByteArray> {
        if (broadcast) {
            *note += QStringLiteral(" (broadcast, no answer)");
            return std::nullopt;
        }
        return r;
    };

    *note = QStringLiteral("%1 0x%2").arg(set ? QStringLiteral("SET") : QStringLiteral("GET")).arg(pid, 4, 16, QLatin1Char('0'));
    // A forced NACK for one chosen PID comes before the sub-device check and before any state
    // changes.
    if (opt.nackPid && *opt.nackPid == pid)
        return finish(nack(opt.nackReason));
    // Only the root device, sub-device 0, exists.
    if (be16(d, 41) != 0)
        return finish(nack(NrSubDeviceOutOfRange));

    const int count = n.personalities.size();
    // Returns 0 when the current personality lies outside the list.
    auto footprint = [&]() -> quint16 {
        return n.personality >= 1 && n.personality <= count ? n.personalities.at(n.personality - 1).footprint : 0;
    };
    switch (pid) {
    case PidDeviceInfo: {
        if (set)
            return finish(nack(NrUnsupportedCommandClass));
        if (!pd.isEmpty())
            return finish(nack(NrFormatError));
        // DEVICE_INFO in its 19-byte layout, starting with RDM protocol version 1.0 as 0x0100.
        QByteArray r(19, '\0');
        putBe16(r, 0, 0x0100);
        putBe16(r, 2, n.deviceModelId);
        putBe16(r, 4, n.productCategory);
        r[6] = char(n.versionMajor);
        r[7] = char(n.versionMinor);
        r[8] = char(n.versionPatch);
        r[9] = 0;
        putBe16(r, 10, footprint());
        r[12] = char(n.personality);
        r[13] = char(count);
        putBe16(r, 14, n.startAddress);
        putBe16(r, 16, 0); // sub-devices
        r[18] = 0;         // sensors
        return finish(ack(r));
    }
    case PidDeviceModelDescription:
        if (set)
            return finish(nack(NrUnsupportedCommandClass));
        if (!pd.isEmpty())
            return finish(nack(NrFormatError));
        // Latin-1, at most 32 bytes.
        return finish(ack(n.model.toLatin1().left(32)));
    case PidDmxPersonality:
        if (!set) {
            if (!pd.isEmpty())
                return finish(nack(NrFormatError));
            QByteArray r;
            r.append(char(n.personality));
            r.append(char(count));
            return finish(ack(r));
        }
        if (pd.size() != 1)
            return finish(nack(NrFormatError));
        // Personalities are numbered from 1 up to the list's size.
        if (u8(pd, 0) < 1 || u8(pd, 0) > count)
            return finish(nack(NrDataOutOfRange));
        n.personality = u8(pd, 0);
        return finish(ack({}));
    case PidDmxPersonalityDescription: {
        if (set)
            return finish(nack(NrUnsupportedCommandClass));
        if (pd.size() != 1)
            return finish(nack(NrFormatError));
        const int k = u8(pd, 0);
        if (k < 1 || k > count)
            return finish(nack(NrDataOutOfRange));
        QByteArray r(3, '\0');
        r[0] = char(k);
        putBe16(r, 1, n.personalities.at(k - 1).footprint);
        // The reply is the index, the footprint high byte first, then up to 32 name bytes.
        r.append(n.personalities.at(k - 1).name.toLatin1().left(32));
        return finish(ack(r));
    }
    case PidDmxStartAddress:
        if (!set) {
            if (!pd.isEmpty())
                return finish(nack(NrFormatError));
            QByteArray r(2, '\0');
            putBe16(r, 0, n.startAddress);
            return finish(ack(r));
        }
        if (pd.size() != 2)
            return finish(nack(NrFormatError));
        // A start address must lie between 1 and 512.
        if (be16(pd, 0) < 1 || be16(pd, 0) > 512)
            return finish(nack(NrDataOutOfRange));
        n.startAddress = be16(pd, 0);
        return finish(ack({}));
    case PidFailSafe:
    case PidControlChannel: {
        // Both PIDs share one path through a reference: fail-safe accepts 0 to 3 and the control
        // channel 0 or 1.
        quint8& field = pid == PidFailSafe ? n.failSafe : n.controlChannel;
        const int max = pid == PidFailSafe ? 3 : 1;
        if (!set) {
            if (!pd.isEmpty())
                return finish(nack(NrFormatError));
            return finish(ack(QByteArray(1, char(field))));
        }
        if (pd.size() != 1)
            return finish(nack(NrFormatError));
        if (u8(pd, 0) > max)
            return finish(nack(NrDataOutOfRange));
        field = u8(pd, 0);
        return finish(ack({}));
    }
    default:
        return finish(nack(NrUnknownPid));
    }
}

std::optional<quint8> handleFirmware(NodeState& n, const QByteArray& d, QString* note)
{
    constexpr quint8 good = 0x00, allGood = 0x01, failed = 0xFF;
    // A datagram that is too short is the only case with no reply at all; every other failure
    // answers with the failure type.
    if (d.size() < 40) {
        *note = QStringLiteral("ArtFirmwareMaster too short");
        return std::nullopt;
    }
    FirmwareSession& s = n.upload;
    const quint8 type = u8(d, 14);
    const quint8 block = u8(d, 15);
    const quint32 words = be32(d, 16);
    // Any failure discards the whole upload session, including the record of a completed one.
    auto fail = [&](const QString& why) {
        *note = QStringLiteral("block %1: %2").arg(block).arg(why);
        s = FirmwareSession{};
        return failed;
    };
    if (type > 0x05)
        return fail(QStringLiteral("unknown type 0x%1").arg(type, 2, 16, QLatin1Char('0')));
    if (d.size() != kFirmwareMasterSize)
        return fail(QStringLiteral("datagram of %1 bytes, %2 expected").arg(d.size()).arg(kFirmwareMasterSize));
    const QByteArray data = d.mid(40, 1024);
    // The three kinds share one path, since type 3 to 5 repeat 0 to 2. The length counts 16-bit
    // words, rounded up to whole 1024-byte blocks. For example, 1500 words make 3000 bytes and a
    // capacity of 3072, sent as blocks 0, 1 and 2.
    const int kind = type % 3; // 0 first, 1 continuation, 2 last (UBEA variants alike)
    const quint64 totalBytes = quint64(words) * 2;
    const quint64 capacity = (totalBytes + 1023) / 1024 * 1024;

    // A first block always starts a new session, dropping any earlier one.
    if (kind == 0) {
        if (block != 0)
            return fail(QStringLiteral("a first block must have BlockId 0"));
        if (words == 0)
            return fail(QStringLiteral("firmware length 0"));
        s = FirmwareSession{};
        s.active = true;
        s.lengthWords = words;
        s.blocks = 1;
        s.lastBlockId = 0;
        s.data = data;
        *note = QStringLiteral("block 0 of %1 words").arg(words);
        if (quint64(s.data.size()) > capacity)
            return fail(QStringLiteral("firmware length %1 words is less than one block").arg(words));
        return good;
    }
    // A repeated last block after completion is acknowledged again without storing anything.
    if (s.complete && kind == 2 && block == s.lastBlockId && words == s.lengthWords) {
        *note = QStringLiteral("last block %1 again").arg(block);
        return allGood;
    }
    if (!s.active)
        return fail(QStringLiteral("no upload in progress"));
    if (words != s.lengthWords)
        return fail(QStringLiteral("firmware length %1 differs from %2").arg(words).arg(s.lengthWords));
    // A repeated continuation block is acknowledged but not appended a second time.
    if (block == s.lastBlockId && kind == 1) {
        *note = QStringLiteral("block %1 again").arg(block);
        return good;
    }
    // Block IDs wrap within one byte, so 0 follows 255.
    if (block != quint8(s.lastBlockId + 1))
        return fail(QStringLiteral("out of order, %1 expected").arg(quint8(s.lastBlockId + 1)));
    s.data.append(data);
    s.blocks++;
    s.lastBlockId = block;
    if (quint64(s.data.size()) > capacity)
        return fail(QStringLiteral("more blocks than %1 words need").arg(words));
    if (kind == 1) {
        *note = QStringLiteral("block %1").arg(block);
        return good;
    }
    // The last block must bring in at least the announced length. The padding beyond it is cut
    // off: 3072 received bytes become the 3000 announced.
    if (quint64(s.data.size()) < totalBytes)
        return fail(QStringLiteral("upload ends after %1 bytes, %2 announced").arg(s.data.size()).arg(totalBytes));
    s.data.truncate(int(totalBytes));
    n.lastFirmware = s.data;
    s.active = false;
    s.complete = true;
    s.data.clear();
    // The version is read only when the header's version bytes exist. A byte of 47 at offset 3
    // gives minor 4 and patch 7.
    if (n.lastFirmware.size() >= 4) {
        // The image starts with its header: version at offset 2, major then minor x 10 + patch.
        n.versionMajor = u8(n.lastFirmware, 2);
        n.versionMinor = u8(n.lastFirmware, 3) / 10;
        n.versionPatch = u8(n.lastFirmware, 3) % 10;
    }
    *note = QStringLiteral("last block %1: %2 bytes complete").arg(block).arg(n.lastFirmware.size());
    return allGood;
}

} // namespace fsim
