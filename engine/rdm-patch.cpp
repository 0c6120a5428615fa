#include "rdm-patch.h"

#include <QUdpSocket>

// Placeholder bodies: the change operations are filled in with their packets.

RdmPatch::RdmPatch(QObject* parent) : QObject(parent), socket(new QUdpSocket(this)) {}
RdmPatch::~RdmPatch() = default;

bool RdmPatch::isValidIPAddress(const QString&) { return false; }
bool RdmPatch::sendArtAddressPacket(const DeviceInfo&, uchar) { return false; }
bool RdmPatch::setUniverse(DeviceInfo&, ushort) { return false; }
bool RdmPatch::setLongName(DeviceInfo&, const QString&) { return false; }
bool RdmPatch::setProtocol(DeviceInfo&, const QString&) { return false; }
bool RdmPatch::setMergeMode(DeviceInfo&, const QString&) { return false; }
bool RdmPatch::setMode(DeviceInfo&, int) { return false; }
bool RdmPatch::setAddress(DeviceInfo&, int) { return false; }
bool RdmPatch::setControlChannel(DeviceInfo&, int) { return false; }
bool RdmPatch::setFailSafeMode(DeviceInfo&, int) { return false; }
bool RdmPatch::sendArtRdmPacket_Mode(const DeviceInfo&, int) { return false; }
bool RdmPatch::sendArtRdmPacket_Address(const DeviceInfo&, int) { return false; }
bool RdmPatch::sendArtRdmPacket_CC(const DeviceInfo&, int) { return false; }
bool RdmPatch::sendArtRdmPacket_FailSafe(const DeviceInfo&, int) { return false; }
bool RdmPatch::sendArtIPProgPacket(const DeviceInfo&, const QString&, const QString&, uchar) { return false; }
bool RdmPatch::setFixtureNetwork(DeviceInfo&, const QString&, const QString&, uchar) { return false; }
