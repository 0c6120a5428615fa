#pragma once

#include "node.h"

#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QNetworkDatagram;
class QTimer;
class QUdpSocket;

namespace fsim {

struct SimOptions {
    QString iface;        // where fixture addresses are added; empty: addresses must exist
    QString controlPath;  // unix socket of the control channel
    QString journalPath;  // JSON lines
    bool listener = true; // broadcast listener on 0.0.0.0:6454
    QString ownAddr;      // CIDR of the rig side itself, added to iface at start
    QStringList up;       // further interfaces to switch on
};

// One fault switch as the control channel hands it over (see README).
struct Fault {
    QJsonObject json;
    QString reply;    // reply kind filter, empty = any
    QString request;  // request kind filter, empty = any
    int pid = -1;     // RDM PID filter
    int block = -1;   // firmware block filter; -2 = the last block
    int times = -1;   // how often it may act; -1 = always
    int used = 0;
    int skip = 0;     // matching answers let through untouched before it acts
    int skipped = 0;
    bool pre = false; // acts while the answer is made (NACK, empty TOD, reply type)
    bool lost = false; // the request never reaches the fixture
};

class Fixture : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QString id;               // its address when loaded ("a.b.c.d#k" for port k > 1 of a node): stable across address changes
    NodeState n;
    Fixture* root = nullptr;  // the node's first port, which owns the socket; null for that port itself
    QUdpSocket* socket = nullptr;
    quint32 boundIp = 0;
    QList<Fault> faults;
    QList<QTimer*> unsolicited;
    QTimer* lineDiscovery = nullptr;          // running while the DMX line is discovered
    std::function<void()> lineDiscoveryEnd;   // sends the table when it ends
};

class Simulator : public QObject
{
    Q_OBJECT
public:
    explicit Simulator(const SimOptions& opt, QObject* parent = nullptr);
    ~Simulator() override;

    bool start(QString* error);
    // Runs the interface set-up of start() if no load has done it yet.
    bool finishSetup(QString* error);
    bool load(const QJsonObject& rig, QString* error);
    // Removes the addresses this process added.
    void shutdown();

    QJsonObject handleControl(const QJsonObject& req);

private:
    struct Ctx {
        QString reply;
        QString request;
        int pid = -1;
        int block = -1;
        bool last = false;
    };

    void readSocket(QUdpSocket* s, Fixture* owner);
    // The node's ports (its first port first) and that first port.
    QList<Fixture*> portsOf(Fixture* f) const;
    Fixture* rootOf(Fixture* f) const { return f->root ? f->root : f; }
    // Network settings belong to the node: its other ports follow its first.
    void syncPorts(Fixture* root);
    void startLineDiscovery(Fixture* f, const std::function<void()>& end);
    void drainAll();
    void handle(Fixture* f, const QNetworkDatagram& dg);
    void deliver(Fixture* f, const Ctx& ctx, QByteArray bytes, quint32 dst, int delayMs, const QSet<int>& preApplied);
    void sendNow(Fixture* f, const QByteArray& bytes, quint32 dst, std::optional<quint32> from, const QString& faultNote);
    bool faultMatches(const Fault& fl, const Ctx& ctx) const;
    bool rebind(Fixture* f, QString* error);
    QUdpSocket* socketFor(quint32 ip, QString* error);
    bool addAddresses(const QList<quint32>& ips, QString* error);
    void removeAddresses(const QList<quint32>& ips);
    bool runIp(const QStringList& batch, QString* error);
    Fixture* byIp(quint32 ip) const;
    QList<Fixture*> select(const QString& ip) const;
    QJsonObject sendRequest(const QJsonObject& req);
    bool addFault(Fixture* f, const QJsonObject& json, QString* error);
    void clearFaults(Fixture* f);

    void journal(QJsonObject entry);
    void journalState(Fixture* f, const QJsonObject& before);
    QJsonObject datagramEntry(const QString& dir, Fixture* f, quint32 src, quint16 srcPort, quint32 dst,
                              quint16 dstPort, const QByteArray& bytes);

    void onControlConnection();

    SimOptions m_opt;
    QList<Fixture*> m_fixtures;
    QUdpSocket* m_listener = nullptr;
    QHash<quint32, QUdpSocket*> m_extra; // sockets for answers from other addresses
    QSet<quint32> m_added;               // addresses this process put on the interface
    QLocalServer* m_control = nullptr;
    QFile m_journal;
    QStringList m_setup; // interface commands that go with the first ip call
};

} // namespace fsim
