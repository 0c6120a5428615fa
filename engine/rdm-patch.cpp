#include "rdm-patch.h"

#include <QDebug>
#include <QHostAddress>
#include <QUdpSocket>

#include "discovery-packets.h"
#include "patch-packets.h"

// The debug lines of this file reach "operations.log" in logging mode, where
// people search for them, odd spellings and capitals included.

using namespace artnet;
using namespace patchpackets;

namespace {

QString commandText(uchar command)
{
    return QStringLiteral("0x%1").arg(uint(command), 2, 16, QLatin1Char('0'));
}

// Stores the new value first so that the datagram carries it, and puts the old
// one back when the datagram never left.
template <typename T, typename Send>
bool storedFirst(T& field, const T& value, Send send)
{
    const T old = field;
    field = value;
    const bool ok = send();
    if (!ok)
        field = old;
    return ok;
}

// The command for a protocol or merge text the table offers. Any other text,
// "(unchanged)" included, gets none: an AcNone would reprogram the fixture's
// universe and names for nothing.
std::optional<quint8> offeredCommand(const char* setter, const QString& text, std::optional<quint8> command,
                                     const DeviceInfo& device)
{
    qDebug() << "[RdmPatch]" << setter << "=>" << text << "for IP:" << device.ipAddress;
    if (!command)
        qDebug() << "[RdmPatch]" << setter << "=> ignoring unchanged";
    return command;
}

} // namespace

RdmPatch::RdmPatch(QObject* parent) : QObject(parent), socket(new QUdpSocket(this)) {}
RdmPatch::~RdmPatch() = default;

bool RdmPatch::isValidIPAddress(const QString& text)
{
    return parseIPv4(text).has_value();
}

bool RdmPatch::sendToDevice(const DeviceInfo& device, const QByteArray& datagram, QString* error)
{
    // Only a single fixture's own address is a destination: a change sent to a
    // broadcast or multicast address would reach every fixture.
    const std::optional<quint32> destination = parseIPv4(device.ipAddress);
    if (!destination) {
        *error = QStringLiteral("No valid destination address: %1").arg(device.ipAddress);
        return false;
    }
    const QString problem = destinationProblem(*destination, device.subnetMask);
    if (!problem.isEmpty()) {
        *error = QStringLiteral("Refused %1: %2").arg(problem, formatIPv4(*destination));
        return false;
    }
    if (datagram.isEmpty()) {
        *error = QStringLiteral("No datagram to send");
        return false;
    }
    if (socket->writeDatagram(datagram, QHostAddress(*destination), ArtNetPort) == -1) {
        *error = socket->errorString();
        return false;
    }
    return true;
}

bool RdmPatch::sendArtAddressPacket(const DeviceInfo& device, uchar command)
{
    QString error;
    // Names that still read as the fixture holds them go back byte for byte.
    const QByteArray d = buildArtAddress(device.universe,
                                         nameFieldBytes(device.shortName, device.shortNameBytes, ShortNameField),
                                         nameFieldBytes(device.longName, device.longNameBytes, LongNameField), command);
    if (!sendToDevice(device, d, &error)) {
        qDebug() << "[RdmPatch] sendArtAddressPacket => FAIL:" << error;
        return false;
    }
    qDebug() << "[RdmPatch] sendArtAddressPacket => OK => IP:" << device.ipAddress << "cmd:" << commandText(command);
    return true;
}

bool RdmPatch::sendArtAddressLocatePacket(const DeviceInfo& device, uchar command)
{
    QString error;
    if (!sendToDevice(device, buildArtAddressCommandOnly(command), &error)) {
        qDebug() << "[RdmPatch] sendArtAddressLocatePacket => FAIL:" << error;
        return false;
    }
    qDebug() << "[RdmPatch] sendArtAddressLocatePacket => OK => IP:" << device.ipAddress << "cmd:"
             << commandText(command);
    return true;
}

bool RdmPatch::setUniverse(DeviceInfo& device, ushort universe)
{
    qDebug() << "Setting universe to" << universe << "for device IP:" << device.ipAddress;
    return storedFirst(device.universe, quint16(universe), [&] { return sendArtAddressPacket(device, AcNone); });
}

bool RdmPatch::setLongName(DeviceInfo& device, const QString& name)
{
    qDebug() << "[RdmPatch] setLongName =>" << name << "for IP:" << device.ipAddress;
    const QString trimmed = name.trimmed();
    qDebug() << "[RdmPatch] setLongName =>" << trimmed << "for IP:" << device.ipAddress;
    const QString oldName = device.longName;
    const QByteArray oldBytes = device.longNameBytes;
    const QString held = discovery::heldNameText(device.longNameBytes, LongNameField);
    if (!device.longNameBytes.isEmpty() && trimmed == held.trimmed()) {
        // The name as the fixture holds it: it goes back byte for byte.
        device.longName = held;
    } else {
        // The record keeps what the field takes: whole characters, no blank
        // left at the end by the cut.
        device.longName = writtenName(trimmed, LongNameField).trimmed();
        device.longNameBytes = device.longName.toUtf8();
    }
    const bool ok = sendArtAddressPacket(device, AcNone);
    if (!ok) {
        device.longName = oldName;
        device.longNameBytes = oldBytes;
    }
    return ok;
}

bool RdmPatch::setProtocol(DeviceInfo& device, const QString& protocol)
{
    const std::optional<quint8> command = offeredCommand("setProtocol", protocol, protocolCommand(protocol), device);
    return !command || storedFirst(device.protocol, protocol, [&] { return sendArtAddressPacket(device, *command); });
}

bool RdmPatch::setMergeMode(DeviceInfo& device, const QString& mergeMode)
{
    const std::optional<quint8> command = offeredCommand("setMergeMode", mergeMode, mergeCommand(mergeMode), device);
    return !command || sendArtAddressPacket(device, *command);
}

// One RDM setting that the change operations set: its parameter, the words of
// its debug lines, and where the record keeps it.
struct RdmPatch::RdmSetting {
    quint16 pid;
    const char* setLine;    // before sending, with the value
    const char* failLine;   // with the reason
    const char* okLine;     // with the address and UID
    bool okLineHasValue;    // the success line ends "to <value>"
    void (*store)(DeviceInfo&, int);
};

namespace {
const RdmPatch::RdmSetting kMode{PidDmxPersonality, "[RdmPatch] setMode =>",
                                 "Failed to send ArtRdm packet (mode):",
                                 "Successfully sent ArtRdm packet (mode) to IP:", false,
                                 [](DeviceInfo& d, int v) { d.currentPersonality = quint8(v & 0xFF); }};
const RdmPatch::RdmSetting kAddress{PidDmxStartAddress, "[RdmPatch] setAddress =>",
                                    "Failed to send ArtRdm packet (address):", "Successfully set address for IP:", true,
                                    [](DeviceInfo& d, int v) { d.dmxStartAddress = quint16(v & 0xFFFF); }};
const RdmPatch::RdmSetting kControlChannel{PidControlChannel, "[RdmPatch] setControlChannel =>",
                                           "Failed to send ArtRdm packet (CC):",
                                           "Successfully set Control Channel for IP:", true,
                                           [](DeviceInfo& d, int v) { d.controlChannel = quint8(v & 0xFF); }};
const RdmPatch::RdmSetting kFailSafe{PidFailSafeMode, "[RdmPatch] setFailSafeMode =>",
                                     "Failed to send ArtRdm packet (failsafe):", "Successfully set failsafe for IP:",
                                     true, [](DeviceInfo& d, int v) { d.failSafeMode = quint8(v & 0xFF); }};
} // namespace

bool RdmPatch::sendRdmSet(const DeviceInfo& device, const RdmSetting& setting, int value)
{
    QString error;
    if (!sendSetRequest(device, setting.pid, value, &error)) {
        qDebug() << setting.failLine << error;
        return false;
    }
    QDebug line = qDebug();
    line << setting.okLine << device.ipAddress << "UID:" << device.uid;
    if (setting.okLineHasValue)
        line << "to" << value;
    return true;
}

bool RdmPatch::setRdm(DeviceInfo& device, const RdmSetting& setting, int value)
{
    qDebug() << setting.setLine << value << "for IP:" << device.ipAddress;
    // Stored only once the datagram has been written.
    const bool ok = sendRdmSet(device, setting, value);
    if (ok)
        setting.store(device, value);
    return ok;
}

bool RdmPatch::sendSetRequest(const DeviceInfo& device, quint16 pid, int value, QString* error)
{
    // Fixed-width fields: a value that does not fit is refused rather than
    // sent with a longer parameter data length than the parameter has.
    const int width = setValueWidth(pid);
    if (!encodeSetValue(value, width)) {
        *error = QStringLiteral("Value %1 does not fit %2 byte(s)").arg(value).arg(width);
        return false;
    }
    const QByteArray d = buildSetRequest(device.uid, device.universe, pid, value);
    if (d.isEmpty()) {
        *error = QStringLiteral("No valid UID: %1").arg(device.uid);
        return false;
    }
    return sendToDevice(device, d, error);
}

bool RdmPatch::sendArtRdmPacket_Mode(const DeviceInfo& d, int personality) { return sendRdmSet(d, kMode, personality); }
bool RdmPatch::sendArtRdmPacket_Address(const DeviceInfo& d, int address) { return sendRdmSet(d, kAddress, address); }
bool RdmPatch::sendArtRdmPacket_CC(const DeviceInfo& d, int value) { return sendRdmSet(d, kControlChannel, value); }
bool RdmPatch::sendArtRdmPacket_FailSafe(const DeviceInfo& d, int mode) { return sendRdmSet(d, kFailSafe, mode); }

bool RdmPatch::setMode(DeviceInfo& d, int personality) { return setRdm(d, kMode, personality); }
bool RdmPatch::setAddress(DeviceInfo& d, int address) { return setRdm(d, kAddress, address); }
bool RdmPatch::setControlChannel(DeviceInfo& d, int value) { return setRdm(d, kControlChannel, value); }
bool RdmPatch::setFailSafeMode(DeviceInfo& d, int mode) { return setRdm(d, kFailSafe, mode); }

bool RdmPatch::sendArtIPProgPacket(const DeviceInfo& device, const QString& ip, const QString& mask, uchar mode)
{
    qDebug() << "[RdmPatch] sendArtIPProgPacket =>" << ip << "for IP:" << device.ipAddress;
    const std::optional<quint32> address = parseIPv4(ip);
    if (!address) {
        qDebug() << "[RdmPatch] sendArtIPProgPacket => Invalid IP address:" << ip;
        return false;
    }
    const std::optional<quint32> netmask = parseIPv4(mask);
    if (!netmask) {
        qDebug() << "[RdmPatch] sendArtIPProgPacket => Invalid Subnet address:" << mask;
        return false;
    }
    if (mode != IpProgQuery) {
        // A fixture programmed with one of these could not be reached again.
        const QString addressProblem = newAddressProblem(*address, *netmask);
        if (!addressProblem.isEmpty()) {
            qDebug() << "[RdmPatch] sendArtIPProgPacket => Refused IP address:" << ip << "reason:" << addressProblem;
            return false;
        }
        const QString maskProblem = newMaskProblem(*netmask);
        if (!maskProblem.isEmpty()) {
            qDebug() << "[RdmPatch] sendArtIPProgPacket => Refused Subnet address:" << mask << "reason:"
                     << maskProblem;
            return false;
        }
    }
    qDebug() << "ip" << *address;

    QString error;
    if (!sendToDevice(device, buildArtIpProg(*address, *netmask, mode), &error)) {
        qDebug() << "[RdmPatch] sendArtIPProgPacket => FAIL:" << error;
        return false;
    }
    qDebug() << "[RdmPatch] sendArtIPProgPacket => OK => Sent to IP:" << device.ipAddress << "New IP:" << ip;
    return true;
}

bool RdmPatch::setFixtureNetwork(DeviceInfo& device, const QString& ip, const QString& mask, uchar mode)
{
    qDebug() << "[RdmPatch] setFixtureNetwork => IP:" << ip << "Subnet:" << mask << "for IP:" << device.ipAddress;
    const bool ok = sendArtIPProgPacket(device, ip, mask, mode);
    // Once the fixture has been given a new address the record follows it, so
    // the next change of the same row reaches the fixture there.
    if (ok && ipProgCommand(mode) == ipProgCommand(IpProgSetAddress)) {
        device.ipAddress = formatIPv4(*parseIPv4(ip));
        device.subnetMask = formatIPv4(*parseIPv4(mask));
    }
    return ok;
}
