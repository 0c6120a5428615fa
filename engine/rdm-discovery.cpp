#include "rdm-discovery.h"

#include <QDebug>

DeviceInfo createBlankDeviceInfo()
{
    DeviceInfo d{};
    // Empty, not null: callers test emptiness only, but keep the two kinds apart.
    for (QString* s : {&d.uid, &d.ipAddress, &d.shortName, &d.longName, &d.deviceModel, &d.protocol,
                       &d.mergeMode, &d.subnetMask, &d.macAddress, &d.firmwareVersion})
        *s = QStringLiteral("");
    return d;
}

void registerDeviceInfoMetaTypes()
{
    qRegisterMetaType<DeviceInfo>("DeviceInfo");
    qRegisterMetaType<QList<DeviceInfo>>("QList<DeviceInfo>");
}

RdmDiscovery::RdmDiscovery(QObject* parent) : QObject(parent) {}

RdmDiscovery::~RdmDiscovery() { qDebug() << "RdmDiscovery destroyed"; }

void RdmDiscovery::setNicIpAddress(const QString& ip) { nicIpAddress = ip; }
void RdmDiscovery::openSocket() {}
void RdmDiscovery::closeSocket() {}
void RdmDiscovery::startDiscoveryProcess() { emit devicesDiscovered({}); }
void RdmDiscovery::stopDiscovery() { emit devicesDiscovered({}); }
