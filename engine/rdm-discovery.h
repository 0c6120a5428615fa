#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include "device-info.h"
#include "discovery-packets.h"
#include "discovery-timing.h"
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
    // Whether the socket is open and bound to the address (false when the
    // last bind failed, for instance when the address has left the machine).
    bool isSocketBound() const;

    QString interfaceName;

    // Test seam: with a transport set, no socket is ever opened; openSocket and
    // closeSocket only mark the transport usable or not. Not owned.
    void setTransportForTesting(DiscoveryTransport* transport);
    // One received datagram through the reader, as if read from the socket.
    void receiveDatagram(const QByteArray& datagram, const QHostAddress& sender);
    const discovery::State& stateForTesting() const { return state; }
    // Whether the listeners on the interface's broadcast address and on the
    // limited broadcast address are bound (they open and close with the socket).
    bool isListeningForBroadcasts() const;
    bool isListeningForLimitedBroadcasts() const;

public slots:
    void readPendingDatagrams();

signals:
    void devicesDiscovered(const QList<DeviceInfo>& devices);
    void discoveryProgressUpdated(int current, int total);

private slots:
    void readBroadcastDatagrams();
    void readLimitedBroadcastDatagrams();

private:
    // The three kinds of request a fixture is asked in turn. Each is repeated
    // until the discovery moves past it, and given up after its own time
    // (discovery-timing.h).
    using Step = discovery::Step;

    void buildMatrixFromPollReplies();
    void finishDiscovery();
    void processCurrentDevice();
    void processNextDevice();
    // Each sends its request once; false when no repeat may follow.
    bool sendArtIPProgPacket(const QString& ip);
    bool sendCurrentArtRdmPacket();
    void sendArtPollPacket();
    // The first ask for a node's table (flush), or a repeat.
    bool sendTableAsk(const DeviceInfo& device, bool flush);
    void sendArtRdmPacket(const QString& uid, const QString& ip, quint16 universe, const QString& pid,
                          const QString& data);
    QHostAddress getBroadcastAddress(const QString& name, const QHostAddress& address);

    void request(Step step);
    bool sendOnce(Step step);
    bool stillAwaiting(Step step, int index, int query) const;
    void armRepeat(Step step);
    void repeatOrGiveUp(Step step, quint64 chain);
    void giveUp(Step step, const QString& ip);

    // Which datagrams a socket takes: those sent to `destination` (any when
    // null), and only from senders inside `network` (any when the mask is null).
    struct SocketRole {
        QHostAddress destination;
        QHostAddress network;
        QHostAddress netmask;
    };
    void readFrom(QPointer<QUdpSocket>& socket, const char* nullLine, const SocketRole& role);
    bool openListener(QPointer<QUdpSocket>& socket, const QHostAddress& address, void (RdmDiscovery::*slot)());
    void closeListener(QPointer<QUdpSocket>& socket, void (RdmDiscovery::*slot)());
    void handleDatagram(const QByteArray& datagram, const QHostAddress& sender,
                        const QList<QHostAddress>& localAddresses);
    void openBroadcastListener();
    void closeBroadcastListener();
    bool socketReady() const;
    QList<QHostAddress> ownAddresses();
    bool write(const QByteArray& datagram, const QString& ip, QString* error);
    const DeviceInfo* findByIp(const QString& ip) const;
    void logDevice(const DeviceInfo& d, bool withMask) const;
    void sortDevices();
    void blankUnfinishedRecords();

    QPointer<QUdpSocket> udpSocket;
    bool socketBoundToAddress = false; // the last openSocket's bind succeeded
    QPointer<QUdpSocket> broadcastListener;
    QPointer<QUdpSocket> limitedBroadcastListener;
    SocketRole broadcastRole;
    SocketRole limitedBroadcastRole;
    discovery::State state;
    QString nicIpAddress;
    bool discoveryInProgress = false;
    bool discoveryCancelled = false;
    // The request being repeated: its step, fixture and query, since when it
    // is asked, how often and when it was last sent, and the chain of repeats
    // that may still act on it.
    Step awaitedStep = Step::IpProg;
    int awaitedIndex = -1;
    int awaitedQuery = -1;
    QElapsedTimer awaitedSince;
    int awaitedRepeats = 0;
    qint64 awaitedLastSendMs = 0;
    quint64 repeatChain = 0;
    // Records (address and universe) whose RDM queries were given up: blanked
    // when the list is handed on.
    QList<QPair<QString, quint16>> unfinishedRecords;
    // Each start, stop and normal end begins a new generation: timers armed in
    // an earlier one find it changed and do nothing.
    quint64 generation = 0;
    RdmPatch ipProgPatch;
    QList<QHostAddress> ownAddressList;
    QElapsedTimer ownAddressesAge;
    DiscoveryTransport* transport = nullptr;
    bool transportOpen = false;
};
