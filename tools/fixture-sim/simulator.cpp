/*
 * Simulates a rig of network nodes ("fixtures") that answer Art-Net requests over UDP, and
 * journals every datagram and state change as one compact JSON line each. load() turns a JSON rig
 * into Fixture objects. For each node it adds the address to an interface through the `ip` tool
 * and binds one socket to it; an optional wildcard listener catches broadcasts. Incoming datagrams
 * go readSocket → handle → deliver → sendNow, and faults act at three points: a request lost, a
 * "pre" fault that changes the answer, or a later change to the reply bytes. A local-socket
 * channel takes line-delimited JSON commands and reads pending datagrams before it acts on each
 * one. start() queues interface setup that runs with the first `ip` batch.
 */
#include "simulator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

namespace fsim {

namespace {

// Every socket binds this port and every outgoing datagram is sent to it, whatever port the
// request came from; journal entries for replies also give it as the source port.
constexpr quint16 kPort = 6454;

// Text for journal entries and error messages: ipText's form of the address, a colon, then the
// port number.
QString endpoint(quint32 ip, quint16 port) { return QStringLiteral("%1:%2").arg(ipText(ip)).arg(port); }


// Gives the name of the reply a request opcode draws, stored as Ctx::reply so that a fault's
// "reply" filter can match it. Opcodes that are never answered give an empty string, so a fault
// that filters on a reply never matches them.
QString replyKindFor(quint16 op)
{
    switch (op) {
    case OpPoll:
    case OpAddress: return QStringLiteral("ArtPollReply");
    case OpIpProg: return QStringLiteral("ArtIpProgReply");
    case OpTodControl:
    case OpTodRequest: return QStringLiteral("ArtTodData");
    case OpRdm: return QStringLiteral("ArtRdm");
    case OpFirmwareMaster: return QStringLiteral("ArtFirmwareReply");
    default: return QString();
    }
}

quint32 directedBroadcast(const NodeState& n) { return (n.ip & n.mask) | ~n.mask; }

// Picks where a reply goes from the node's configured mode. Unicast, and any value not listed,
// falls through to the requester's address.
quint32 replyDestination(ReplyTo to, const NodeState& n, quint32 requester)
{
    switch (to) {
    case ReplyTo::Broadcast: return directedBroadcast(n);
    case ReplyTo::Limited: return 0xFFFFFFFFu;
    case ReplyTo::Unicast: break;
    }
    return requester;
}

} // namespace

// Only stores the options; start() does the binding and listening.
Simulator::Simulator(const SimOptions& opt, QObject* parent)
    : QObject(parent)
    , m_opt(opt)
{
}

// shutdown() also deletes any interface addresses the simulator added, so destroying the object
// restores the interface.
Simulator::~Simulator() { shutdown(); }

// Returns false at the first thing that fails. error is written without a null check, so callers
// must pass a valid pointer. The interface commands are only queued in m_setup here; they run with
// the next runIp, from finishSetup or the first addAddresses.
bool Simulator::start(QString* error)
{
    // Setup runs only when an interface is named: it brings up loopback, optionally adds the
    // simulator's own address, and brings up the interface and each one listed in m_opt.up.
    if (!m_opt.iface.isEmpty()) {
        m_setup << QStringLiteral("link set lo up");
        if (!m_opt.ownAddr.isEmpty())
            m_setup << QStringLiteral("addr add %1 dev %2").arg(m_opt.ownAddr, m_opt.iface);
        m_setup << QStringLiteral("link set %1 up").arg(m_opt.iface);
        for (const QString& i : std::as_const(m_opt.up))
            m_setup << QStringLiteral("link set %1 up").arg(i);
    }
    // A configured journal path replaces any earlier journal; if the file cannot be opened, start
    // fails.
    if (!m_opt.journalPath.isEmpty()) {
        m_journal.setFileName(m_opt.journalPath);
        if (!m_journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Append)) {
            *error = QStringLiteral("cannot write the journal %1: %2").arg(m_opt.journalPath, m_journal.errorString());
            return false;
        }
    }
    // ShareAddress and ReuseAddressHint let this wildcard socket share port 6454 with the
    // per-fixture sockets bound to single addresses.
    if (m_opt.listener) {
        m_listener = new QUdpSocket(this);
        if (!m_listener->bind(QHostAddress(QHostAddress::AnyIPv4), kPort,
                              QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            *error = QStringLiteral("cannot bind the broadcast listener to port %1: %2").arg(kPort).arg(m_listener->errorString());
            return false;
        }
        // A null owner makes readSocket route each datagram by its destination address.
        connect(m_listener, &QUdpSocket::readyRead, this, [this] { readSocket(m_listener, nullptr); });
    }
    if (!m_opt.controlPath.isEmpty()) {
        // Removes a socket file left at this path so that listen() does not fail on it.
        QLocalServer::removeServer(m_opt.controlPath);
        m_control = new QLocalServer(this);
        // WorldAccessOption lets any local user connect to the control socket.
        m_control->setSocketOptions(QLocalServer::WorldAccessOption);
        if (!m_control->listen(m_opt.controlPath)) {
            *error = QStringLiteral("cannot listen on %1: %2").arg(m_opt.controlPath, m_control->errorString());
            return false;
        }
        connect(m_control, &QLocalServer::newConnection, this, &Simulator::onControlConnection);
    }
    return true;
}

// Safe to call twice: each list is cleared and m_control is set to null. Sockets are children of
// their Fixture, so deleting a fixture also closes its socket. Only addresses recorded in m_added
// are deleted from the interface.
void Simulator::shutdown()
{
    for (Fixture* f : std::as_const(m_fixtures))
        delete f;
    m_fixtures.clear();
    qDeleteAll(m_extra);
    m_extra.clear();
    removeAddresses(QList<quint32>(m_added.begin(), m_added.end()));
    if (m_control) {
        m_control->close();
        delete m_control;
        m_control = nullptr;
    }
}

// ---- addresses ---------------------------------------------------------------

bool Simulator::finishSetup(QString* error) { return runIp({}, error); }

// Sends the queued setup commands followed by `commands` to `ip -force -batch -` on stdin. The
// queue is cleared before running, so setup is attempted once even if it fails. An empty batch
// returns true without starting a process. error may be null.
bool Simulator::runIp(const QStringList& commands, QString* error)
{
    const QStringList batch = m_setup + commands;
    m_setup.clear();
    if (batch.isEmpty())
        return true;
    QProcess p;
    p.start(QStringLiteral("ip"), {QStringLiteral("-force"), QStringLiteral("-batch"), QStringLiteral("-")});
    // The process gets 5 s to start and 20 s to finish.
    if (!p.waitForStarted(5000)) {
        if (error)
            *error = QStringLiteral("cannot run ip: %1").arg(p.errorString());
        return false;
    }
    p.write(batch.join(QLatin1Char('\n')).toLatin1() + '\n');
    p.closeWriteChannel();
    p.waitForFinished(20000);
    // A crash or a nonzero exit both count as failure, and the trimmed stderr text becomes the
    // error.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ip failed: %1").arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

// Without an interface, this only flushes queued setup. Otherwise it skips any address that is
// already on a local interface, already added by the simulator, or repeated in `ips`. The rest are
// added as single-host /32 addresses. Only those that ran successfully go into m_added, so
// addresses that existed beforehand are never deleted later.
bool Simulator::addAddresses(const QList<quint32>& ips, QString* error)
{
    if (m_opt.iface.isEmpty())
        return runIp({}, error);
    QSet<quint32> present;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            present.insert(a.toIPv4Address());
    QStringList batch;
    QList<quint32> adding;
    for (quint32 ip : ips) {
        if (present.contains(ip) || m_added.contains(ip) || adding.contains(ip))
            continue;
        batch << QStringLiteral("addr add %1/32 dev %2").arg(ipText(ip), m_opt.iface);
        adding << ip;
    }
    if (!runIp(batch, error))
        return false;
    for (quint32 ip : adding)
        m_added.insert(ip);
    return true;
}

// Deletes only addresses the simulator added itself, each removed from m_added. Failures of `ip`
// are ignored, since error is null.
void Simulator::removeAddresses(const QList<quint32>& ips)
{
    if (m_opt.iface.isEmpty())
        return;
    QStringList batch;
    for (quint32 ip : ips) {
        if (!m_added.remove(ip))
            continue;
        batch << QStringLiteral("addr del %1/32 dev %2").arg(ipText(ip), m_opt.iface);
    }
    runIp(batch, nullptr);
}

// Moves a first port's socket to its current n.ip. The address is added first because binding to
// an address the host lacks fails. On a bind failure, boundIp keeps the old address and that
// address is not released.
bool Simulator::rebind(Fixture* f, QString* error)
{
    const quint32 old = f->boundIp;
    if (!addAddresses({f->n.ip}, error))
        return false;
    if (f->socket) {
        // This may run inside the old socket's own readyRead.
        f->socket->disconnect(this);
        f->socket->disconnect(f);
        f->socket->close();
        f->socket->deleteLater();
    }
    f->socket = new QUdpSocket(f);
    if (!f->socket->bind(QHostAddress(f->n.ip), kPort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        if (error)
            *error = QStringLiteral("cannot bind %1: %2").arg(endpoint(f->n.ip, kPort), f->socket->errorString());
        return false;
    }
    f->boundIp = f->n.ip;
    // The lambda captures this particular socket, not f->socket, so it keeps reading the socket it
    // was connected to after a later rebind replaces the field.
    QUdpSocket* s = f->socket;
    connect(s, &QUdpSocket::readyRead, f, [this, s, f] { readSocket(s, f); });
    // The old address is released only if no other first port and no extra socket still uses it.
    if (old && old != f->n.ip && !byIp(old) && !m_extra.contains(old))
        removeAddresses({old});
    return true;
}

// Finds a socket that can send from `ip`, used for fromIp faults. It reuses a first port's socket
// or an earlier extra socket. Otherwise it adds the address and binds a new socket owned by the
// simulator and kept in m_extra until the next load or shutdown.
QUdpSocket* Simulator::socketFor(quint32 ip, QString* error)
{
    if (Fixture* f = byIp(ip))
        return f->socket;
    if (QUdpSocket* s = m_extra.value(ip))
        return s;
    if (!addAddresses({ip}, error))
        return nullptr;
    auto* s = new QUdpSocket(this);
    if (!s->bind(QHostAddress(ip), kPort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        if (error)
            *error = QStringLiteral("cannot bind %1: %2").arg(endpoint(ip, kPort), s->errorString());
        delete s;
        return nullptr;
    }
    // Whatever reaches this address is journaled but not answered.
    connect(s, &QUdpSocket::readyRead, this, [this, s] { readSocket(s, nullptr); });
    m_extra.insert(ip, s);
    return s;
}

// Looks only at fixtures without a root, so the result is the node that owns the socket for that
// address; ports at the same address are never returned. This is a linear scan.
Fixture* Simulator::byIp(quint32 ip) const
{
    for (Fixture* f : m_fixtures)
        if (!f->root && f->n.ip == ip)
            return f;
    return nullptr;
}

// Returns rootOf(f) first, then every fixture whose root is that fixture, in rig order. handle()
// gives each one the same datagram.
QList<Fixture*> Simulator::portsOf(Fixture* f) const
{
    Fixture* root = rootOf(f);
    QList<Fixture*> ports{root};
    for (Fixture* g : m_fixtures)
        if (g->root == root)
            ports << g;
    return ports;
}

// Copies the root's address, mask, gateway and their defaults to every other port, and journals
// each changed field per port. It runs after load and after anything that can change the root, so
// all ports report their root's network settings.
void Simulator::syncPorts(Fixture* root)
{
    for (Fixture* p : portsOf(root)) {
        if (p == root)
            continue;
        const QJsonObject before = nodeToJson(p->n);
        p->n.ip = root->n.ip;
        p->n.mask = root->n.mask;
        p->n.gateway = root->n.gateway;
        p->n.defaultIp = root->n.defaultIp;
        p->n.defaultMask = root->n.defaultMask;
        p->n.defaultGateway = root->n.defaultGateway;
        journalState(p, before);
    }
}

// Creates one single-shot precise timer per fixture, on first use. Each call replaces the stored
// callback and restarts the timer, so only the latest table is delivered. Example: with
// lineDiscoveryMs 3000, flushes at 0 ms and 2000 ms deliver a single table at 5000 ms.
void Simulator::startLineDiscovery(Fixture* f, const std::function<void()>& end)
{
    if (!f->lineDiscovery) {
        f->lineDiscovery = new QTimer(f);
        f->lineDiscovery->setSingleShot(true);
        f->lineDiscovery->setTimerType(Qt::PreciseTimer);
        connect(f->lineDiscovery, &QTimer::timeout, f, [f] {
            if (f->lineDiscoveryEnd)
                f->lineDiscoveryEnd();
        });
    }
    f->lineDiscoveryEnd = end;
    f->lineDiscovery->start(f->n.lineDiscoveryMs);
}

// "*" selects every fixture, ports included. An address that parses selects the first port at that
// address. Any other text is matched against ids such as the address followed by "#2". No match
// gives an empty list.
QList<Fixture*> Simulator::select(const QString& ip) const
{
    if (ip == QLatin1String("*"))
        return m_fixtures;
    const auto a = parseIp(ip);
    Fixture* f = a ? byIp(*a) : nullptr;
    if (!f) {
        for (Fixture* g : m_fixtures)
            if (g->id == ip)
                return {g};
        return {};
    }
    return {f};
}

// ---- rig ---------------------------------------------------------------------

bool Simulator::load(const QJsonObject& rig, QString* error)
{
    // Rejects any top-level key other than defaults, models, fixtures and comment.
    for (auto it = rig.begin(); it != rig.end(); ++it) {
        const QString& k = it.key();
        if (k != QLatin1String("defaults") && k != QLatin1String("models") && k != QLatin1String("fixtures")
            && k != QLatin1String("comment")) {
            *error = QStringLiteral("rig: unknown key \"%1\"").arg(k);
            return false;
        }
    }
    const QJsonObject defaults = rig.value(QStringLiteral("defaults")).toObject();
    const QJsonObject models = rig.value(QStringLiteral("models")).toObject();
    const QJsonArray list = rig.value(QStringLiteral("fixtures")).toArray();
    QList<NodeState> nodes;
    QSet<quint32> ips;
    QSet<QPair<quint32, int>> ports;
    // Each fixture merges three layers in order: defaults, then the model named by "type", then
    // the fixture's own keys; a later layer overwrites earlier values.
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject o = defaults;
        QJsonObject item = list.at(i).toObject();
        // take() removes "type" so that it does not reach nodeFromJson with the fixture's own
        // keys.
        const QString type = item.take(QStringLiteral("type")).toString();
        if (!type.isEmpty()) {
            if (!models.contains(type)) {
                *error = QStringLiteral("fixture %1: unknown type \"%2\"").arg(i).arg(type);
                return false;
            }
            const QJsonObject m = models.value(type).toObject();
            for (auto it = m.begin(); it != m.end(); ++it)
                o.insert(it.key(), it.value());
        }
        for (auto it = item.begin(); it != item.end(); ++it)
            o.insert(it.key(), it.value());
        QString why;
        auto n = nodeFromJson(o, &why);
        if (!n) {
            *error = QStringLiteral("fixture %1: %2").arg(i).arg(why);
            return false;
        }
        // Entries with one address are the ports of one node, told apart by BindIndex.
        if (ports.contains({n->ip, n->bindIndex})) {
            *error = QStringLiteral("fixture %1: address %2 used twice").arg(i).arg(ipText(n->ip));
            return false;
        }
        // Validation happens before anything is torn down, so a bad rig leaves the current one
        // running.
        ports.insert({n->ip, n->bindIndex});
        ips.insert(n->ip);
        nodes.append(*n);
    }

    // Replace: old sockets go first so that their addresses can be reused.
    QList<quint32> oldIps;
    // From here on the old rig is gone. A failure below leaves the simulator with no fixtures, or
    // with some that are not bound.
    for (Fixture* f : std::as_const(m_fixtures)) {
        oldIps << f->boundIp;
        delete f;
    }
    m_fixtures.clear();
    qDeleteAll(m_extra);
    // Only the keys are needed, so reading them after the sockets are deleted is enough.
    QList<quint32> extraIps = m_extra.keys();
    m_extra.clear();
    // Addresses that the new rig keeps are left in place rather than deleted and added again; only
    // those no longer used are removed.
    QList<quint32> stale;
    for (quint32 ip : oldIps + extraIps)
        if (!ips.contains(ip))
            stale << ip;
    removeAddresses(stale);
    if (!addAddresses(QList<quint32>(ips.begin(), ips.end()), error))
        return false;
    for (const NodeState& n : nodes) {
        auto* f = new Fixture(this);
        f->n = n;
        m_fixtures.append(f);
    }
    // The port with the lowest BindIndex is the node's first: it owns the
    // socket and the network settings.
    for (Fixture* f : std::as_const(m_fixtures)) {
        // Each fixture ends up pointing at the port with the lowest BindIndex at its address.
        // Example: ports with BindIndex 1, 2 and 3 at one address all get the BindIndex 1 entry as
        // root. That entry finds nothing lower, so it keeps no root.
        for (Fixture* g : std::as_const(m_fixtures))
            if (g->n.ip == f->n.ip && g->n.bindIndex < rootOf(f)->n.bindIndex)
                f->root = g;
        // Keeps the invariant that root is null for a first port and never points at the fixture
        // itself.
        if (f->root == f)
            f->root = nullptr;
        f->id = f->root ? QStringLiteral("%1#%2").arg(ipText(f->n.ip)).arg(f->n.bindIndex) : ipText(f->n.ip);
    }
    // Only first ports bind sockets; the other ports receive through their root's socket via
    // portsOf.
    for (Fixture* f : std::as_const(m_fixtures)) {
        if (f->root)
            continue;
        syncPorts(f);
        if (!rebind(f, error))
            return false;
    }
    journal({{QStringLiteral("dir"), QStringLiteral("control")},
             {QStringLiteral("cmd"), QStringLiteral("load")},
             {QStringLiteral("fixtures"), m_fixtures.size()}});
    return true;
}

// ---- datagrams ---------------------------------------------------------------

void Simulator::readSocket(QUdpSocket* s, Fixture* owner)
{
    // The loop stops if the socket object is destroyed while datagrams are handled.
    QPointer<QUdpSocket> guard(s);
    bool readAny = false;
    // The state check ends the loop once rebind has closed this socket. Any remaining datagrams
    // are left to the new one.
    while (guard && s->state() == QAbstractSocket::BoundState && s->hasPendingDatagrams()) {
        const QNetworkDatagram dg = s->receiveDatagram();
        readAny = true;
        // An invalid datagram ends the loop, rather than being skipped.
        if (!dg.isValid())
            break;
        const quint32 src = dg.senderAddress().toIPv4Address();
        // Our own broadcasts come back to the listener.
        if (byIp(src) || m_extra.contains(src))
            continue;
        // A fixture's own socket only receives what was sent to that node's address, so every port
        // of the node sees it.
        if (owner) {
            for (Fixture* port : portsOf(owner))
                handle(port, dg);
            continue;
        }
        const QHostAddress dstAddr = dg.destinationAddress();
        const quint32 dst = dstAddr.toIPv4Address();
        // A null destination, the limited broadcast, or any address ending in .255 (whatever the
        // mask) counts as broadcast and goes to every fixture, ports included. Example:
        // 10.0.0.255.
        if (dstAddr.isNull() || dst == 0xFFFFFFFF || (dst & 0xFF) == 0xFF) {
            // A copy is iterated so that the loop does not depend on m_fixtures while handlers
            // run.
            const QList<Fixture*> all = m_fixtures;
            for (Fixture* f : all)
                handle(f, dg);
        } else if (Fixture* f = byIp(dst)) {
            for (Fixture* port : portsOf(f))
                handle(port, dg);
        } else {
            QJsonObject e = datagramEntry(QStringLiteral("in"), nullptr, src, quint16(dg.senderPort()), dst,
                                          quint16(dg.destinationPort()), dg.data());
            e.insert(QStringLiteral("note"), QStringLiteral("for no fixture"));
            journal(e);
        }
    }
    // A control request may have taken the datagram that this readyRead
    // announced; Qt then waits for a read before it notifies again. A read of
    // an empty socket tells it.
    if (guard && !readAny && s->state() == QAbstractSocket::BoundState && !s->hasPendingDatagrams()) {
        char none = 0;
        s->readDatagram(&none, 0);
    }
}

// Reads everything already queued, first on the listener and then on each fixture's socket, so
// that datagrams that arrived before a control command are handled before it.
void Simulator::drainAll()
{
    if (m_listener)
        readSocket(m_listener, nullptr);
    const QList<Fixture*> all = m_fixtures;
    for (Fixture* f : all)
        if (f->socket)
            readSocket(f->socket, f);
}

// A fault matches only if every filter it sets agrees with the request. A negative times, a
// negative pid, or a block of -1 matches anything. Block -2 matches only the last firmware block.
// Example: times 2 with used 2 never matches again.
bool Simulator::faultMatches(const Fault& fl, const Ctx& ctx) const
{
    if (fl.times >= 0 && fl.used >= fl.times)
        return false;
    if (!fl.reply.isEmpty() && fl.reply != ctx.reply)
        return false;
    if (!fl.request.isEmpty() && fl.request != ctx.request)
        return false;
    if (fl.pid >= 0 && fl.pid != ctx.pid)
        return false;
    if (fl.block == -2 && !ctx.last)
        return false;
    if (fl.block >= 0 && fl.block != ctx.block)
        return false;
    return true;
}

// Flow: work out the match context, apply a lost-request fault, collect pre faults, build the
// reply for the opcode, journal the request and state changes, hand the reply to deliver(), and
// finally let the first port update its ports and socket.
void Simulator::handle(Fixture* f, const QNetworkDatagram& dg)
{
    const QByteArray d = dg.data();
    const quint32 src = dg.senderAddress().toIPv4Address();
    // Without a reported destination, the fixture's own address is journaled.
    const quint32 dst = dg.destinationAddress().isNull() ? f->n.ip : dg.destinationAddress().toIPv4Address();
    const quint16 op = opCodeOf(d);
    // Snapshot taken before the handlers change the node, so journalState can report each field
    // that changed.
    const QJsonObject before = nodeToJson(f->n);

    Ctx ctx;
    ctx.request = kindName(d);
    ctx.reply = replyKindFor(op);
    // The PID is read big-endian from bytes 44 and 45, only when the packet is long enough.
    // Example: bytes 0x01 0x02 give 0x0102.
    if (op == OpRdm && d.size() >= 46)
        ctx.pid = quint8(d.at(44)) << 8 | quint8(d.at(45));
    if (op == OpFirmwareMaster && d.size() >= 16) {
        // Byte 14 modulo 3 gives the block kind: 0 is counted as block 0, and 2 marks the last
        // block. A repeated block id means the last block is being sent again. Example: with 3
        // blocks received and last id 7, a block with id 7 counts as block 2 and id 8 counts as
        // block 3.
        const int kind = quint8(d.at(14)) % 3;
        const FirmwareSession& s = f->n.upload;
        const bool repeat = kind != 0 && s.blocks > 0 && quint8(d.at(15)) == s.lastBlockId;
        ctx.block = kind == 0 ? 0 : (repeat ? s.blocks - 1 : s.blocks);
        ctx.last = kind == 2;
    }

    // A request lost on its way: the fixture never sees it.
    for (Fault& fl : f->faults) {
        if (!fl.lost || !faultMatches(fl, ctx))
            continue;
        // `skip` matching requests pass untouched first. Only after that does the fault act and
        // count towards `times`. The first lost fault that acts ends handling: no state change, no
        // reply, only a drop entry in the journal.
        if (fl.skipped < fl.skip) {
            ++fl.skipped;
            continue;
        }
        fl.used++;
        QJsonObject e = datagramEntry(QStringLiteral("drop"), f, src, quint16(dg.senderPort()), dst,
                                      quint16(dg.destinationPort()), d);
        e.insert(QStringLiteral("fault"), QStringLiteral("request lost"));
        journal(e);
        return;
    }

    // Faults that change the answer itself.
    QSet<int> preApplied;
    RdmOptions rdmOpt;
    bool emptyTod = false;
    std::optional<quint8> forcedType;
    // Indices of pre faults that acted go to deliver(), which then applies their other keys
    // without counting them or skipping again. A fault that matches but does nothing for this
    // opcode still advances its skip counter, but is neither counted nor recorded.
    for (int i = 0; i < f->faults.size(); ++i) {
        Fault& fl = f->faults[i];
        if (!fl.pre || !faultMatches(fl, ctx))
            continue;
        if (fl.skipped < fl.skip) {
            ++fl.skipped;
            continue;
        }
        const QJsonObject& sp = fl.json;
        bool acts = false;
        if (sp.contains(QStringLiteral("nackPid")) && op == OpRdm) {
            // addFault stores nackPid in fl.pid, so the PID that matched is the one NACKed.
            // nackReason applies only when it is 0 to 0xFFFF; otherwise RdmOptions keeps its own
            // default.
            rdmOpt.nackPid = quint16(fl.pid);
            qint64 r = 0;
            if (numberFrom(sp.value(QStringLiteral("nackReason")), 0, 0xFFFF, &r))
                rdmOpt.nackReason = quint16(r);
            acts = true;
        }
        if (sp.value(QStringLiteral("emptyTod")).toBool() && (op == OpTodControl || op == OpTodRequest)) {
            emptyTod = true;
            acts = true;
        }
        if (op == OpFirmwareMaster) {
            qint64 t = 0;
            // failUpload wins over replyType within one fault. If several faults set a type, the
            // last one processed wins.
            if (sp.value(QStringLiteral("failUpload")).toBool()) {
                forcedType = 0xFF;
                acts = true;
            } else if (numberFrom(sp.value(QStringLiteral("replyType")), 0, 255, &t)) {
                forcedType = quint8(t);
                acts = true;
            }
        }
        if (acts) {
            fl.used++;
            preApplied.insert(i);
        }
    }

    QString note;
    std::optional<QByteArray> reply;
    // Replies go back to the sender with no delay unless the opcode chooses otherwise.
    quint32 replyTo = src;
    int delay = 0;
    switch (op) {
    case OpPoll:
        if (pollWantsReply(f->n, d, &note)) {
            reply = buildPollReply(f->n);
            replyTo = replyDestination(f->n.pollReplyTo, f->n, src);
            delay = f->n.replyDelayMs;
            // The random part is 0 to max inclusive. Example: replyDelayMs 100 and replyDelayMaxMs
            // 50 give a delay of 100 to 150 ms.
            if (f->n.replyDelayMaxMs > 0)
                delay += int(QRandomGenerator::global()->bounded(f->n.replyDelayMaxMs + 1));
        }
        break;
    case OpIpProg:
        // Only the first port changes network settings, so other ports journal a note instead of
        // answering.
        if (f->root)
            note = QStringLiteral("for the node's first port");
        else if (f->n.ipProg)
            reply = handleIpProg(f->n, d, &note);
        else
            note = QStringLiteral("ArtIpProg not supported");
        break;
    case OpAddress: {
        // BindIndex picks the port; 0 is taken as the first.
        const int bind = d.size() > 13 ? qMax(1, int(quint8(d.at(13)))) : 1;
        if (bind != f->n.bindIndex)
            note = QStringLiteral("for BindIndex %1").arg(bind);
        else
            reply = handleAddress(f->n, d, &note);
        break;
    }
    case OpTodControl:
        // An emptyTod fault makes the handler act as if no RDM devices were present.
        reply = handleTodControl(f->n, d, f->n.rdmDevices && !emptyTod, &note);
        replyTo = replyDestination(f->n.todDataReplyTo, f->n, src);
        if (reply && f->n.lineDiscoveryMs > 0) {
            // The table follows once the line has been discovered; a flush
            // meanwhile starts the discovery again.
            note += QStringLiteral("; line discovery of %1 ms %2")
                        .arg(f->n.lineDiscoveryMs)
                        .arg(f->lineDiscovery && f->lineDiscovery->isActive() ? QStringLiteral("restarted")
                                                                               : QStringLiteral("started"));
            // The table and destination are copied into the callback, and reply is cleared so
            // nothing is sent now. Reply faults that are not pre faults are matched when the timer
            // fires, not now.
            const QByteArray table = *reply;
            const quint32 to = replyTo;
            startLineDiscovery(f, [this, f, ctx, table, to, preApplied] { deliver(f, ctx, table, to, 0, preApplied); });
            reply.reset();
        }
        break;
    case OpTodRequest:
        // The handler is told whether discovery is still running.
        reply = handleTodRequest(f->n, d, f->n.rdmDevices && !emptyTod,
                                 f->lineDiscovery && f->lineDiscovery->isActive(), &note);
        replyTo = replyDestination(f->n.todDataReplyTo, f->n, src);
        break;
    case OpRdm:
        if (!f->n.rdmDevices)
            note = QStringLiteral("no RDM device");
        else
            reply = handleRdm(f->n, d, rdmOpt, &note);
        // The RDM delay is worked out even when there is no reply, but it only takes effect if a
        // reply is sent.
        delay = f->n.rdmDelayMs;
        if (f->n.rdmDelayMaxMs > 0)
            delay += int(QRandomGenerator::global()->bounded(f->n.rdmDelayMaxMs + 1));
        break;
    case OpFirmwareMaster: {
        // Firmware goes only to the first port, like ArtIpProg.
        if (f->root) {
            note = QStringLiteral("for the node's first port");
            break;
        }
        // Snapshot of firmware and version, restored only when a fault forces type 0xFF, so a
        // forced failure undoes what handleFirmware stored.
        const QByteArray keepFirmware = f->n.lastFirmware;
        const quint8 ma = f->n.versionMajor, mi = f->n.versionMinor, pa = f->n.versionPatch;
        // No reply is sent when handleFirmware gives no type.
        if (auto t = handleFirmware(f->n, d, &note)) {
            quint8 type = *t;
            if (forcedType) {
                type = *forcedType;
                note += QStringLiteral("; answered with type 0x%1 on demand").arg(type, 2, 16, QLatin1Char('0'));
                if (type == 0xFF) {
                    // A failed upload leaves the fixture as it was.
                    f->n.upload = FirmwareSession{};
                    f->n.lastFirmware = keepFirmware;
                    f->n.versionMajor = ma;
                    f->n.versionMinor = mi;
                    f->n.versionPatch = pa;
                }
            }
            reply = buildFirmwareReply(type);
            replyTo = replyDestination(f->n.firmwareReplyTo, f->n, src);
        }
        break;
    }
    // opCodeOf gives 0 for data this code does not take as Art-Net; such data is journaled with a
    // note and never answered.
    case 0:
        note = QStringLiteral("not Art-Net");
        break;
    default:
        note = QStringLiteral("not answered");
        break;
    }

    // The request entry and its state changes are written before deliver(), so in the journal the
    // "in" entry comes before its "out".
    QJsonObject e = datagramEntry(QStringLiteral("in"), f, src, quint16(dg.senderPort()), dst,
                                  quint16(dg.destinationPort()), d);
    if (!note.isEmpty())
        e.insert(QStringLiteral("note"), note);
    if (reply && delay > 0)
        e.insert(QStringLiteral("delayMs"), delay);
    journal(e);
    journalState(f, before);

    if (reply)
        deliver(f, ctx, *reply, replyTo, delay, preApplied);

    // Only the first port carries on: it copies any changed network settings to its ports and
    // moves its socket if ArtIpProg or ArtAddress changed the address. A failed rebind becomes an
    // error entry rather than stopping.
    if (f->root)
        return;
    syncPorts(f);
    if (f->n.ip != f->boundIp) {
        QString why;
        if (!rebind(f, &why))
            journal({{QStringLiteral("dir"), QStringLiteral("error")},
                     {QStringLiteral("fixture"), f->id},
                     {QStringLiteral("note"), why}});
    }
}

// Applies reply faults that match the context, in list order, to one reply and then sends it,
// delayed or not. Pre faults in preApplied are handled here too, without counting again, so they
// can also carry reply keys. Other pre faults and lost faults are ignored here.
void Simulator::deliver(Fixture* f, const Ctx& ctx, QByteArray bytes, quint32 dst, int delayMs, const QSet<int>& preApplied)
{
    QStringList applied;
    std::optional<quint32> from;
    int copies = 1;
    std::optional<QByteArray> second;
    bool drop = false;
    for (int i = 0; i < f->faults.size(); ++i) {
        Fault& fl = f->faults[i];
        const bool already = preApplied.contains(i);
        if (!already && (fl.pre || fl.lost || !faultMatches(fl, ctx)))
            continue;
        if (!already && fl.skipped < fl.skip) {
            ++fl.skipped;
            continue;
        }
        if (!already)
            fl.used++;
        const QJsonObject& sp = fl.json;
        qint64 x = 0;
        // dropFirst only marks a drop, since addFault turned its count into `times`. Example:
        // dropFirst 2 drops two replies and lets the third through.
        if (sp.value(QStringLiteral("drop")).toBool() || sp.contains(QStringLiteral("dropFirst"))) {
            drop = true;
            applied << QStringLiteral("drop");
        }
        // Truncation applies only when it makes the reply shorter.
        if (numberFrom(sp.value(QStringLiteral("truncate")), 0, 65535, &x) && x < bytes.size()) {
            bytes.truncate(int(x));
            applied << QStringLiteral("truncate %1").arg(x);
        }
        const QJsonObject corrupt = sp.value(QStringLiteral("corrupt")).toObject();
        if (!corrupt.isEmpty()) {
            qint64 off = 0, v = 0;
            if (numberFrom(corrupt.value(QStringLiteral("offset")), 0, 65535, &off) && off < bytes.size()) {
                // "value" replaces the byte; otherwise "xor" is applied, and without it the
                // default 0xFF flips every bit. An offset past the end changes nothing.
                if (numberFrom(corrupt.value(QStringLiteral("value")), 0, 255, &v))
                    bytes[int(off)] = char(v);
                else {
                    qint64 m = 0xFF;
                    numberFrom(corrupt.value(QStringLiteral("xor")), 0, 255, &m);
                    bytes[int(off)] = char(quint8(bytes.at(int(off))) ^ quint8(m));
                }
                applied << QStringLiteral("corrupt byte %1").arg(off);
            }
        }
        if (sp.value(QStringLiteral("corruptChecksum")).toBool() && bytes.size() >= 2) {
            // Flips the lowest bit of the final byte.
            bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x01);
            applied << QStringLiteral("corrupt checksum");
        }
        // Delays from several faults add up, on top of the delay from handle().
        if (numberFrom(sp.value(QStringLiteral("delayMs")), 0, 600000, &x)) {
            delayMs += int(x);
            applied << QStringLiteral("delay %1 ms").arg(x);
        }
        if (sp.contains(QStringLiteral("fromIp"))) {
            // addFault already checked that fromIp parses.
            from = parseIp(sp.value(QStringLiteral("fromIp")).toString());
            applied << QStringLiteral("from %1").arg(sp.value(QStringLiteral("fromIp")).toString());
        }
        if (sp.value(QStringLiteral("duplicate")).toBool()) {
            copies = 2;
            applied << QStringLiteral("duplicate");
        }
        if (sp.contains(QStringLiteral("twice"))) {
            // A second answer that differs: one byte changed (the RDM checksum kept valid).
            const QJsonObject t = sp.value(QStringLiteral("twice")).toObject();
            // When no offset is given, the byte to change depends on the reply kind and size.
            // Example: an RDM reply of 60 bytes uses 47, and 45 bytes uses 39. xor defaults to
            // 0x01. The second copy starts from the bytes as changed by earlier faults in the
            // list.
            int off = ctx.reply == QLatin1String("ArtRdm") ? (bytes.size() > 49 ? 47 : 39)
                      : ctx.reply == QLatin1String("ArtPollReply") ? 44
                      : ctx.reply == QLatin1String("ArtTodData") ? bytes.size() - 1
                      : ctx.reply == QLatin1String("ArtFirmwareReply") ? 14
                                                                        : bytes.size() - 1;
            qint64 o = 0, m = 0x01;
            if (numberFrom(t.value(QStringLiteral("offset")), 0, 65535, &o))
                off = int(o);
            numberFrom(t.value(QStringLiteral("xor")), 0, 255, &m);
            QByteArray b = bytes;
            if (off >= 0 && off < b.size()) {
                b[off] = char(quint8(b.at(off)) ^ quint8(m));
                // The checksum is recomputed only when the changed byte is not one of the last
                // two.
                if (ctx.reply == QLatin1String("ArtRdm") && off < b.size() - 2)
                    fixRdmChecksum(b);
            }
            second = b;
            applied << QStringLiteral("second answer differs at byte %1").arg(off);
        }
    }
    const QString note = applied.join(QStringLiteral(", "));
    // A drop overrides every other change: nothing is sent, and the journal gets the bytes as
    // altered with the whole fault note.
    if (drop) {
        QJsonObject e = datagramEntry(QStringLiteral("drop"), f, f->n.ip, kPort, dst, kPort, bytes);
        e.insert(QStringLiteral("fault"), note);
        journal(e);
        return;
    }
    // Order sent: the reply, its duplicate if any, then the differing second answer. All of them
    // share one delay.
    QList<QByteArray> out;
    for (int i = 0; i < copies; ++i)
        out << bytes;
    if (second)
        out << *second;
    for (const QByteArray& b : std::as_const(out)) {
        if (delayMs <= 0)
            sendNow(f, b, dst, from, note);
        else
            QTimer::singleShot(delayMs, f, [this, f, b, dst, from, note] { sendNow(f, b, dst, from, note); });
    }
}

// With a fromIp, the datagram leaves from that address; socketFor may add and bind it now.
// Otherwise it leaves from the first port's socket and bound address. Failures are recorded in the
// journal entry, never returned.
void Simulator::sendNow(Fixture* f, const QByteArray& bytes, quint32 dst, std::optional<quint32> from, const QString& faultNote)
{
    QString why;
    QUdpSocket* s = from ? socketFor(*from, &why) : rootOf(f)->socket;
    const quint32 srcIp = from ? *from : rootOf(f)->boundIp;
    QJsonObject e = datagramEntry(QStringLiteral("out"), f, srcIp, kPort, dst, kPort, bytes);
    if (!faultNote.isEmpty())
        e.insert(QStringLiteral("fault"), faultNote);
    // Stamped before the datagram leaves, so that nothing the receiver does in
    // answer can carry an earlier time.
    e.insert(QStringLiteral("t"), QDateTime::currentMSecsSinceEpoch());
    if (!s) {
        e.insert(QStringLiteral("error"), why);
    } else if (s->writeDatagram(bytes, QHostAddress(dst), kPort) != bytes.size()) {
        e.insert(QStringLiteral("error"), s->errorString());
    }
    journal(e);
}

// ---- faults ------------------------------------------------------------------

bool Simulator::addFault(Fixture* f, const QJsonObject& json, QString* error)
{
    // Any key outside this list is rejected, so a misspelt key is reported rather than silently
    // having no effect.
    static const QStringList known = {
        QStringLiteral("reply"), QStringLiteral("request"), QStringLiteral("pid"), QStringLiteral("block"),
        QStringLiteral("times"), QStringLiteral("drop"), QStringLiteral("dropFirst"), QStringLiteral("delayMs"),
        QStringLiteral("duplicate"), QStringLiteral("twice"), QStringLiteral("truncate"), QStringLiteral("corrupt"),
        QStringLiteral("corruptChecksum"), QStringLiteral("nackPid"), QStringLiteral("nackReason"),
        QStringLiteral("fromIp"), QStringLiteral("emptyTod"), QStringLiteral("replyType"),
        QStringLiteral("failUpload"), QStringLiteral("unsolicitedMs"), QStringLiteral("to"), QStringLiteral("skip"),
        QStringLiteral("dropRequest"), QStringLiteral("comment")};
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!known.contains(it.key())) {
            *error = QStringLiteral("fault: unknown key \"%1\"").arg(it.key());
            return false;
        }
    Fault fl;
    fl.json = json;
    fl.reply = json.value(QStringLiteral("reply")).toString();
    fl.request = json.value(QStringLiteral("request")).toString();
    qint64 x = 0;
    if (json.contains(QStringLiteral("pid"))) {
        if (!numberFrom(json.value(QStringLiteral("pid")), 0, 0xFFFF, &x)) {
            *error = QStringLiteral("fault: pid must be 0 to 0xFFFF");
            return false;
        }
        fl.pid = int(x);
    }
    // nackPid overwrites any pid and fixes the reply filter to ArtRdm, so the fault matches only
    // RDM replies for that PID.
    if (json.contains(QStringLiteral("nackPid"))) {
        if (!numberFrom(json.value(QStringLiteral("nackPid")), 0, 0xFFFF, &x)) {
            *error = QStringLiteral("fault: nackPid must be 0 to 0xFFFF");
            return false;
        }
        fl.pid = int(x);
        fl.reply = QStringLiteral("ArtRdm");
    }
    if (json.contains(QStringLiteral("block"))) {
        // "last" is stored as -2 and numbers as 0 to 2^24; -1 is left for "any block".
        if (json.value(QStringLiteral("block")).toString() == QLatin1String("last"))
            fl.block = -2;
        else if (numberFrom(json.value(QStringLiteral("block")), 0, 1 << 24, &x))
            fl.block = int(x);
        else {
            *error = QStringLiteral("fault: block must be a block number or \"last\"");
            return false;
        }
    }
    // failUpload with no block defaults to the last block.
    if (json.value(QStringLiteral("failUpload")).toBool() && fl.block == -1)
        fl.block = -2;
    if (json.contains(QStringLiteral("times")) && !numberFrom(json.value(QStringLiteral("times")), 0, 1 << 30, &x)) {
        *error = QStringLiteral("fault: times must be a count");
        return false;
    }
    if (json.contains(QStringLiteral("times")))
        fl.times = int(x);
    if (json.contains(QStringLiteral("skip"))) {
        if (!numberFrom(json.value(QStringLiteral("skip")), 0, 1 << 30, &x)) {
            *error = QStringLiteral("fault: skip must be a count");
            return false;
        }
        fl.skip = int(x);
    }
    // dropFirst is stored as the `times` limit and overrides an explicit times, which is parsed
    // earlier.
    if (json.contains(QStringLiteral("dropFirst"))) {
        if (!numberFrom(json.value(QStringLiteral("dropFirst")), 0, 1 << 30, &x)) {
            *error = QStringLiteral("fault: dropFirst must be a count");
            return false;
        }
        fl.times = int(x);
    }
    if (json.contains(QStringLiteral("fromIp")) && !parseIp(json.value(QStringLiteral("fromIp")).toString())) {
        *error = QStringLiteral("fault: fromIp must be a dotted IPv4 address");
        return false;
    }
    // emptyTod, replyType and failUpload each get a default reply filter, so they only match the
    // replies they change.
    if (json.value(QStringLiteral("emptyTod")).toBool() && fl.reply.isEmpty())
        fl.reply = QStringLiteral("ArtTodData");
    if ((json.contains(QStringLiteral("replyType")) || json.value(QStringLiteral("failUpload")).toBool()) && fl.reply.isEmpty())
        fl.reply = QStringLiteral("ArtFirmwareReply");
    // dropRequest makes the fault a lost-request fault, and it then is never a pre fault. Pre
    // faults are the keys that change how the answer is built.
    fl.lost = json.value(QStringLiteral("dropRequest")).toBool();
    fl.pre = !fl.lost && (json.contains(QStringLiteral("nackPid")) || json.value(QStringLiteral("emptyTod")).toBool()
             || json.contains(QStringLiteral("replyType")) || json.value(QStringLiteral("failUpload")).toBool());

    // The timer sends the fixture's current poll reply every interval, by default to its directed
    // broadcast. It is a child of the fixture, so it stops when the fixture is deleted.
    if (json.contains(QStringLiteral("unsolicitedMs"))) {
        if (!numberFrom(json.value(QStringLiteral("unsolicitedMs")), 1, 600000, &x)) {
            *error = QStringLiteral("fault: unsolicitedMs must be 1 or more");
            return false;
        }
        quint32 to = directedBroadcast(f->n);
        if (json.contains(QStringLiteral("to"))) {
            const auto t = parseIp(json.value(QStringLiteral("to")).toString());
            if (!t) {
                *error = QStringLiteral("fault: to must be a dotted IPv4 address");
                return false;
            }
            to = *t;
        }
        auto* timer = new QTimer(f);
        timer->setInterval(int(x));
        connect(timer, &QTimer::timeout, f, [this, f, to] {
            sendNow(f, buildPollReply(f->n), to, std::nullopt, QStringLiteral("unsolicited"));
        });
        timer->start();
        f->unsolicited << timer;
        f->faults << fl; // kept so that state shows it
        return true;
    }
    f->faults << fl;
    return true;
}

// Removes the skip and use counters with the faults and deletes the unsolicited timers, which
// stops their sends.
void Simulator::clearFaults(Fixture* f)
{
    f->faults.clear();
    qDeleteAll(f->unsolicited);
    f->unsolicited.clear();
}

// ---- journal -----------------------------------------------------------------

void Simulator::journal(QJsonObject entry)
{
    // With no journal open, entries are discarded.
    if (!m_journal.isOpen())
        return;
    // An existing timestamp is kept; sendNow stamps its entries before sending.
    if (!entry.contains(QStringLiteral("t")))
        entry.insert(QStringLiteral("t"), QDateTime::currentMSecsSinceEpoch());
    // One JSON object per line, flushed each time, so the journal command and outside readers see
    // every entry at once.
    m_journal.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    m_journal.flush();
}

// Writes one state entry for each field whose value differs from the snapshot. A key present only
// in `before` is not reported.
void Simulator::journalState(Fixture* f, const QJsonObject& before)
{
    const QJsonObject after = nodeToJson(f->n);
    for (auto it = after.begin(); it != after.end(); ++it) {
        const QJsonValue old = before.value(it.key());
        if (old == it.value())
            continue;
        journal({{QStringLiteral("dir"), QStringLiteral("state")},
                 {QStringLiteral("fixture"), f->id},
                 {QStringLiteral("ip"), ipText(f->n.ip)},
                 {QStringLiteral("field"), it.key()},
                 {QStringLiteral("old"), old},
                 {QStringLiteral("new"), it.value()}});
    }
}

// A null fixture is written as JSON null and adds no "ip" field. RDM packets get their decoded
// fields when decodeRdm returns any. Firmware packets get their type byte and, for requests of 20
// bytes or more, their block id.
QJsonObject Simulator::datagramEntry(const QString& dir, Fixture* f, quint32 src, quint16 srcPort, quint32 dst,
                                     quint16 dstPort, const QByteArray& bytes)
{
    QJsonObject e{{QStringLiteral("dir"), dir},
                  {QStringLiteral("fixture"), f ? QJsonValue(f->id) : QJsonValue()},
                  {QStringLiteral("src"), endpoint(src, srcPort)},
                  {QStringLiteral("dst"), endpoint(dst, dstPort)},
                  {QStringLiteral("kind"), kindName(bytes)},
                  {QStringLiteral("size"), bytes.size()},
                  {QStringLiteral("hex"), hex(bytes)}};
    if (f)
        e.insert(QStringLiteral("ip"), ipText(f->n.ip));
    if (opCodeOf(bytes) == OpRdm) {
        const QJsonObject r = decodeRdm(bytes);
        if (!r.isEmpty())
            e.insert(QStringLiteral("rdm"), r);
    }
    if (opCodeOf(bytes) == OpFirmwareMaster && bytes.size() >= 20) {
        e.insert(QStringLiteral("firmware"),
                 QJsonObject{{QStringLiteral("type"), quint8(bytes.at(14))},
                             {QStringLiteral("blockId"), quint8(bytes.at(15))}});
    }
    if (opCodeOf(bytes) == OpFirmwareReply && bytes.size() >= 15)
        e.insert(QStringLiteral("firmware"), QJsonObject{{QStringLiteral("type"), quint8(bytes.at(14))}});
    return e;
}

// ---- control channel -----------------------------------------------------------

void Simulator::onControlConnection()
{
    // Takes every pending connection. Each socket deletes itself once disconnected.
    while (QLocalSocket* c = m_control->nextPendingConnection()) {
        connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
        connect(c, &QLocalSocket::readyRead, this, [this, c] {
            // Requests are newline-terminated JSON objects, and a partial line waits for more
            // data. Each line gets exactly one reply line, in order, and a line that fails to
            // parse gets an ok:false reply.
            while (c->canReadLine()) {
                const QByteArray line = c->readLine();
                QJsonParseError err{};
                const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
                QJsonObject reply;
                if (err.error != QJsonParseError::NoError || !doc.isObject())
                    reply = {{QStringLiteral("ok"), false},
                             {QStringLiteral("error"), QStringLiteral("not a JSON object: %1").arg(err.errorString())}};
                else
                    reply = handleControl(doc.object());
                c->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
                c->flush();
            }
        });
    }
}

QJsonObject Simulator::handleControl(const QJsonObject& req)
{
    const QString cmd = req.value(QStringLiteral("cmd")).toString();
    auto ok = [](QJsonObject o = {}) {
        o.insert(QStringLiteral("ok"), true);
        return o;
    };
    auto fail = [](const QString& why) {
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
    };
    drainAll(); // what arrived before the request is handled first
    if (cmd == QLatin1String("ping") || cmd == QLatin1String("sync"))
        return ok();
    // A "path" overrides an inline "rig". The loaded rig replaces the current one completely.
    if (cmd == QLatin1String("load")) {
        QJsonObject rig = req.value(QStringLiteral("rig")).toObject();
        if (req.contains(QStringLiteral("path"))) {
            QFile file(req.value(QStringLiteral("path")).toString());
            if (!file.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("cannot open %1").arg(file.fileName()));
            QJsonParseError err{};
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
            if (!doc.isObject())
                return fail(QStringLiteral("%1: %2").arg(file.fileName(), err.errorString()));
            rig = doc.object();
        }
        QString why;
        if (!load(rig, &why))
            return fail(why);
        return ok({{QStringLiteral("fixtures"), m_fixtures.size()}});
    }
    // Faults are listed as the JSON they were given in.
    if (cmd == QLatin1String("state")) {
        QJsonArray arr;
        for (Fixture* f : std::as_const(m_fixtures)) {
            QJsonObject o = nodeToJson(f->n);
            o.insert(QStringLiteral("id"), f->id);
            QJsonArray faults;
            for (const Fault& fl : std::as_const(f->faults))
                faults.append(fl.json);
            o.insert(QStringLiteral("faults"), faults);
            arr.append(o);
        }
        return ok({{QStringLiteral("fixtures"), arr}});
    }
    if (cmd == QLatin1String("fixture")) {
        const QList<Fixture*> fs = select(req.value(QStringLiteral("ip")).toString());
        // "fixture" and "firmware" need exactly one match, so "*" works only with a one-fixture
        // rig.
        if (fs.size() != 1)
            return fail(QStringLiteral("no fixture at %1").arg(req.value(QStringLiteral("ip")).toString()));
        QJsonObject o = nodeToJson(fs.first()->n);
        o.insert(QStringLiteral("id"), fs.first()->id);
        return ok({{QStringLiteral("fixture"), o}});
    }
    if (cmd == QLatin1String("setState")) {
        const QList<Fixture*> fs = select(req.value(QStringLiteral("ip")).toString());
        if (fs.isEmpty())
            return fail(QStringLiteral("no fixture at %1").arg(req.value(QStringLiteral("ip")).toString()));
        const QJsonObject fields = req.value(QStringLiteral("state")).toObject();
        static const QStringList network = {QStringLiteral("ip"), QStringLiteral("mask"), QStringLiteral("gateway"),
                                            QStringLiteral("defaultIp"), QStringLiteral("defaultMask"),
                                            QStringLiteral("defaultGateway")};
        // Both checks run for every selected fixture before any state changes. Network fields
        // belong to the first port and are copied to its ports.
        if (fields.contains(QStringLiteral("bindIndex")))
            return fail(QStringLiteral("bindIndex: given only when the rig is loaded"));
        for (Fixture* f : fs)
            for (const QString& k : network)
                if (f->root && fields.contains(k))
                    return fail(QStringLiteral("%1: set on the node's first port, %2").arg(k, f->root->id));
        for (Fixture* f : fs) {
            const QJsonObject before = nodeToJson(f->n);
            // Changes are applied to a copy, so a fixture whose fields fail to apply stays
            // unchanged. Fixtures handled earlier in this request keep their new state.
            NodeState n = f->n;
            QString why;
            if (!applyJsonToNode(n, fields, &why))
                return fail(why);
            f->n = n;
            journalState(f, before);
            if (f->root)
                continue;
            syncPorts(f);
            // A changed address moves the socket right away.
            if (f->n.ip != f->boundIp && !rebind(f, &why))
                return fail(why);
        }
        return ok();
    }
    if (cmd == QLatin1String("setFault")) {
        const QList<Fixture*> fs = select(req.value(QStringLiteral("ip")).toString());
        if (fs.isEmpty())
            return fail(QStringLiteral("no fixture at %1").arg(req.value(QStringLiteral("ip")).toString()));
        // A failure partway leaves the fault on the fixtures already handled.
        for (Fixture* f : fs) {
            QString why;
            if (!addFault(f, req.value(QStringLiteral("fault")).toObject(), &why))
                return fail(why);
        }
        journal({{QStringLiteral("dir"), QStringLiteral("control")},
                 {QStringLiteral("cmd"), QStringLiteral("setFault")},
                 {QStringLiteral("ip"), req.value(QStringLiteral("ip"))},
                 {QStringLiteral("fault"), req.value(QStringLiteral("fault"))}});
        return ok();
    }
    if (cmd == QLatin1String("clearFaults")) {
        // With no "ip", faults are cleared on every fixture.
        const QString ip = req.value(QStringLiteral("ip")).toString(QStringLiteral("*"));
        for (Fixture* f : select(ip))
            clearFaults(f);
        journal({{QStringLiteral("dir"), QStringLiteral("control")}, {QStringLiteral("cmd"), QStringLiteral("clearFaults")}});
        return ok();
    }
    if (cmd == QLatin1String("clearJournal")) {
        // Truncates the file in place; the file stays open for further writes.
        if (m_journal.isOpen())
            m_journal.resize(0);
        return ok();
    }
    if (cmd == QLatin1String("journal")) {
        QJsonArray arr;
        // Reads the file back from disk. Lines that are not JSON objects come back as empty
        // objects, and without a journal file the list is empty.
        QFile f(m_opt.journalPath);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    arr.append(QJsonDocument::fromJson(line).object());
        return ok({{QStringLiteral("entries"), arr}});
    }
    if (cmd == QLatin1String("firmware")) {
        const QList<Fixture*> fs = select(req.value(QStringLiteral("ip")).toString());
        if (fs.size() != 1)
            return fail(QStringLiteral("no fixture at %1").arg(req.value(QStringLiteral("ip")).toString()));
        return ok({{QStringLiteral("base64"), QString::fromLatin1(fs.first()->n.lastFirmware.toBase64())},
                   {QStringLiteral("size"), fs.first()->n.lastFirmware.size()}});
    }
    if (cmd == QLatin1String("send"))
        return sendRequest(req);
    if (cmd == QLatin1String("quit")) {
        // Quitting is queued so that the ok reply is written and flushed before the event loop
        // ends.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return ok();
    }
    return fail(QStringLiteral("unknown command \"%1\"").arg(cmd));
}

QJsonObject Simulator::sendRequest(const QJsonObject& req)
{
    auto fail = [](const QString& why) {
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
    };
    const QString kind = req.value(QStringLiteral("kind")).toString();
    // With no "ip", every fixture, ports included, sends. The default destination is each
    // fixture's directed broadcast.
    const QList<Fixture*> fs = select(req.value(QStringLiteral("ip")).toString(QStringLiteral("*")));
    if (fs.isEmpty())
        return fail(QStringLiteral("no fixture at %1").arg(req.value(QStringLiteral("ip")).toString()));
    std::optional<quint32> to;
    if (req.contains(QStringLiteral("to"))) {
        to = parseIp(req.value(QStringLiteral("to")).toString());
        if (!to)
            return fail(QStringLiteral("to must be a dotted IPv4 address"));
    }
    // Defaults: one datagram, no interval, Port-Address 0, and 512 slots.
    qint64 count = 1, interval = 0, pa = 0, dmxSlots = 512;
    if (req.contains(QStringLiteral("count")) && !numberFrom(req.value(QStringLiteral("count")), 1, 1000000, &count))
        return fail(QStringLiteral("count must be 1 to 1000000"));
    if (req.contains(QStringLiteral("intervalMs")) && !numberFrom(req.value(QStringLiteral("intervalMs")), 0, 600000, &interval))
        return fail(QStringLiteral("intervalMs must be 0 or more"));
    if (req.contains(QStringLiteral("portAddress")) && !numberFrom(req.value(QStringLiteral("portAddress")), 0, 32767, &pa))
        return fail(QStringLiteral("portAddress must be 0 to 32767"));
    if (req.contains(QStringLiteral("slots")) && !numberFrom(req.value(QStringLiteral("slots")), 2, 512, &dmxSlots))
        return fail(QStringLiteral("slots must be 2 to 512"));
    QByteArray raw;
    if (kind == QLatin1String("raw")) {
        raw = QByteArray::fromHex(req.value(QStringLiteral("hex")).toString().toLatin1());
        if (raw.isEmpty())
            return fail(QStringLiteral("raw needs \"hex\""));
    } else if (kind != QLatin1String("ArtPollReply") && kind != QLatin1String("ArtDmx")) {
        return fail(QStringLiteral("kind must be \"ArtPollReply\", \"ArtDmx\" or \"raw\""));
    }
    for (Fixture* f : fs) {
        const quint32 dst = to ? *to : directedBroadcast(f->n);
        // The guard stops queued sends once the fixture is deleted, for example by a new load.
        const QPointer<Fixture> pf(f);
        auto fire = [this, pf, kind, raw, dst, pa, dmxSlots](qint64 i) {
            if (!pf)
                return;
            QByteArray b;
            if (kind == QLatin1String("ArtPollReply"))
                b = buildPollReply(pf->n);
            else if (kind == QLatin1String("ArtDmx"))
                b = buildDmx(quint16(pa), quint8(i % 255 + 1), QByteArray(int(dmxSlots), char(i & 0xFF)));
            else
                b = raw;
            sendNow(pf, b, dst, std::nullopt, QStringLiteral("sent on request"));
        };
        // With no interval, all datagrams go out before the control reply is written.
        if (interval == 0) {
            for (qint64 i = 0; i < count; ++i)
                fire(i);
            continue;
        }
        // One timer per request, however long: a flood may last a minute.
        auto* timer = new QTimer(f);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(int(interval));
        // The counter is shared by the timer's copy and the first shot's copy of `next`, so each
        // index is sent once.
        auto sent = std::make_shared<qint64>(0);
        auto next = [fire, timer, sent, count] {
            if (*sent >= count)
                return;
            fire((*sent)++);
            if (*sent >= count) {
                timer->stop();
                timer->deleteLater();
            }
        };
        connect(timer, &QTimer::timeout, f, next);
        // The first datagram goes out on the next event-loop turn, and the timer sends the rest.
        // Example: count 3 and interval 100 send at about 0, 100 and 200 ms, then the timer
        // deletes itself.
        QTimer::singleShot(0, timer, next);
        if (count > 1)
            timer->start();
    }
    // The reply comes before timed sends finish; their results appear only in the journal.
    return QJsonObject{{QStringLiteral("ok"), true}};
}

} // namespace fsim
