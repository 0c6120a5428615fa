#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

#include "artnet-protocol.h"
#include "device-info.h"

// The wire side of discovery: the requests it sends, the RDM query plan, and
// the reader and parsers that turn replies into DeviceInfo fields. Everything
// here is a plain function over bytes and the discovery state it changes, so
// the engine only sequences these steps and owns the sockets and timers. The
// port, OpCodes and PIDs are those of artnet-protocol.h.
namespace discovery {

// Smallest datagrams a parser will look at.
constexpr int MinPollReply = 207;
constexpr int MinIpProgReply = 22;
constexpr int MinTodData = 28;       // header up to UidCount, no UID
constexpr int MinTodDataWithUid = 34;
constexpr int MinRdmReply = 44;

enum class Phase { IPProgPhase = 0, TodDataPhase = 1, RdmPhase = 2, FinishedPhase = 3 };

// What the parsers read and change. FinishedPhase is also the state in which
// a discovery collects poll replies.
struct State {
    QList<DeviceInfo> activeDevices;
    int currentIndex = 0;
    int rdmQueryIndex = 0;
    Phase discoveryPhase = Phase::FinishedPhase;
    bool ipProgReplyReceived = false;
    bool todDataReplyReceived = false;
};

// The step the engine takes after a datagram has been handled.
enum class Next { Nothing, ProcessCurrentDevice, ProcessNextDevice, FinishDiscovery };

// Requests.
QByteArray buildArtPoll();
QByteArray buildArtTodControl(quint16 universe);
// Asks for the table of RDM devices of one Port-Address without starting a
// discovery of the line (Command TodFull, one address).
QByteArray buildArtTodRequest(quint16 universe);
// An ArtRdm GET with PID and parameter data given as hexadecimal text; empty
// when the UID is not 12 hexadecimal digits or a text is not hexadecimal.
QByteArray buildArtRdmGet(const QString& uid, quint16 universe, const QString& pidText, const QString& dataText);

// One step of the RDM query plan of a fixture with `personalityCount` personalities.
struct RdmQuery {
    const char* logLine;   // debug line before sending
    QString pidText;       // four hex digits
    QString dataText;      // parameter data as hex text, empty for none
    quint16 pid;
    int personality;       // the personality asked for, 0 for the fixed queries
};
std::optional<RdmQuery> rdmQuery(int q, int personalityCount);

// "%1.%2.%3.%4" of the four bytes at `offset`; empty when they are not all in the datagram.
QString extractNetworkAddress(const QByteArray& datagram, int offset, int length);

// True when `sender` is the IPv4 address written in `ip`.
bool sameAddress(const QHostAddress& sender, const QString& ip);

// One datagram through the reader's tests and on to its parser.
Next readDatagram(const QByteArray& datagram, const QHostAddress& sender,
                  const QList<QHostAddress>& localAddresses, State& state);

// Reply parsers, called by readDatagram.
Next parseArtPollReply(const QByteArray& datagram, State& state);
Next parseArtIpProg(const QByteArray& datagram, State& state);
Next parseArtTodData(const QByteArray& datagram, const QHostAddress& sender, State& state);
Next parseArtRdmReply(const QByteArray& datagram, const QHostAddress& sender, State& state);

// RDM field parsers over the parameter data of an answer (exactly PDL bytes).
// Each returns false, stores nothing and logs why when the data is too short.
bool parseDeviceInfo(const QByteArray& pd, DeviceInfo& device);
bool parseDmxPersonality(const QByteArray& pd, DeviceInfo& device);
bool parsePersonalityName(const QByteArray& pd, DeviceInfo& device);
bool parseDeviceModel(const QByteArray& pd, DeviceInfo& device);
bool parseFailSafeMode(const QByteArray& pd, DeviceInfo& device);
bool parseControlChannel(const QByteArray& pd, DeviceInfo& device);

// Latin-1 text of an RDM text field without its trailing zero bytes.
QString rdmText(const QByteArray& bytes);

// Text of a name's bytes: UTF-8 when they are valid UTF-8 (names this program
// writes), else Latin-1 (as many nodes send them). With `mayBeCut` (the name
// fills its field) a character that the field's end cut short is dropped, and
// the rest is still read as UTF-8.
QString nameText(const QByteArray& bytes, bool mayBeCut = false);

// The bytes a name field holds: those before its first zero byte, all of
// them when there is none.
QByteArray heldName(const QByteArray& field);

// The name that `held`, the bytes of a field `width` bytes wide, shows: as
// nameText (cut when they fill the field but for its terminator), with
// leading blanks removed, and trailing ones when no zero byte ends the field.
QString heldNameText(const QByteArray& held, int width);

// Art-Net name field: heldNameText of its held bytes.
QString artNetName(const QByteArray& field);

} // namespace discovery
