#include "rdm-discovery.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>

#include "platform.h"

// Debug lines in this file reach "operations.log" in logging mode, where
// people search for them, "Complete1", "uidIpMatrix" and the like included.

using discovery::Next;
using discovery::Phase;
using discovery::PollWindowMs;

namespace {
// Hundreds of nodes answer the poll at once, to whichever of the sockets they
// choose, while the window may be busy: every socket asks for room for all
// of them (the system may cap this).
constexpr int ReceiveBufferBytes = 1 << 20;

bool inNetwork(const QHostAddress& sender, const QHostAddress& network, const QHostAddress& netmask)
{
    bool ok = false;
    const quint32 a = sender.toIPv4Address(&ok);
    return ok && (a & netmask.toIPv4Address()) == network.toIPv4Address();
}
} // namespace

RdmDiscovery::RdmDiscovery(QObject* parent) : QObject(parent) {}

RdmDiscovery::~RdmDiscovery()
{
    qDebug() << "RdmDiscovery destroyed";
    if (udpSocket) {
        udpSocket->close();
        udpSocket->deleteLater();
    }
    for (QUdpSocket* listener : {broadcastListener.data(), limitedBroadcastListener.data()})
        if (listener) {
            listener->close();
            listener->deleteLater();
        }
}

void RdmDiscovery::setNicIpAddress(const QString& ip) { nicIpAddress = ip; }

void RdmDiscovery::setTransportForTesting(DiscoveryTransport* t) { transport = t; }

// ---------------------------------------------------------------- sockets

void RdmDiscovery::openSocket()
{
    closeSocket();
    if (transport) {
        transportOpen = true;
        return;
    }
    udpSocket = new QUdpSocket(this);
    qDebug() << "udpSocket created:" << udpSocket.data();
    qDebug() << "Binding to local IP address: IPv4" << nicIpAddress;
    socketBoundToAddress = udpSocket->bind(QHostAddress(nicIpAddress), artnet::ArtNetPort,
                                           QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    if (socketBoundToAddress) {
        const int error = platform::setSocketBroadcast(udpSocket->socketDescriptor());
        if (error != 0)
            qDebug() << QStringLiteral("Failed to set broadcast option on %1. Error:")
                            .arg(QLatin1String(platform::name()))
                            .toUtf8()
                            .constData()
                     << error;
        udpSocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
        qDebug() << "UDP socket bound successfully to IPv4" << nicIpAddress;
        connect(udpSocket, &QUdpSocket::readyRead, this, &RdmDiscovery::readPendingDatagrams);
        openBroadcastListener();
    } else {
        qDebug() << "Failed to bind UDP socket to IPv4. Error:" << udpSocket->errorString();
    }
}

void RdmDiscovery::closeSocket()
{
    transportOpen = false;
    closeBroadcastListener();
    if (!udpSocket)
        return;
    disconnect(udpSocket, &QUdpSocket::readyRead, this, &RdmDiscovery::readPendingDatagrams);
    udpSocket->close();
    qDebug() << "Scheduling UDP socket cleanup.";
    QUdpSocket* socket = udpSocket;
    QTimer::singleShot(0, socket, [socket] { socket->deleteLater(); });
    udpSocket = nullptr;
    qDebug() << "UDP socket closed.";
}

// A socket bound to a unicast address gets no broadcasts here, and many nodes
// broadcast their replies: listen on the interface's broadcast address and on
// the limited broadcast address too. Each listener is bound to that one
// address, so the system hands a datagram to one of the sockets only; each
// also takes only datagrams sent to its own address, in case a system ever
// hands one to several.
void RdmDiscovery::openBroadcastListener()
{
    const QHostAddress own(nicIpAddress);
    QNetworkAddressEntry found;
    bool haveEntry = false;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (!haveEntry && entry.ip() == own) {
                found = entry;
                haveEntry = true;
            }
    // A /32 address has no network to hear broadcasts from. A /31 link (point
    // to point) has no broadcast address of its own, but the limited
    // broadcast reaches it from the peer.
    if (!haveEntry || found.prefixLength() < 0 || found.prefixLength() > 31)
        return;
    const QHostAddress netmask = found.netmask();
    const QHostAddress network(own.toIPv4Address() & netmask.toIPv4Address());
    const QHostAddress broadcast = found.broadcast();
    if (found.prefixLength() <= 30 && !broadcast.isNull() && broadcast != own
        && openListener(broadcastListener, broadcast, &RdmDiscovery::readBroadcastDatagrams))
        broadcastRole = SocketRole{broadcast, QHostAddress(), QHostAddress()};
    // Limited broadcasts come from every network this machine is on: keep the
    // chosen interface's own.
    const QHostAddress limited(QHostAddress::Broadcast);
    if (openListener(limitedBroadcastListener, limited, &RdmDiscovery::readLimitedBroadcastDatagrams))
        limitedBroadcastRole = SocketRole{limited, network, netmask};
}

bool RdmDiscovery::openListener(QPointer<QUdpSocket>& socket, const QHostAddress& address,
                                void (RdmDiscovery::*slot)())
{
    socket = new QUdpSocket(this);
    if (!socket->bind(address, artnet::ArtNetPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        qDebug() << "Failed to bind broadcast listener to" << address.toString() << "Error:" << socket->errorString();
        delete socket.data();
        return false;
    }
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    qDebug() << "Listening for broadcast replies on" << address.toString();
    connect(socket, &QUdpSocket::readyRead, this, slot);
    return true;
}

void RdmDiscovery::closeBroadcastListener()
{
    closeListener(broadcastListener, &RdmDiscovery::readBroadcastDatagrams);
    closeListener(limitedBroadcastListener, &RdmDiscovery::readLimitedBroadcastDatagrams);
}

void RdmDiscovery::closeListener(QPointer<QUdpSocket>& socket, void (RdmDiscovery::*slot)())
{
    if (!socket)
        return;
    disconnect(socket, &QUdpSocket::readyRead, this, slot);
    // Closed now, so that port 6454 is free at once; deleted once control is back in the loop.
    socket->close();
    QUdpSocket* s = socket;
    QTimer::singleShot(0, s, [s] { s->deleteLater(); });
    socket = nullptr;
}

bool RdmDiscovery::isListeningForBroadcasts() const
{
    return broadcastListener && broadcastListener->state() == QAbstractSocket::BoundState;
}

bool RdmDiscovery::isListeningForLimitedBroadcasts() const
{
    return limitedBroadcastListener && limitedBroadcastListener->state() == QAbstractSocket::BoundState;
}

bool RdmDiscovery::socketReady() const { return transport ? transportOpen : !udpSocket.isNull(); }

bool RdmDiscovery::isSocketBound() const
{
    if (transport)
        return transportOpen;
    // Not the socket's state: a datagram written after a failed bind binds it
    // to any address on the fly.
    return udpSocket && socketBoundToAddress;
}

bool RdmDiscovery::write(const QByteArray& datagram, const QString& ip, QString* error)
{
    const QHostAddress to(ip);
    if (transport)
        return transport->writeDatagram(datagram, to, error);
    if (udpSocket->writeDatagram(datagram, to, artnet::ArtNetPort) == -1) {
        *error = udpSocket->errorString();
        return false;
    }
    return true;
}

QHostAddress RdmDiscovery::getBroadcastAddress(const QString& name, const QHostAddress& address)
{
    const QNetworkInterface iface = QNetworkInterface::interfaceFromName(name);
    if (!iface.isValid()) {
        qDebug() << "Invalid interface:" << name;
        return QHostAddress(QHostAddress::Broadcast);
    }
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
        if (entry.ip() == address) {
            // An entry without a broadcast address of its own (a /32 reports itself):
            // a limited broadcast rather than a null or our own address.
            const QHostAddress broadcast = entry.broadcast();
            if (broadcast.isNull() || broadcast == entry.ip())
                return QHostAddress(QHostAddress::Broadcast);
            return broadcast;
        }
    }
    return QHostAddress(QHostAddress::Broadcast);
}

// ---------------------------------------------------------------- reading

void RdmDiscovery::readPendingDatagrams()
{
    readFrom(udpSocket, "udpSocket is nullptr in readPendingDatagrams()", SocketRole{});
}

void RdmDiscovery::readBroadcastDatagrams() { readFrom(broadcastListener, nullptr, broadcastRole); }

void RdmDiscovery::readLimitedBroadcastDatagrams()
{
    readFrom(limitedBroadcastListener, nullptr, limitedBroadcastRole);
}

void RdmDiscovery::readFrom(QPointer<QUdpSocket>& socket, const char* nullLine, const SocketRole& role)
{
    if (!socket) {
        if (nullLine)
            qDebug() << nullLine;
        return;
    }
    qDebug() << "qdebug status " << socket.data();
    const QList<QHostAddress> localAddresses = ownAddresses();
    // A parser may end up in a slot that closes the socket: test it every time.
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        const QHostAddress destination = datagram.destinationAddress();
        if (!role.destination.isNull() && !destination.isNull() && destination != role.destination)
            continue;   // another of our sockets takes it
        if (!role.netmask.isNull() && !inNetwork(datagram.senderAddress(), role.network, role.netmask)) {
            qDebug() << "Ignored broadcast from" << datagram.senderAddress().toString()
                     << "outside the interface's network.";
            continue;
        }
        handleDatagram(datagram.data(), datagram.senderAddress(), localAddresses);
    }
}

void RdmDiscovery::receiveDatagram(const QByteArray& datagram, const QHostAddress& sender)
{
    handleDatagram(datagram, sender, ownAddresses());
}

// Asking the system for its addresses costs about as much as a reply's round
// trip, and replies come in hundreds: the list is reused for a second.
QList<QHostAddress> RdmDiscovery::ownAddresses()
{
    if (!ownAddressesAge.isValid() || ownAddressesAge.elapsed() > 1000) {
        ownAddressList = QNetworkInterface::allAddresses();
        ownAddressesAge.start();
    }
    return ownAddressList;
}

void RdmDiscovery::handleDatagram(const QByteArray& datagram, const QHostAddress& sender,
                                  const QList<QHostAddress>& localAddresses)
{
    qDebug() << "Reading pending datagrams.";
    switch (discovery::readDatagram(datagram, sender, localAddresses, state)) {
    case Next::Nothing:
        break;
    case Next::ProcessCurrentDevice:
        processCurrentDevice();
        break;
    case Next::ProcessNextDevice:
        processNextDevice();
        break;
    case Next::FinishDiscovery:
        finishDiscovery();
        break;
    }
}

// ---------------------------------------------------------------- the discovery

void RdmDiscovery::startDiscoveryProcess()
{
    openSocket();
    qDebug() << "Starting discovery process...";
    ++generation;
    ++repeatChain;
    discoveryInProgress = true;
    discoveryCancelled = false;
    awaitedIndex = -1;
    unfinishedRecords.clear();
    // A new run starts clean: until the poll window ends only poll replies count.
    state.discoveryPhase = Phase::FinishedPhase;
    state.currentIndex = 0;
    state.rdmQueryIndex = 0;
    state.ipProgReplyReceived = false;
    state.todDataReplyReceived = false;
    state.activeDevices.clear();

    sendArtPollPacket();
    if (udpSocket)
        udpSocket->flush();

    const quint64 run = generation;
    QTimer::singleShot(PollWindowMs, this, [this, run] {
        if (run == generation)
            buildMatrixFromPollReplies();
    });
}

void RdmDiscovery::buildMatrixFromPollReplies()
{
    state.currentIndex = 0;
    if (discoveryCancelled) {
        qDebug() << "Discovery cancelled; processNextDevice() aborting.";
        return;
    }
    // When the thread was busy, replies that came within the window may still
    // wait in the sockets, and this timer may come before their notifications.
    if (udpSocket)
        readPendingDatagrams();
    if (broadcastListener)
        readBroadcastDatagrams();
    if (limitedBroadcastListener)
        readLimitedBroadcastDatagrams();
    if (state.activeDevices.isEmpty()) {
        finishDiscovery();
        return;
    }
    state.rdmQueryIndex = 0;
    state.discoveryPhase = Phase::IPProgPhase;
    processCurrentDevice();
}

void RdmDiscovery::processCurrentDevice()
{
    if (state.currentIndex < 0 || state.currentIndex >= state.activeDevices.size())
        return;
    const quint64 run = generation;
    emit discoveryProgressUpdated(state.currentIndex + 1, int(state.activeDevices.size()));
    // The receiver may have stopped or restarted discovery.
    if (run != generation || state.currentIndex >= state.activeDevices.size())
        return;
    switch (state.discoveryPhase) {
    case Phase::IPProgPhase:
        qDebug() << "Processing device" << state.currentIndex << "in IPProgPhase.";
        request(Step::IpProg);
        break;
    case Phase::TodDataPhase:
        qDebug() << "Processing device" << state.currentIndex << "in TodDataPhase.";
        request(Step::TodControl);
        break;
    case Phase::RdmPhase:
        qDebug() << "Processing device" << state.currentIndex << "in RdmPhase.";
        request(Step::Rdm);
        break;
    case Phase::FinishedPhase:
        break;
    }
}

void RdmDiscovery::processNextDevice()
{
    if (discoveryCancelled) {
        qDebug() << "Discovery cancelled; processNextDevice() aborting.";
        return;
    }
    if (state.currentIndex >= state.activeDevices.size()) {
        finishDiscovery();
        return;
    }
    state.rdmQueryIndex = 0;
    state.discoveryPhase = Phase::IPProgPhase;
    processCurrentDevice();
}

// ---------------------------------------------------------------- one request, repeated

void RdmDiscovery::request(Step step)
{
    const int query = step == Step::Rdm ? state.rdmQueryIndex : -1;
    // A new request starts its own give-up clock; asking the same again keeps it.
    if (step != awaitedStep || state.currentIndex != awaitedIndex || query != awaitedQuery) {
        awaitedStep = step;
        awaitedIndex = state.currentIndex;
        awaitedQuery = query;
        awaitedSince.start();
        awaitedRepeats = 0;
    } else {
        ++awaitedRepeats;
    }
    awaitedLastSendMs = awaitedSince.elapsed();
    if (!sendOnce(step))
        return;
    armRepeat(step);
}

void RdmDiscovery::armRepeat(Step step)
{
    // One repeat pending at a time: an older one finds its chain ended.
    const quint64 chain = ++repeatChain;
    const qint64 wake = discovery::nextWakeMs(step, awaitedLastSendMs);
    const int delay = int(qBound<qint64>(0, wake - awaitedSince.elapsed(), wake));
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, step, chain] { repeatOrGiveUp(step, chain); });
}

bool RdmDiscovery::sendOnce(Step step)
{
    if (step == Step::Rdm)
        return sendCurrentArtRdmPacket();
    if (state.currentIndex < 0 || state.currentIndex >= state.activeDevices.size())
        return false;
    const DeviceInfo& device = state.activeDevices.at(state.currentIndex);
    if (step == Step::IpProg)
        return sendArtIPProgPacket(device.ipAddress);
    return sendTableAsk(device, !discovery::isTodRequest(awaitedRepeats));
}

bool RdmDiscovery::stillAwaiting(Step step, int index, int query) const
{
    if (state.currentIndex != index || index < 0 || index >= state.activeDevices.size())
        return false;
    switch (step) {
    case Step::IpProg:
        return state.discoveryPhase == Phase::IPProgPhase;
    case Step::TodControl:
        return state.discoveryPhase == Phase::TodDataPhase;
    case Step::Rdm:
        return state.discoveryPhase == Phase::RdmPhase && state.rdmQueryIndex == query;
    }
    return false;
}

void RdmDiscovery::repeatOrGiveUp(Step step, quint64 chain)
{
    if (discoveryCancelled || chain != repeatChain)
        return;
    // Answered: the discovery has moved on, and the next request has its own repeats.
    if (!stillAwaiting(step, awaitedIndex, awaitedQuery))
        return;
    const QString ip = state.activeDevices.at(awaitedIndex).ipAddress;
    const qint64 elapsed = awaitedSince.elapsed();
    if (elapsed >= discovery::giveUpMs(step)) {
        giveUp(step, ip);
        return;
    }
    if (elapsed < discovery::repeatDueMs(step, awaitedLastSendMs)) {
        armRepeat(step);
        return;
    }
    switch (step) {
    case Step::IpProg:
        qDebug() << "No ArtIPProg reply received in 50ms for IP:" << ip << ". Resending ArtIPProg packet.";
        break;
    case Step::TodControl:
        qDebug() << "No ArtTodData reply received in 1 s for IP:" << ip << ". Sending ArtTodRequest.";
        break;
    case Step::Rdm:
        qDebug() << "No ArtRdm reply update in 50ms for device with IP:" << ip << ". Resending ArtRdm packet.";
        break;
    }
    request(step);
}

// One node that does not answer costs only its own record: ArtIpProg is
// optional, a node without RDM may never send its table, and a fixture may
// fall silent halfway.
void RdmDiscovery::giveUp(Step step, const QString& ip)
{
    switch (step) {
    case Step::IpProg:
        qDebug() << "No ArtIPProg reply received for 3 seconds for IP:" << ip
                 << ". Keeping subnet mask 255.0.0.0 and asking for its RDM devices.";
        state.discoveryPhase = Phase::TodDataPhase;
        processCurrentDevice();
        break;
    case Step::TodControl:
        qDebug() << "No ArtTodData reply received for 10 seconds for IP:" << ip
                 << ". Taking it as a node without RDM devices and going on with the next device.";
        state.currentIndex += 1;
        processNextDevice();
        break;
    case Step::Rdm: {
        const DeviceInfo& d = state.activeDevices.at(state.currentIndex);
        const auto query = discovery::rdmQuery(state.rdmQueryIndex, d.personalityCount);
        qDebug() << "No ArtRdm reply received for 3 seconds for device with IP:" << ip << "to PID"
                 << (query ? query->pidText : QString()) << ". Its record is left out; going on with the next device.";
        unfinishedRecords.append(qMakePair(d.ipAddress, d.universe));
        state.currentIndex += 1;
        processNextDevice();
        break;
    }
    }
}

const DeviceInfo* RdmDiscovery::findByIp(const QString& ip) const
{
    for (const DeviceInfo& d : state.activeDevices)
        if (d.ipAddress == ip)
            return &d;
    return nullptr;
}

bool RdmDiscovery::sendArtIPProgPacket(const QString& ip)
{
    if (!socketReady()) {
        qDebug() << "Error: UDP Socket is uninitialized";
        return false;
    }
    const DeviceInfo* device = findByIp(ip);
    if (!device) {
        qDebug() << "Device with IP" << ip << "not found in uidIpMatrix.";
        return false;
    }
    state.ipProgReplyReceived = false;
    const bool sent = transport ? transport->sendArtIpProgQuery(*device)
                                : ipProgPatch.sendArtIPProgPacket(*device, ip, QStringLiteral("0.0.0.0"), 0);
    if (sent)
        qDebug() << "ArtIPProgPacket sent to" << ip << ", waiting for reply...";
    else
        qDebug() << "Failed to send ArtIPProgPacket to IP:" << ip;
    return true;
}

// The table of this record's own port: a node with several ports has one
// record per port, all with the same address. The first ask is an AtcFlush,
// which starts the node's discovery of its line; the repeats are
// ArtTodRequests, which ask for the table again without restarting that.
bool RdmDiscovery::sendTableAsk(const DeviceInfo& device, bool flush)
{
    if (!socketReady()) {
        qDebug() << "Error: UDP Socket is uninitialized";
        return false;
    }
    const QString ip = device.ipAddress;
    const char* const name = flush ? "ArtTodDataPacket" : "ArtTodRequest";
    if (flush)
        qDebug() << "Preparing to send ArtTodData packet to IP:" << ip;
    else
        qDebug() << "Sending ArtTodRequest to IP:" << ip;
    state.todDataReplyReceived = false;
    const QByteArray datagram =
        flush ? discovery::buildArtTodControl(device.universe) : discovery::buildArtTodRequest(device.universe);
    QString error;
    if (write(datagram, ip, &error))
        qDebug() << "Successfully sent" << name << "to IP:" << ip;
    else
        qDebug() << QByteArray("Failed to send ").append(name).append(':').constData() << error;
    return true;
}

bool RdmDiscovery::sendCurrentArtRdmPacket()
{
    if (state.currentIndex < 0 || state.currentIndex >= state.activeDevices.size()) {
        qDebug() << "currentIndex out of bounds in sendCurrentArtRdmPacket";
        return false;
    }
    if (discoveryCancelled)
        return false;
    const DeviceInfo device = state.activeDevices.at(state.currentIndex);
    qDebug() << "Device UID:" << device.uid;
    qDebug() << "Device IP:" << device.ipAddress;
    qDebug() << "Device Universe:" << device.universe;
    if (const auto query = discovery::rdmQuery(state.rdmQueryIndex, device.personalityCount)) {
        qDebug() << query->logLine << query->pidText << "Data:" << query->dataText;
        sendArtRdmPacket(device.uid, device.ipAddress, device.universe, query->pidText, query->dataText);
    }
    return true;
}

void RdmDiscovery::sendArtPollPacket()
{
    if (!socketReady()) {
        qDebug() << "Error: UDP Socket is uninitialized";
        return;
    }
    qDebug() << "Sending ArtPoll packet using udpSocket:" << udpSocket.data();
    const QByteArray datagram = discovery::buildArtPoll();
    const QHostAddress broadcast = getBroadcastAddress(interfaceName, QHostAddress(nicIpAddress));
    qDebug() << "Broadcast address: " << broadcast.toString();
    qDebug() << "Sending ArtPoll packet using udpSocket:" << udpSocket.data();
    qDebug() << "Broadcast address: " << broadcast;
    QString error;
    if (!write(datagram, broadcast.toString(), &error)) {
        qDebug() << "Failed to send datagram:" << error;
        qDebug() << "Socket error code:" << (udpSocket ? int(udpSocket->error()) : -1);
        qDebug() << "datagram: " << datagram;
    }
}

void RdmDiscovery::sendArtRdmPacket(const QString& uid, const QString& ip, quint16 universe, const QString& pid,
                                    const QString& data)
{
    if (!socketReady()) {
        qDebug() << "Error: UDP Socket is uninitialized";
        return;
    }
    qDebug() << "Sending ArtRdm packet to IP:" << ip << "with UID:" << uid;
    const QByteArray datagram = discovery::buildArtRdmGet(uid, universe, pid, data);
    if (datagram.isEmpty()) {
        // A short UID would shift every later field of the request.
        qDebug() << "Not sending ArtRdm packet: UID" << uid << "is not 12 hexadecimal digits.";
        return;
    }
    QString error;
    if (write(datagram, ip, &error))
        qDebug() << "Successfully sent ArtRdm packet to IP:" << ip << "with UID:" << uid << "and query:" << pid;
    else
        qDebug() << "Failed to send datagram:" << error;
}

// ---------------------------------------------------------------- the two ends

void RdmDiscovery::logDevice(const DeviceInfo& d, bool withMask) const
{
    if (withMask)
        qDebug() << "Name:" << d.longName << ", UID:" << d.uid << ", IP:" << d.ipAddress << ", Subnet Mask:"
                 << d.subnetMask << ", Universe:" << d.universe << ", DMX Personalities:" << d.personalityNames
                 << ", DMX Footprint:" << d.dmxFootprint << ", Current DMX Personality:" << int(d.currentPersonality)
                 << ", Total Personalities:" << int(d.personalityCount) << ", Current Address:" << d.dmxStartAddress;
    else
        qDebug() << "Name:" << d.longName << ", UID:" << d.uid << ", IP:" << d.ipAddress << ", Universe:"
                 << d.universe << ", DMX Personalities:" << d.personalityNames << ", DMX Footprint:"
                 << d.dmxFootprint << ", Current DMX Personality:" << int(d.currentPersonality)
                 << ", Total Personalities:" << int(d.personalityCount) << ", Current Address:" << d.dmxStartAddress
                 << ", Device Model:" << d.deviceModel << ", Fw Ver:" << d.firmwareVersion;
}

void RdmDiscovery::sortDevices()
{
    std::sort(state.activeDevices.begin(), state.activeDevices.end(),
              [](const DeviceInfo& a, const DeviceInfo& b) { return a.uid < b.uid; });
}

void RdmDiscovery::finishDiscovery()
{
    if (!discoveryInProgress)
        return;
    discoveryInProgress = false;
    ++generation;
    ++repeatChain;
    state.currentIndex = 0;
    qDebug() << "Discovery Complete1:";
    for (const DeviceInfo& d : state.activeDevices)
        logDevice(d, false);
    blankUnfinishedRecords();
    sortDevices();
    state.discoveryPhase = Phase::FinishedPhase;
    emit devicesDiscovered(state.activeDevices);
}

void RdmDiscovery::stopDiscovery()
{
    discoveryCancelled = true;
    // The run ends here: late replies and pending repeats of it change nothing.
    ++generation;
    ++repeatChain;
    discoveryInProgress = false;
    state.discoveryPhase = Phase::FinishedPhase;
    if (udpSocket)
        disconnect(udpSocket, &QUdpSocket::readyRead, this, &RdmDiscovery::readPendingDatagrams);
    if (broadcastListener)
        disconnect(broadcastListener, &QUdpSocket::readyRead, this, &RdmDiscovery::readBroadcastDatagrams);
    if (limitedBroadcastListener)
        disconnect(limitedBroadcastListener, &QUdpSocket::readyRead, this,
                   &RdmDiscovery::readLimitedBroadcastDatagrams);
    qDebug() << "Stopped listening for discovery packets.";
    qDebug() << " ";
    sortDevices();
    qDebug() << "Discovered Devices (sorted by UID):";
    for (const DeviceInfo& d : state.activeDevices)
        logDevice(d, true);
    // Partial personality data would let the user pick a personality that is not the one shown.
    blankUnfinishedRecords();
    for (DeviceInfo& d : state.activeDevices)
        if (d.personalityCount > d.personalityNames.size())
            d = createBlankDeviceInfo();
    emit devicesDiscovered(state.activeDevices);
}

void RdmDiscovery::blankUnfinishedRecords()
{
    for (DeviceInfo& d : state.activeDevices)
        if (unfinishedRecords.contains(qMakePair(d.ipAddress, d.universe)))
            d = createBlankDeviceInfo();
}
