#pragma once

// State of one simulated Art-Net node port with one RDM responder behind it, and
// the pure packet functions that answer what a controller sends to it. Written
// from the Art-Net 4 and ANSI E1.20 documents only; shares no code with the
// product, so that a misreading there cannot hide behind the same one here.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace fsim {

enum OpCode : quint16 {
    OpPoll = 0x2000,
    OpPollReply = 0x2100,
    OpDmx = 0x5000,
    OpAddress = 0x6000,
    OpTodRequest = 0x8000,
    OpTodData = 0x8100,
    OpTodControl = 0x8200,
    OpRdm = 0x8300,
    OpFirmwareMaster = 0xF200,
    OpFirmwareReply = 0xF300,
    OpIpProg = 0xF800,
    OpIpProgReply = 0xF900,
};

constexpr int kPollReplySize = 239;
constexpr int kIpProgReplySize = 34;
constexpr int kFirmwareReplySize = 36;
constexpr int kFirmwareMasterSize = 1064;

// RDM parameter IDs that the responder knows.
enum Pid : quint16 {
    PidDeviceInfo = 0x0060,
    PidDeviceModelDescription = 0x0080,
    PidDmxPersonality = 0x00E0,
    PidDmxPersonalityDescription = 0x00E1,
    PidDmxStartAddress = 0x00F0,
    PidControlChannel = 0xFFD5,
    PidFailSafe = 0xFFE2,
};

enum NackReason : quint16 {
    NrUnknownPid = 0x0000,
    NrFormatError = 0x0001,
    NrUnsupportedCommandClass = 0x0005,
    NrDataOutOfRange = 0x0006,
    NrSubDeviceOutOfRange = 0x0009,
};

struct Personality {
    QString name;
    quint16 footprint = 1;
};

struct FirmwareSession {
    bool active = false;
    quint32 lengthWords = 0;
    int blocks = 0;          // blocks taken so far
    quint8 lastBlockId = 0;
    bool complete = false;   // the last block was taken; a repeat of it is answered again
    QByteArray data;
};

// Where a node sends an answer: back to the requester, to the directed
// broadcast address of its own network, or to 255.255.255.255.
enum class ReplyTo { Unicast, Broadcast, Limited };

struct NodeState {
    quint32 ip = 0;
    quint32 mask = 0xFF000000;
    quint32 gateway = 0;
    quint32 defaultIp = 0;
    quint32 defaultMask = 0xFF000000;
    quint32 defaultGateway = 0;
    QByteArray mac = QByteArray(6, '\0');
    // The name fields' bytes up to their first zero byte, as the node holds
    // them: not necessarily UTF-8.
    QByteArray shortName;
    QByteArray longName;
    QString nodeReport;
    quint8 net = 0;        // 7 bits
    quint8 subNet = 0;     // 4 bits
    quint8 universe = 0;   // 4 bits
    bool sacn = false;
    bool ltp = false;
    quint16 estaMan = 0x7FF0;
    quint16 oem = 0x7FF0;
    quint8 versionMajor = 1;
    quint8 versionMinor = 0;
    quint8 versionPatch = 0;
    QByteArray uid = QByteArray(6, '\0');
    bool rdmDevices = true;
    quint16 deviceModelId = 1;
    quint16 productCategory = 0x0101;
    QString model;
    QList<Personality> personalities;
    quint8 personality = 1;
    quint16 startAddress = 1;
    quint8 failSafe = 0;
    quint8 controlChannel = 0;
    bool locate = false;
    ReplyTo pollReplyTo = ReplyTo::Unicast;
    ReplyTo todDataReplyTo = ReplyTo::Unicast;
    ReplyTo firmwareReplyTo = ReplyTo::Unicast;
    int replyDelayMs = 0;       // fixed delay of every reply
    int replyDelayMaxMs = 0;    // random delay up to this, at most 1000 (the node's own spread)
    int rdmDelayMs = 0;         // fixed delay of every RDM answer (the time a DMX line takes)
    int rdmDelayMaxMs = 0;      // random delay up to this on top, at most 1000
    bool ipProg = true;         // false: ArtIpProg is neither answered nor applied
    // Ports of one node share its address; each answers the poll on its own
    // with this BindIndex (1 = the node's first port, which owns the network settings).
    quint8 bindIndex = 1;
    // AtcFlush starts a discovery of the DMX line that takes this long (a new
    // flush starts it again); the ArtTodData follows at its end, and an
    // ArtTodRequest meanwhile gets TodNak. 0: at once.
    int lineDiscoveryMs = 0;
    QByteArray lastFirmware;
    FirmwareSession upload;

    quint16 portAddress() const { return quint16((net & 0x7F) << 8 | (subNet & 0x0F) << 4 | (universe & 0x0F)); }
    quint16 versInfo() const { return quint16(versionMajor << 8 | quint8(versionMinor * 10 + versionPatch)); }
};

// Rig JSON <-> state. Unknown keys are refused so that a typo in a rig file
// is reported rather than silently ignored.
std::optional<NodeState> nodeFromJson(const QJsonObject& o, QString* error);
QJsonObject nodeToJson(const NodeState& n);
bool applyJsonToNode(NodeState& n, const QJsonObject& o, QString* error);

QString ipText(quint32 ip);

// A whole number from a rig-file value (number, decimal or "0x" text) within [lo, hi].
bool numberFrom(const QJsonValue& v, qint64 lo, qint64 hi, qint64* out);
std::optional<quint32> parseIp(const QString& text);
QString uidText(const QByteArray& uid);   // "7ff0:00000001"
QString hex(const QByteArray& b);

// Art-Net framing.
bool isArtNet(const QByteArray& d);
quint16 opCodeOf(const QByteArray& d);
QString kindName(const QByteArray& d);
QByteArray artHeader(quint16 op);

// Replies built from state.
QByteArray buildPollReply(const NodeState& n);
QByteArray buildIpProgReply(const NodeState& n);
QByteArray buildTodData(const NodeState& n, bool withDevice);
// ArtTodData with CommandResponse TodNak (0xFF) and no UIDs: no table while
// the line is being discovered.
QByteArray buildTodNak(const NodeState& n);
QByteArray buildFirmwareReply(quint8 type);
QByteArray buildDmx(quint16 portAddress, quint8 sequence, const QByteArray& dmxSlots);

// E1.20 checksum of an ArtRdm datagram: bytes 24..end-2 plus the unsent START code.
quint16 rdmChecksum(const QByteArray& artRdm);
void fixRdmChecksum(QByteArray& artRdm);

// ArtPoll: whether the node answers (targeted mode filters by Port-Address).
bool pollWantsReply(const NodeState& n, const QByteArray& poll, QString* note);

// ArtIpProg: applies the request; returns the reply, or nothing for a bad packet.
std::optional<QByteArray> handleIpProg(NodeState& n, const QByteArray& d, QString* note);

// ArtAddress: applies the request; returns the ArtPollReply to send, or nothing.
std::optional<QByteArray> handleAddress(NodeState& n, const QByteArray& d, QString* note);

// ArtTodControl / ArtTodRequest: the ArtTodData, or nothing when the node does
// not serve the Port-Address asked for. A request while the line is being
// discovered (`discovering`) gets TodNak.
std::optional<QByteArray> handleTodControl(const NodeState& n, const QByteArray& d, bool withDevice, QString* note);
std::optional<QByteArray> handleTodRequest(const NodeState& n, const QByteArray& d, bool withDevice, bool discovering,
                                           QString* note);

// ArtRdm: the ArtRdm reply, or nothing (bad checksum or length, other UID,
// broadcast). nackPid forces a NACK with nackReason for that PID.
struct RdmOptions {
    std::optional<quint16> nackPid;
    quint16 nackReason = NrUnknownPid;
};
std::optional<QByteArray> handleRdm(NodeState& n, const QByteArray& d, const RdmOptions& opt, QString* note);
// Decoded fields of an ArtRdm datagram for the journal (empty when too short).
QJsonObject decodeRdm(const QByteArray& d);

// ArtFirmwareMaster: the reply type (0x00 block good, 0x01 all good, 0xFF fail),
// or nothing for a datagram too short to read. Updates the session and, after
// a good upload, lastFirmware and the version.
std::optional<quint8> handleFirmware(NodeState& n, const QByteArray& d, QString* note);

} // namespace fsim
