#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalSocket;

// Test-side handle on the fixture simulator that tools/rig starts next to a
// network test. It reads the rig's environment (CORVANE_RIG_CONTROL,
// CORVANE_RIG_JOURNAL, CORVANE_RIG_PC_IP, CORVANE_RIG_PC_IFACE) and talks to
// the simulator over its control socket: one JSON request per line, one JSON
// reply per line. All calls block for at most a few seconds and need no event
// loop. The rig and fault JSON schemas are in tools/fixture-sim/README.md.
class RigClient
{
public:
    RigClient();
    ~RigClient();
    RigClient(const RigClient&) = delete;
    RigClient& operator=(const RigClient&) = delete;

    // True when the rig's environment is present and the simulator answers.
    bool isAvailable();
    // Why the last call failed (empty after a success).
    QString lastError() const { return m_error; }

    QString controlPath() const { return m_control; }
    QString journalPath() const { return m_journal; }
    QString pcIp() const { return m_pcIp; }
    QString pcIface() const { return m_pcIface; }

    // Replaces the simulated fixtures (their addresses follow).
    bool load(const QString& rigJsonPath);
    bool loadJson(const QJsonObject& rig);

    // {"fixtures":[...]} with every fixture's current state.
    QJsonObject state();
    // The state of the fixture that now has this address; empty when none.
    QJsonObject fixture(const QString& ip);
    // Polls the fixture's state until pred holds or timeoutMs passes; returns the state seen last.
    QJsonObject waitFixture(const QString& ip, const std::function<bool(const QJsonObject&)>& pred,
                            int timeoutMs = 3000, bool* ok = nullptr);
    // Partial state change of one fixture ("*" for all), as if set on the device.
    bool setState(const QString& ip, const QJsonObject& fields);

    // Adds a fault to the fixture with this address ("*" for all fixtures).
    bool setFault(const QString& ip, const QJsonObject& fault);
    bool clearFaults();

    // Every journal entry written since the start or the last clearJournal().
    QList<QJsonObject> journal();
    void clearJournal();
    // Polls the journal until pred holds for its entries or timeoutMs passes;
    // returns the entries seen last.
    QList<QJsonObject> waitJournal(const std::function<bool(const QList<QJsonObject>&)>& pred,
                                   int timeoutMs = 3000, bool* ok = nullptr);

    // An ArtIpProg query (it changes nothing) from this side to each of these
    // fixtures, as a marker in its journal: a fixture takes its datagrams in
    // order, so what its journal shows before the marker was sent to it
    // before. False when a datagram could not be written.
    bool sendMarkers(const QStringList& ips);
    // sendMarkers, then waits until the journal shows ArtIpProg arrivals at
    // these fixtures and no others, more than `earlier` at each (the markers
    // sent since the journal was last cleared). `entries` gets the journal
    // seen last.
    bool sendMarkersAndWait(const QStringList& ips, int earlier = 0, QList<QJsonObject>* entries = nullptr);

    // Bytes of the last complete firmware upload the fixture received.
    QByteArray firmware(const QString& ip);

    // Makes the simulator send packets of its own (see the README: unsolicited
    // ArtPollReply, ArtDmx floods, raw bytes). The "cmd" key is filled in.
    bool send(const QJsonObject& request);

    // One raw request/reply exchange; the reply has "ok" and, on failure, "error".
    QJsonObject request(const QJsonObject& req);

private:
    bool ensureConnected();

    QString m_control;
    QString m_journal;
    QString m_pcIp;
    QString m_pcIface;
    QString m_error;
    QLocalSocket* m_socket = nullptr;
};

// The entries of a journal in one direction ("in", "out", "drop", ...) of one kind.
inline QList<QJsonObject> journalEntries(const QList<QJsonObject>& journal, const QString& dir, const QString& kind)
{
    QList<QJsonObject> out;
    for (const QJsonObject& e : journal) {
        if (e.value(QLatin1String("dir")).toString() == dir && e.value(QLatin1String("kind")).toString() == kind)
            out << e;
    }
    return out;
}
