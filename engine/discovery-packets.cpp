/*
 * Builds the discovery requests (ArtPoll, ArtTodControl, ArtTodRequest and ArtRdm GETs) and turns
 * the answers into DeviceInfo records kept in a shared State. readDatagram filters each datagram
 * and hands it by OpCode to one parser. Each parser checks the phase, the current index and the
 * sender before it changes State. It then returns a Next that tells the caller to ask the current
 * device again, move to the next one or finish. Per device, an ArtIPProg answer moves the phase to
 * TodData, the table moves it to Rdm, and rdmQueryIndex then walks the queries from rdmQuery. Name
 * fields are decoded as UTF-8, falling back to Latin-1, and their raw bytes are kept.
 */
#include "discovery-packets.h"

#include <QDebug>
#include <QStringDecoder>

#include "artrdm.h"
#include "patch-packets.h"

// Debug lines in this file reach "operations.log" in logging mode, where
// people search for them, odd spellings and capitals included.

namespace discovery {

using namespace artnet;

namespace {

// Four lower-case hex digits for log lines, e.g. 0x00E1 gives "00e1".
QString hex4(quint16 v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')); }

// Guards every indexed access to activeDevices. The parsers move currentIndex one past the last
// record when a device is done, and after that every access must be refused.
bool inBounds(const State& s) { return s.currentIndex >= 0 && s.currentIndex < s.activeDevices.size(); }

} // namespace

// 12-byte header + 2 + 4 + 2 + 10 = 30 bytes.
QByteArray buildArtPoll()
{
    QByteArray d = header(OpPoll);
    d.append(char(0x06));                    // Flags: reply on change, send diagnostics
    d.append(char(0x00));                    // DiagPriority
    d.append(QByteArray(4, '\0'));           // target Port-Address fields, unused
    d.append(QByteArray::fromHex("0001"));   // EstaMan field
    d.append(QByteArray(10, '\0'));          // Oem field and padding
    return d;
}

// 24 bytes. The 15-bit universe is split across two bytes: universe 0x0123 gives Net 0x01 and
// Address 0x23.
QByteArray buildArtTodControl(quint16 universe)
{
    QByteArray d = header(OpTodControl);
    d.append(QByteArray(9, '\0'));           // Filler1, Filler2, Spare1..7
    d.append(char((universe >> 8) & 0xFF));  // Net
    d.append(char(AtcFlush));
    d.append(char(universe & 0xFF));         // Address
    return d;
}

// 12 + 9 + 1 + 1 + 1 + 32 = 56 bytes. AdCount 1 says that only the first of the 32 address slots
// counts.
QByteArray buildArtTodRequest(quint16 universe)
{
    QByteArray d = header(OpTodRequest);
    d.append(QByteArray(9, '\0'));           // Filler1, Filler2, Spare1..7
    d.append(char((universe >> 8) & 0xFF));  // Net
    d.append(char(TodFull));                 // Command
    d.append(char(0x01));                    // AdCount
    QByteArray addresses(32, '\0');
    addresses[0] = char(universe & 0xFF);
    d.append(addresses);                     // Address[32], the first in use
    return d;
}

// pidText must be exactly four hex digits. dataText must be whole hex bytes, and empty means no
// parameter data. "00E1" with "03" asks PID 0x00E1 with the single byte 0x03. An empty array comes
// back on bad text, and also when buildRequest rejects the UID.
QByteArray buildArtRdmGet(const QString& uid, quint16 universe, const QString& pidText, const QString& dataText)
{
    if (pidText.size() != 4 || !artrdm::isHexText(pidText) || !artrdm::isHexText(dataText))
        return {};
    const quint16 pid = bigEndian16(QByteArray::fromHex(pidText.toLatin1()), 0);
    return artrdm::buildRequest(uid, universe, artrdm::GetCommand, pid, QByteArray::fromHex(dataText.toLatin1()));
}

std::optional<RdmQuery> rdmQuery(int q, int personalityCount)
{
    switch (q) {
    case 0:
        return RdmQuery{"Sending DEVICE_INFO request with PID:", QStringLiteral("0060"), QString(), PidDeviceInfo, 0};
    case 1:
        return RdmQuery{"Sending DEVICE_MODEL_DESCRIPTION request with PID:", QStringLiteral("0080"), QString(),
                        PidDeviceModelDescription, 0};
    case 2:
        return RdmQuery{"Sending DEVICE_FAILSAFE request with PID:", QStringLiteral("FFE2"), QString(),
                        PidFailSafeMode, 0};
    case 3:
        return RdmQuery{"Sending DEVICE_CONTROLCHANNEL request with PID:", QStringLiteral("FFD5"), QString(),
                        PidControlChannel, 0};
    default:
        break;
    }
    // With personalityCount 0, only q 0..3 exist. The count comes from the DEVICE_INFO answer to q
    // 0.
    if (q >= 4 && q <= personalityCount + 3) {
        const int personality = q - 3;
        // Two hex digits: personality 10 is sent as "0a".
        return RdmQuery{"Sending DMX_PERSONALITY_DESCRIPTION request with PID:", QStringLiteral("00E1"),
                        QString::number(personality, 16).rightJustified(2, QLatin1Char('0')),
                        PidDmxPersonalityDescription, personality};
    }
    return std::nullopt;
}

// Four bytes read high first as a dotted IPv4 text. The result is empty when the range leaves the
// datagram or length is below 4.
QString extractNetworkAddress(const QByteArray& datagram, int offset, int length)
{
    if (offset < 0 || length < 4 || offset + length > datagram.size())
        return QString();
    return patchpackets::formatIPv4(bigEndian32(datagram, offset));
}

// Compared as IPv4 numbers, not as text, so an IPv4-mapped IPv6 sender still matches. If either
// side is not IPv4, the result is false.
bool sameAddress(const QHostAddress& sender, const QString& ip)
{
    bool senderOk = false;
    const quint32 a = sender.toIPv4Address(&senderOk);
    bool ipOk = false;
    const quint32 b = QHostAddress(ip).toIPv4Address(&ipOk);
    return senderOk && ipOk && a == b;
}

// Only trailing zero bytes are cut, so "AB\0\0" gives "AB". A zero byte inside the text stays, and
// the rest is read as Latin-1.
QString rdmText(const QByteArray& bytes)
{
    qsizetype n = bytes.size();
    while (n > 0 && bytes.at(n - 1) == '\0')
        --n;
    return QString::fromLatin1(bytes.constData(), n);
}

namespace {

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte no sequence
// starts with.
int sequenceLength(quint8 lead)
{
    // C0 and C1 get 0, because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether `next` may follow `lead` as the first continuation byte (no overlong
// form, no surrogate, nothing past U+10FFFF).
bool mayFollow(quint8 lead, quint8 next)
{
    // E0 80 would be an overlong form and ED A0 a surrogate. Both fail here.
    switch (lead) {
    case 0xE0: return next >= 0xA0 && next <= 0xBF;
    case 0xED: return next >= 0x80 && next <= 0x9F;
    case 0xF0: return next >= 0x90 && next <= 0xBF;
    case 0xF4: return next >= 0x80 && next <= 0x8F;
    default: return (next & 0xC0) == 0x80;
    }
}

// The bytes at the end that begin a UTF-8 character and stop before its
// end, as when a field is cut by bytes; 0 when the bytes end otherwise.
int cutTailLength(const QByteArray& bytes)
{
    // Looks back at most three bytes for the lead byte, skipping continuation bytes. Take "... E2
    // 82": at k = 2 the lead E2 needs 3 bytes, and 82 may follow it, so the tail is 2. For a whole
    // "E2 82 AC", k = 3 finds length 3 ≤ 3, so the result is 0.
    const int size = int(bytes.size());
    for (int k = 1; k <= 3 && k <= size; ++k) {
        const quint8 c = quint8(bytes.at(size - k));
        if ((c & 0xC0) == 0x80)
            continue;
        const int length = sequenceLength(c);
        // The character is complete, or the byte starts no sequence, so the end is not a cut.
        if (length <= k)
            return 0;
        if (k >= 2 && !mayFollow(c, quint8(bytes.at(size - k + 1))))
            return 0;
        return k;
    }
    return 0;
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // Stateless: nothing carries over between calls, and hasError reports any byte sequence that
    // is not valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// Tries three readings in turn: all bytes as UTF-8; then, if mayBeCut, the bytes without a
// character cut at the end; and last Latin-1, which always succeeds. "Spot" + E2 82 with mayBeCut
// gives "Spot". A lone E9 inside the name gives "é" through Latin-1.
QString nameText(const QByteArray& bytes, bool mayBeCut)
{
    if (const std::optional<QString> text = strictUtf8(bytes))
        return *text;
    if (mayBeCut) {
        const int tail = cutTailLength(bytes);
        if (tail > 0) {
            if (const std::optional<QString> text = strictUtf8(bytes.left(bytes.size() - tail)))
                return *text;
        }
    }
    return QString::fromLatin1(bytes);
}

// The bytes before the first zero byte, or the whole field when it has none.
QByteArray heldName(const QByteArray& field)
{
    const qsizetype zero = field.indexOf('\0');
    return zero >= 0 ? field.left(zero) : field;
}

// A name that fills the field, or all of it but one byte, may have been cut inside a character.
// For an 18-byte field, that means held names of 17 or 18 bytes.
QString heldNameText(const QByteArray& held, int width)
{
    const QString text = nameText(held, held.size() >= width - 1);
    // As a trim of the whole field: leading blanks go, and trailing ones only
    // when no zero byte ends the name.
    if (held.size() >= width)
        return text.trimmed();
    // A zero byte ended this name, so blanks before it stay: "  Spot  " gives "Spot  ".
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

// The field's size is its width, so a field with no zero byte is trimmed at both ends.
QString artNetName(const QByteArray& field)
{
    return heldNameText(heldName(field), int(field.size()));
}

Next readDatagram(const QByteArray& datagram, const QHostAddress& sender,
                  const QList<QHostAddress>& localAddresses, State& state)
{
    // 14 bytes cover the OpCode (bytes 8–9) and bytes 10–13, which are read below for every
    // datagram.
    if (datagram.size() < 14)
        return Next::Nothing;

    const quint16 opCode = opCodeOf(datagram);
    // Once discovery has finished, only poll replies are still collected.
    if (state.discoveryPhase == Phase::FinishedPhase && opCode != OpPollReply) {
        qDebug() << "skipping phases.";
        return Next::Nothing;
    }

    // In an ArtPollReply these bytes are the node's address: drop nodes on this machine.
    const QHostAddress claimed(bigEndian32(datagram, 10));
    if (claimed != QHostAddress(QHostAddress::Broadcast) && localAddresses.contains(claimed)) {
        qDebug() << "Ignored datagram from local address:" << claimed.toString();
        return Next::Nothing;
    }

    if (!datagram.startsWith(ARTNET_ID)) {
        qDebug() << "Not an Art-Net packet.";
        qDebug() << " ";
        return Next::Nothing;
    }

    switch (opCode) {
    case OpPollReply:
        return parseArtPollReply(datagram, state);
    case OpTodData:
        return parseArtTodData(datagram, sender, state);
    case OpRdm:
        return parseArtRdmReply(datagram, sender, state);
    case OpIpProgReply:
        return parseArtIpProg(datagram, state);
    default:
        qDebug() << "Not a known Art-Net packet.";
        qDebug() << " ";
        return Next::Nothing;
    }
}

Next parseArtPollReply(const QByteArray& datagram, State& state)
{
    if (datagram.size() < MinPollReply) {
        qDebug() << "Incomplete ArtPollReply packet";
        return Next::Nothing;
    }
    qDebug() << "Received ArtPollReply datagram: " << datagram.size();

    DeviceInfo d = createBlankDeviceInfo();
    d.ipAddress = extractNetworkAddress(datagram, 10, 4);
    d.subnetMask = QStringLiteral("255.0.0.0");
    // A node cannot have such an address, and nothing may be sent to it.
    const QString problem = patchpackets::destinationProblem(bigEndian32(datagram, 10), d.subnetMask);
    if (!problem.isEmpty()) {
        qDebug() << "Ignored ArtPollReply naming IP:" << d.ipAddress << ";" << problem;
        return Next::Nothing;
    }
    // The bytes are kept as well: a name nobody changes goes back as it came.
    d.shortNameBytes = heldName(datagram.mid(26, patchpackets::ShortNameField));
    d.longNameBytes = heldName(datagram.mid(44, patchpackets::LongNameField));
    d.shortName = heldNameText(d.shortNameBytes, patchpackets::ShortNameField);
    d.longName = heldNameText(d.longNameBytes, patchpackets::LongNameField);
    // Bits 8–14 come from byte 18, bits 4–7 from the low nibble of byte 19, and bits 0–3 from the
    // low nibble of byte 190. Bytes 1, 2 and 3 give 0x0123 = 291.
    d.universe = quint16(((byteAt(datagram, 18) * 256) & 0x7F00) | ((byteAt(datagram, 19) * 16) & 0x00F0)
                         | (byteAt(datagram, 190) & 0x0F));
    QStringList mac;
    for (int i = 201; i <= 206; ++i)
        mac << QStringLiteral("%1").arg(byteAt(datagram, i), 2, 16, QLatin1Char('0')).toUpper();
    d.macAddress = mac.join(QLatin1Char(':'));
    // Bit 0 of byte 182 selects sACN and bit 1 selects LTP.
    const quint8 goodOutput = byteAt(datagram, 182);
    d.protocol = (goodOutput & 0x01) ? QStringLiteral("sACN") : QStringLiteral("ArtNet");
    d.mergeMode = (goodOutput & 0x02) ? QStringLiteral("LTP") : QStringLiteral("HTP");
    // Nodes answer every controller's poll and repeat their replies: one record
    // per node and port.
    for (const DeviceInfo& known : std::as_const(state.activeDevices))
        if (known.ipAddress == d.ipAddress && known.universe == d.universe) {
            qDebug() << "Ignored ArtPollReply of a listed node, IP:" << d.ipAddress << "Universe:" << d.universe;
            return Next::Nothing;
        }
    state.activeDevices.append(d);
    return Next::Nothing;
}

Next parseArtIpProg(const QByteArray& datagram, State& state)
{
    if (datagram.size() < MinIpProgReply) {
        qDebug() << "Incomplete ArtIPProg packet. Expected at least" << MinIpProgReply << "bytes, received"
                 << datagram.size();
        return Next::Nothing;
    }
    qDebug() << "Received ArtIPProg datagram of size:" << datagram.size();

    // The IP is taken from bytes 16–19 of the datagram, not from the sender, and the mask from
    // bytes 20–23.
    const QString ip = extractNetworkAddress(datagram, 16, 4);
    const QString mask = extractNetworkAddress(datagram, 20, 4);
    if (ip.isEmpty() || mask.isEmpty()) {
        qDebug() << "Failed to extract IP address or Subnet Mask from ArtIPProgReply.";
        return Next::Nothing;
    }

    // Only the answer to the query outstanding for the current fixture moves discovery on.
    if (state.discoveryPhase != Phase::IPProgPhase || !inBounds(state)
        || state.activeDevices.at(state.currentIndex).ipAddress != ip) {
        qDebug() << "Ignored ArtIPProgReply for IP:" << ip << "; it does not answer the outstanding query.";
        return Next::Nothing;
    }

    state.activeDevices[state.currentIndex].subnetMask = mask;
    state.ipProgReplyReceived = true;
    // The same device is processed again, now in the TodData phase.
    state.discoveryPhase = Phase::TodDataPhase;
    return Next::ProcessCurrentDevice;
}

Next parseArtTodData(const QByteArray& datagram, const QHostAddress& sender, State& state)
{
    if (datagram.size() < MinTodData) {
        qDebug() << "Incomplete ArtTodData packet";
        return Next::Nothing;
    }
    qDebug() << "Parsing ArtTodData datagram: " << datagram.size();

    if (state.discoveryPhase != Phase::TodDataPhase) {
        qDebug() << "Ignored ArtTodData from" << sender.toString() << "; no ArtTodControl is outstanding.";
        return Next::Nothing;
    }
    if (!inBounds(state)) {
        qDebug() << "Error: Current index out of bounds when storing UID.";
        return Next::Nothing;
    }
    DeviceInfo& device = state.activeDevices[state.currentIndex];
    if (!sameAddress(sender, device.ipAddress)) {
        qDebug() << "Ignored ArtTodData from" << sender.toString() << "while waiting for" << device.ipAddress;
        return Next::Nothing;
    }
    // A node with several ports sends one table per port: only this record's port counts.
    const int portAddress = ((byteAt(datagram, 21) & 0x7F) << 8) | byteAt(datagram, 23);
    if (portAddress != (device.universe & 0x7FFF)) {
        qDebug() << "Ignored ArtTodData of Port-Address" << portAddress << "from" << sender.toString()
                 << "while waiting for Port-Address" << (device.universe & 0x7FFF);
        return Next::Nothing;
    }

    // A node still discovering its line answers a request with TodNak and
    // sends its table when it is done.
    if (byteAt(datagram, 22) == TodNak) {
        // The phase is left unchanged, so the node's later table is still accepted.
        qDebug() << "TodNak from IP:" << device.ipAddress << "; its RDM discovery is not complete. Waiting for its table.";
        return Next::Nothing;
    }

    const int uidCount = byteAt(datagram, 27);
    if (uidCount == 0) {
        // The node has no RDM devices: nothing more to ask it.
        qDebug() << "No RDM devices behind IP:" << device.ipAddress << ". Moving on to the next device.";
        // currentIndex is advanced here, so ProcessNextDevice already points at the next record.
        state.todDataReplyReceived = true;
        state.currentIndex += 1;
        return Next::ProcessNextDevice;
    }
    if (datagram.size() < MinTodDataWithUid) {
        qDebug() << "Incomplete ArtTodData packet";
        return Next::Nothing;
    }

    // Only the first UID, bytes 28–33, is kept, as 12 lower-case hex digits.
    const QString uid = QString::fromLatin1(datagram.mid(28, 6).toHex());
    qDebug() << "Extracted UID: " << uid;
    state.todDataReplyReceived = true;
    device.uid = uid;
    state.discoveryPhase = Phase::RdmPhase;
    // RDM queries start from DEVICE_INFO at index 0.
    state.rdmQueryIndex = 0;
    return Next::ProcessCurrentDevice;
}

Next parseArtRdmReply(const QByteArray& datagram, const QHostAddress& sender, State& state)
{
    if (datagram.size() < MinRdmReply) {
        qDebug() << "Incomplete ArtRdm packet";
        return Next::Nothing;
    }
    qDebug() << "Received ArtRdmReply datagram of size:" << datagram.size();
    // p is only logged.
    const QByteArray p = datagram.mid(MinRdmReply);
    qDebug() << "Supported parameters:" << QString::fromLatin1(p.toHex());

    if (state.discoveryPhase != Phase::RdmPhase) {
        qDebug() << "Ignored ArtRdm reply from" << sender.toString() << "; no RDM query is outstanding.";
        return Next::Nothing;
    }
    if (!inBounds(state)) {
        qDebug() << "Error: currentIndex is out of bounds!";
        return Next::FinishDiscovery;
    }
    DeviceInfo& device = state.activeDevices[state.currentIndex];
    if (!sameAddress(sender, device.ipAddress)) {
        qDebug() << "Ignored ArtRdm reply from" << sender.toString() << "while waiting for" << device.ipAddress;
        return Next::Nothing;
    }

    // Every length is checked before the bytes it covers are read.
    const int size = int(datagram.size());
    // The message length is at byte 25 and the PDL at byte 46. The checksum sits at 23 + message
    // length. With PDL 19, the message length is 43, the checksum sits at bytes 66–67, and the
    // datagram is 68 bytes.
    const int messageLength = size > 25 ? byteAt(datagram, 25) : -1;
    const int pdl = size > 46 ? byteAt(datagram, 46) : -1;
    if (pdl < 0 || messageLength < 24 || 23 + messageLength > size || 47 + pdl > size) {
        qDebug() << "Ignored ArtRdm reply of size" << size << "; its message length does not fit the datagram.";
        return Next::Nothing;
    }

    // Only a reply to the outstanding query counts; its PID must match the PID asked.
    const std::optional<RdmQuery> query = rdmQuery(state.rdmQueryIndex, device.personalityCount);
    if (!query) {
        qDebug() << "Ignored ArtRdm reply; no query is outstanding at index" << state.rdmQueryIndex;
        return Next::Nothing;
    }
    const quint16 pid = bigEndian16(datagram, 44);
    if (pid != query->pid) {
        qDebug() << "Ignored ArtRdm reply with PID" << hex4(pid) << "while waiting for PID" << hex4(query->pid);
        return Next::Nothing;
    }

    // Logged only: some fixtures leave the unsent START code out of their sum.
    const int checksumAt = 23 + messageLength;
    if (checksumAt + 2 > size) {
        qDebug() << "ArtRdm reply carries no checksum.";
    } else {
        const quint16 expected = artrdm::checksum(datagram.left(checksumAt));
        const quint16 received = bigEndian16(datagram, checksumAt);
        if (expected != received)
            qDebug() << "ArtRdm reply checksum does not verify: received" << hex4(received) << "expected"
                     << hex4(expected);
    }

    const int responseType = byteAt(datagram, 39);
    const QByteArray pd = datagram.mid(47, pdl);
    // rdmQueryIndex stays as it is, so the same query is still the one outstanding.
    if (responseType == ResponseAckTimer) {
        qDebug() << "ACK_TIMER for PID" << hex4(pid) << "; asking again.";
        return Next::Nothing;
    }
    if (responseType == ResponseNackReason) {
        // The reason is the first two bytes, high first, or -1 when fewer bytes came. A NACK for
        // any other PID leaves the record's fields as they were, and discovery goes on.
        const int reason = pd.size() >= 2 ? int(bigEndian16(pd, 0)) : -1;
        qDebug() << "NACK for PID" << hex4(pid) << "reason" << reason << "from IP:" << device.ipAddress;
        // Keep entry i describing personality i + 1.
        if (pid == PidDmxPersonalityDescription) {
            device.personalityNames.append(QString());
            device.personalityFootprints.append(QStringLiteral("0"));
        }
    } else {
        // A description counts only when its first byte is the personality asked for.
        if (pid == PidDmxPersonalityDescription && (pdl < 1 || byteAt(pd, 0) != query->personality)) {
            qDebug() << "Ignored description of personality" << (pdl < 1 ? 0 : int(byteAt(pd, 0)))
                     << "while waiting for personality" << query->personality;
            return Next::Nothing;
        }
        switch (pid) {
        case PidDeviceInfo:
            qDebug() << "parsing info";
            parseDeviceInfo(pd, device);
            break;
        case PidDmxPersonality:
            qDebug() << "parsing personality";
            parseDmxPersonality(pd, device);
            break;
        case PidDmxPersonalityDescription:
            qDebug() << "parsing personality name";
            // A short description still takes its slot, so the indices stay aligned.
            if (!parsePersonalityName(pd, device)) {
                device.personalityNames.append(QString());
                device.personalityFootprints.append(QStringLiteral("0"));
            }
            break;
        case PidDeviceModelDescription:
            qDebug() << "parsing Device model";
            parseDeviceModel(pd, device);
            break;
        case PidFailSafeMode:
            qDebug() << "parsing failsafe Mode";
            parseFailSafeMode(pd, device);
            break;
        case PidControlChannel:
            qDebug() << "parsing control channel";
            parseControlChannel(pd, device);
            break;
        default:
            qDebug() << "Unknown supported parameters type.";
            break;
        }
    }

    // The last index asked is personalityCount + 3. With four personalities, q 0..6 ask again and
    // q 7 moves on. With no count known, q 3 ends the device.
    const int q = state.rdmQueryIndex;
    state.rdmQueryIndex = q + 1;
    if (q < device.personalityCount + 3)
        return Next::ProcessCurrentDevice;
    qDebug() << "Finished processing Rdm queries for device" << state.currentIndex;
    state.currentIndex += 1;
    return Next::ProcessNextDevice;
}

// Reads the version from bytes 6, 7 and 8 as "a.b.c". The footprint is bytes 10–11, the current
// personality byte 12, the count byte 13, and the start address bytes 14–15. Shorter data leaves
// the record unchanged.
bool parseDeviceInfo(const QByteArray& pd, DeviceInfo& device)
{
    if (pd.size() < 16) {
        qDebug() << "Supported parameters data is too short for device info parsing.";
        return false;
    }
    device.firmwareVersion =
        QStringLiteral("%1.%2.%3").arg(byteAt(pd, 6)).arg(byteAt(pd, 7)).arg(byteAt(pd, 8));
    device.dmxFootprint = bigEndian16(pd, 10);
    device.currentPersonality = byteAt(pd, 12);
    device.personalityCount = byteAt(pd, 13);
    device.dmxStartAddress = bigEndian16(pd, 14);
    return true;
}

bool parseDmxPersonality(const QByteArray& pd, DeviceInfo& device)
{
    if (pd.size() < 1) {
        qDebug() << "Supported parameters data is too short for current DMX personality parsing.";
        return false;
    }
    device.currentPersonality = byteAt(pd, 0);
    return true;
}

// Byte 0 is the personality, bytes 1–2 the footprint (high byte first), and the rest the name. 03
// 00 18 "Mode" appends "Mode" with footprint "24".
bool parsePersonalityName(const QByteArray& pd, DeviceInfo& device)
{
    if (pd.size() < 3) {
        qDebug() << "Supported parameters data is too short for personality name parsing.";
        return false;
    }
    device.personalityNames.append(rdmText(pd.mid(3)));
    device.personalityFootprints.append(QString::number(bigEndian16(pd, 1)));
    return true;
}

bool parseDeviceModel(const QByteArray& pd, DeviceInfo& device)
{
    if (pd.isEmpty()) {
        qDebug() << "Supported parameters data is too short for device model parsing.";
        return false;
    }
    // rdmText strips the zero padding at the end.
    device.deviceModel = rdmText(pd);
    return true;
}

bool parseFailSafeMode(const QByteArray& pd, DeviceInfo& device)
{
    if (pd.size() < 1) {
        qDebug() << "Supported parameters data is too short for Failsafe mode parsing.";
        return false;
    }
    qDebug() << "Current Failsafe mode:" << byteAt(pd, 0);
    // Stored as sent; the byte is not interpreted here.
    device.failSafeMode = byteAt(pd, 0);
    return true;
}

bool parseControlChannel(const QByteArray& pd, DeviceInfo& device)
{
    if (pd.size() < 1) {
        qDebug() << "Supported parameters data is too short for Control Channel parsing.";
        return false;
    }
    qDebug() << "Current Control Channel:" << byteAt(pd, 0);
    device.controlChannel = byteAt(pd, 0);
    return true;
}

} // namespace discovery
