#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "device-info.h"
#include "rdm-patch.h"

// Finds the Art-Net fixtures reachable from one local address and reads their
// RDM settings. The discovery state machine is filled in with its packets.
class RdmDiscovery : public QObject {
    Q_OBJECT
public:
    explicit RdmDiscovery(QObject* parent = nullptr);
    ~RdmDiscovery() override;

    void setNicIpAddress(const QString& ip);
    void openSocket();
    void closeSocket();
    void startDiscoveryProcess();
    void stopDiscovery();

    QString interfaceName;

signals:
    void devicesDiscovered(const QList<DeviceInfo>& devices);
    void discoveryProgressUpdated(int current, int total);

private:
    QString nicIpAddress;
    RdmPatch ipProgPatch;
};
