#pragma once

#include <QObject>
#include <QString>

#include "device-info.h"

class QUdpSocket;

// The engine's writer: each sending operation builds one Art-Net datagram and
// sends it to the fixture's current address, port 6454. No reply is awaited.
class RdmPatch : public QObject {
    Q_OBJECT
public:
    explicit RdmPatch(QObject* parent = nullptr);
    ~RdmPatch() override;

    static bool isValidIPAddress(const QString& text);

    bool sendArtAddressPacket(const DeviceInfo& device, uchar command);
    // ArtAddress that switches only the command (identify's locate and normal
    // indication): universe, names and priority are left as the fixture has them.
    bool sendArtAddressLocatePacket(const DeviceInfo& device, uchar command);
    bool setUniverse(DeviceInfo& device, ushort universe);
    bool setLongName(DeviceInfo& device, const QString& name);
    bool setProtocol(DeviceInfo& device, const QString& protocol);
    bool setMergeMode(DeviceInfo& device, const QString& mergeMode);

    bool setMode(DeviceInfo& device, int personality);
    bool setAddress(DeviceInfo& device, int address);
    bool setControlChannel(DeviceInfo& device, int value);
    bool setFailSafeMode(DeviceInfo& device, int mode);

    bool sendArtRdmPacket_Mode(const DeviceInfo& device, int personality);
    bool sendArtRdmPacket_Address(const DeviceInfo& device, int address);
    bool sendArtRdmPacket_CC(const DeviceInfo& device, int value);
    bool sendArtRdmPacket_FailSafe(const DeviceInfo& device, int mode);

    bool sendArtIPProgPacket(const DeviceInfo& device, const QString& ip, const QString& mask, uchar mode);
    bool setFixtureNetwork(DeviceInfo& device, const QString& ip, const QString& mask, uchar mode);

private:
    // Writes one datagram to the record's address, port 6454. On failure
    // returns false with the reason in `error`.
    bool sendToDevice(const DeviceInfo& device, const QByteArray& datagram, QString* error);
    bool sendSetRequest(const DeviceInfo& device, quint16 pid, int value, QString* error);

    QUdpSocket* socket;
};
