#pragma once

#include <QObject>
#include <QString>

#include "device-info.h"

class QUdpSocket;

// The engine's writer: each sending operation builds one Art-Net datagram and
// sends it to the fixture's current address, port 6454. No reply is awaited;
// the result says whether the datagram was written. A record whose address is
// no single host (broadcast, multicast, loopback, unspecified, malformed) gets
// nothing: a change meant for one fixture must not reach all of them.
class RdmPatch : public QObject {
    Q_OBJECT
public:
    explicit RdmPatch(QObject* parent = nullptr);
    ~RdmPatch() override;

    // Four decimal parts 0..255 of one to three digits, nothing around them.
    static bool isValidIPAddress(const QString& text);

    bool sendArtAddressPacket(const DeviceInfo& device, uchar command);
    // ArtAddress that switches only the command (identify's locate and normal
    // indication): universe, names and priority are left as the fixture has them.
    bool sendArtAddressLocatePacket(const DeviceInfo& device, uchar command);
    // setUniverse, setLongName and setProtocol store the new value first, so
    // the datagram (and later ones of the record) carry it, and put the old
    // value back when the datagram could not be written. setLongName stores
    // the name as the fixture gets it: trimmed, cut to the whole characters
    // that fit its field; a name that reads as the fixture already holds it
    // keeps the fixture's bytes.
    bool setUniverse(DeviceInfo& device, ushort universe);
    bool setLongName(DeviceInfo& device, const QString& name);
    // "ArtNet"/"sACN" and "HTP"/"LTP", case ignored; any other text, such as
    // "(unchanged)", sends and stores nothing and returns true.
    bool setProtocol(DeviceInfo& device, const QString& protocol);
    bool setMergeMode(DeviceInfo& device, const QString& mergeMode);

    // The RDM setters store the value only when the datagram was written; a
    // value that does not fit its field (one byte, two for the start address)
    // is refused.

    bool setMode(DeviceInfo& device, int personality);
    bool setAddress(DeviceInfo& device, int address);
    bool setControlChannel(DeviceInfo& device, int value);
    bool setFailSafeMode(DeviceInfo& device, int mode);

    bool sendArtRdmPacket_Mode(const DeviceInfo& device, int personality);
    bool sendArtRdmPacket_Address(const DeviceInfo& device, int address);
    bool sendArtRdmPacket_CC(const DeviceInfo& device, int value);
    bool sendArtRdmPacket_FailSafe(const DeviceInfo& device, int mode);

    // Mode 0 queries, 0xFF resets to defaults, any other mode programs address
    // and mask (the node keeps its gateway). Except for the query, settings that would leave the
    // fixture unreachable are refused.
    bool sendArtIPProgPacket(const DeviceInfo& device, const QString& ip, const QString& mask, uchar mode);
    // After programming a new address the record takes it (dotted decimal
    // without leading zeros) and the mask, so the next change reaches the
    // fixture there.
    bool setFixtureNetwork(DeviceInfo& device, const QString& ip, const QString& mask, uchar mode);

    // One of the RDM settings above; its entries live with the setters.
    struct RdmSetting;

private:
    // The four RDM setters above, each through its setting's entry.
    bool sendRdmSet(const DeviceInfo& device, const RdmSetting& setting, int value);
    bool setRdm(DeviceInfo& device, const RdmSetting& setting, int value);
    // Writes one datagram to the record's address, port 6454. On failure
    // returns false with the reason in `error`.
    bool sendToDevice(const DeviceInfo& device, const QByteArray& datagram, QString* error);
    bool sendSetRequest(const DeviceInfo& device, quint16 pid, int value, QString* error);

    QUdpSocket* socket;
};
