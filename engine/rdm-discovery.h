#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "device-info.h"
#include "discovery-packets.h"
#include "rdm-patch.h"

class QUdpSocket;

// Where discovery's requests go. The engine uses its own sockets; tests put a
// recorder here to run the state machine without any network.
class DiscoveryTransport {
public:
    virtual ~DiscoveryTransport() = default;
    // A datagram to `to`, port 6454. False (with `error` set) when it was not written.
    virtual bool writeDatagram(const QByteArray& datagram, const QHostAddress& to, QString* error) = 0;
    // The ArtIpProg query (Command 0x00) for `device`.
    virtual bool sendArtIpProgQuery(const DeviceInfo& device) = 0;
};

// Finds the Art-Net fixtures reachable from one local address and reads their
// RDM settings, one fixture and one request at a time.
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

    // Test seam: with a transport set, no socket is ever opened; openSocket and
    // closeSocket only mark the transport usable or not. Not owned.
    void setTransportForTesting(DiscoveryTransport* transport);
    // One received datagram through the reader, as if read from the socket.
    void receiveDatagram(const QByteArray& datagram, const QHostAddress& sender);
    const discovery::State& stateForTesting() const { return state; }
    // Whether the broadcast listener is bound (it opens and closes with the socket).
    bool isListeningForBroadcasts() const;

public slots:
    void readPendingDatagrams();

signals:
    void devicesDiscovered(const QList<DeviceInfo>& devices);
    void discoveryProgressUpdated(int current, int total);

private slots:
    void readBroadcastDatagrams();

private:
    void buildMatrixFromPollReplies();
    void finishDiscovery();
    void processCurrentDevice();
    void processNextDevice();
    void sendArtIPProgPacket(const QString& ip);
    void sendCurrentArtRdmPacket();
    void sendArtPollPacket();
    void sendArtTodDataPacket(const QString& ip);
    void sendArtRdmPacket(const QString& uid, const QString& ip, quint16 universe, const QString& pid,
                          const QString& data);
    QHostAddress getBroadcastAddress(const QString& name, const QHostAddress& address);

    void readFrom(QPointer<QUdpSocket>& socket, const char* nullLine);
    void handleDatagram(const QByteArray& datagram, const QHostAddress& sender,
                        const QList<QHostAddress>& localAddresses);
    void openBroadcastListener();
    void closeBroadcastListener();
    bool socketReady() const;
    QList<QHostAddress> ownAddresses();
    bool write(const QByteArray& datagram, const QString& ip, QString* error);
    void startReplyTimer();
    const DeviceInfo* findByIp(const QString& ip) const;
    void logDevice(const DeviceInfo& d, bool withMask) const;
    void sortDevices();

    QPointer<QUdpSocket> udpSocket;
    QPointer<QUdpSocket> broadcastListener;
    discovery::State state;
    QString nicIpAddress;
    bool discoveryInProgress = false;
    bool discoveryCancelled = false;
    QElapsedTimer replyTimer;
    bool replyTimerRunning = false;
    // Each start, stop and normal end begins a new generation: timers armed in
    // an earlier one find it changed and do nothing.
    quint64 generation = 0;
    RdmPatch ipProgPatch;
    QList<QHostAddress> ownAddressList;
    QElapsedTimer ownAddressesAge;
    DiscoveryTransport* transport = nullptr;
    bool transportOpen = false;
};
