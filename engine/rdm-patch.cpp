#include "rdm-patch.h"

#include <QDebug>
#include <QHostAddress>
#include <QUdpSocket>

#include "patch-packets.h"

// The debug lines of this file are read by tests and by people reading the
// log: keep them word for word, odd spellings and capitals included.

using namespace artnet;
using namespace patchpackets;

namespace {

QString commandText(uchar command)
{
    return QStringLiteral("0x%1").arg(uint(command), 2, 16, QLatin1Char('0'));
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
    const QByteArray d = buildArtAddress(device.universe, device.shortName, device.longName, command);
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
    // Stored first so the datagram carries it; put back when it never left.
    const quint16 old = device.universe;
    device.universe = universe;
    const bool ok = sendArtAddressPacket(device, AcNone);
    if (!ok)
        device.universe = old;
    return ok;
}

bool RdmPatch::setLongName(DeviceInfo& device, const QString& name)
{
    qDebug() << "[RdmPatch] setLongName =>" << name << "for IP:" << device.ipAddress;
    const QString trimmed = name.trimmed();
    qDebug() << "[RdmPatch] setLongName =>" << trimmed << "for IP:" << device.ipAddress;
    const QString old = device.longName;
    device.longName = trimmed;
    const bool ok = sendArtAddressPacket(device, AcNone);
    if (!ok)
        device.longName = old;
    return ok;
}

bool RdmPatch::setProtocol(DeviceInfo& device, const QString& protocol)
{
    qDebug() << "[RdmPatch] setProtocol =>" << protocol << "for IP:" << device.ipAddress;
    const std::optional<quint8> command = protocolCommand(protocol);
    if (!command) {
        // "(unchanged)" and anything else: an AcNone would reprogram the
        // fixture's universe and names for nothing.
        qDebug() << "[RdmPatch] setProtocol => ignoring unchanged";
        return true;
    }
    const QString old = device.protocol;
    device.protocol = protocol;
    const bool ok = sendArtAddressPacket(device, *command);
    if (!ok)
        device.protocol = old;
    return ok;
}

bool RdmPatch::setMergeMode(DeviceInfo& device, const QString& mergeMode)
{
    qDebug() << "[RdmPatch] setMergeMode =>" << mergeMode << "for IP:" << device.ipAddress;
    const std::optional<quint8> command = mergeCommand(mergeMode);
    if (!command) {
        qDebug() << "[RdmPatch] setMergeMode => ignoring unchanged";
        return true;
    }
    return sendArtAddressPacket(device, *command);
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

bool RdmPatch::sendArtRdmPacket_Mode(const DeviceInfo& device, int personality)
{
    QString error;
    if (!sendSetRequest(device, PidDmxPersonality, personality, &error)) {
        qDebug() << "Failed to send ArtRdm packet (mode):" << error;
        return false;
    }
    qDebug() << "Successfully sent ArtRdm packet (mode) to IP:" << device.ipAddress << "UID:" << device.uid;
    return true;
}

bool RdmPatch::sendArtRdmPacket_Address(const DeviceInfo& device, int address)
{
    QString error;
    if (!sendSetRequest(device, PidDmxStartAddress, address, &error)) {
        qDebug() << "Failed to send ArtRdm packet (address):" << error;
        return false;
    }
    qDebug() << "Successfully set address for IP:" << device.ipAddress << "UID:" << device.uid << "to" << address;
    return true;
}

bool RdmPatch::sendArtRdmPacket_CC(const DeviceInfo& device, int value)
{
    QString error;
    if (!sendSetRequest(device, PidControlChannel, value, &error)) {
        qDebug() << "Failed to send ArtRdm packet (CC):" << error;
        return false;
    }
    qDebug() << "Successfully set Control Channel for IP:" << device.ipAddress << "UID:" << device.uid << "to"
             << value;
    return true;
}

bool RdmPatch::sendArtRdmPacket_FailSafe(const DeviceInfo& device, int mode)
{
    QString error;
    if (!sendSetRequest(device, PidFailSafeMode, mode, &error)) {
        qDebug() << "Failed to send ArtRdm packet (failsafe):" << error;
        return false;
    }
    qDebug() << "Successfully set failsafe for IP:" << device.ipAddress << "UID:" << device.uid << "to" << mode;
    return true;
}

bool RdmPatch::setMode(DeviceInfo& device, int personality)
{
    qDebug() << "[RdmPatch] setMode =>" << personality << "for IP:" << device.ipAddress;
    const bool ok = sendArtRdmPacket_Mode(device, personality);
    if (ok)
        device.currentPersonality = quint8(personality & 0xFF);
    return ok;
}

bool RdmPatch::setAddress(DeviceInfo& device, int address)
{
    qDebug() << "[RdmPatch] setAddress =>" << address << "for IP:" << device.ipAddress;
    const bool ok = sendArtRdmPacket_Address(device, address);
    if (ok)
        device.dmxStartAddress = quint16(address & 0xFFFF);
    return ok;
}

bool RdmPatch::setControlChannel(DeviceInfo& device, int value)
{
    qDebug() << "[RdmPatch] setControlChannel =>" << value << "for IP:" << device.ipAddress;
    const bool ok = sendArtRdmPacket_CC(device, value);
    if (ok)
        device.controlChannel = quint8(value & 0xFF);
    return ok;
}

bool RdmPatch::setFailSafeMode(DeviceInfo& device, int mode)
{
    qDebug() << "[RdmPatch] setFailSafeMode =>" << mode << "for IP:" << device.ipAddress;
    const bool ok = sendArtRdmPacket_FailSafe(device, mode);
    if (ok)
        device.failSafeMode = quint8(mode & 0xFF);
    return ok;
}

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
