/*
 * Talks to the fixture simulator over a local socket, one compact JSON line out and one line back
 * per call; every command method builds its request and passes it through request, which connects
 * lazily through ensureConnected and keeps m_error. The journal is a file the simulator writes:
 * journal first sends sync so the file is current, then parses it line by line. waitFixture and
 * waitJournal poll with 10 ms sleeps that block the thread without running its event loop.
 * sendMarkers sends its datagrams over UDP straight from the test process, not through the control
 * socket.
 */
#include "rig-client.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QMap>
#include <QThread>
#include <QUdpSocket>

namespace {
// Per step: connecting and writing each get this much, waiting for the reply twice this.
constexpr int kTimeoutMs = 5000;
}

RigClient::RigClient()
    : m_control(qEnvironmentVariable("CORVANE_RIG_CONTROL"))
    , m_journal(qEnvironmentVariable("CORVANE_RIG_JOURNAL"))
    , m_pcIp(qEnvironmentVariable("CORVANE_RIG_PC_IP"))
    , m_pcIface(qEnvironmentVariable("CORVANE_RIG_PC_IFACE"))
{
}

RigClient::~RigClient()
{
    delete m_socket;
}

bool RigClient::ensureConnected()
{
    // Without the rig's environment nothing is attempted and every request fails with this error.
    if (m_control.isEmpty()) {
        m_error = QStringLiteral("CORVANE_RIG_CONTROL is not set: run this under tools/rig");
        return false;
    }
    // A connected socket is reused; a dropped one is replaced by a new connection.
    if (m_socket && m_socket->state() == QLocalSocket::ConnectedState)
        return true;
    delete m_socket;
    m_socket = new QLocalSocket;
    m_socket->connectToServer(m_control);
    if (!m_socket->waitForConnected(kTimeoutMs)) {
        m_error = QStringLiteral("cannot reach the fixture simulator at %1: %2")
                      .arg(m_control, m_socket->errorString());
        // Deleted on failure, so the next call starts a fresh connection.
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    return true;
}

QJsonObject RigClient::request(const QJsonObject& req)
{
    // Cleared first, so lastError is empty after a successful request.
    m_error.clear();
    QJsonObject fail{{QStringLiteral("ok"), false}};
    if (!ensureConnected()) {
        fail.insert(QStringLiteral("error"), m_error);
        return fail;
    }
    QByteArray line = QJsonDocument(req).toJson(QJsonDocument::Compact);
    // The simulator reads requests by line, so the newline ends this one.
    line.append('\n');
    m_socket->write(line);
    // A false return is only an error while bytes remain unwritten, since the write may already
    // have gone out.
    if (!m_socket->waitForBytesWritten(kTimeoutMs) && m_socket->bytesToWrite() > 0) {
        m_error = QStringLiteral("cannot write to the fixture simulator: %1").arg(m_socket->errorString());
        fail.insert(QStringLiteral("error"), m_error);
        return fail;
    }
    // One deadline for the whole reply, however many partial reads it takes to reach a full line.
    QDeadlineTimer deadline(kTimeoutMs * 2);
    while (!m_socket->canReadLine()) {
        if (deadline.hasExpired() || !m_socket->waitForReadyRead(int(deadline.remainingTime()))) {
            m_error = QStringLiteral("no answer from the fixture simulator");
            // The socket is dropped after a timeout so that a late reply cannot be read as the
            // answer to the next request.
            delete m_socket;
            m_socket = nullptr;
            fail.insert(QStringLiteral("error"), m_error);
            return fail;
        }
    }
    const QByteArray answer = m_socket->readLine();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        m_error = QStringLiteral("unreadable answer from the fixture simulator: %1").arg(err.errorString());
        fail.insert(QStringLiteral("error"), m_error);
        return fail;
    }
    const QJsonObject reply = doc.object();
    // A refused reply is still returned whole; m_error takes its "error" text, or "request
    // refused" when it has none.
    if (!reply.value(QStringLiteral("ok")).toBool())
        m_error = reply.value(QStringLiteral("error")).toString(QStringLiteral("request refused"));
    return reply;
}

bool RigClient::isAvailable()
{
    return request({{QStringLiteral("cmd"), QStringLiteral("ping")}}).value(QStringLiteral("ok")).toBool();
}

bool RigClient::load(const QString& rigJsonPath)
{
    QFile f(rigJsonPath);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot open %1: %2").arg(rigJsonPath, f.errorString());
        return false;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        m_error = QStringLiteral("%1 is no JSON object: %2").arg(rigJsonPath, err.errorString());
        return false;
    }
    return loadJson(doc.object());
}

bool RigClient::loadJson(const QJsonObject& rig)
{
    return request({{QStringLiteral("cmd"), QStringLiteral("load")}, {QStringLiteral("rig"), rig}})
        .value(QStringLiteral("ok"))
        .toBool();
}

QJsonObject RigClient::state()
{
    QJsonObject r = request({{QStringLiteral("cmd"), QStringLiteral("state")}});
    // On failure the result is empty, so value("fixtures") then gives an empty array.
    if (!r.value(QStringLiteral("ok")).toBool())
        return {};
    // Only the state keys are left, e.g. {"fixtures":[...]}.
    r.remove(QStringLiteral("ok"));
    return r;
}

QJsonObject RigClient::fixture(const QString& ip)
{
    const QJsonObject r = request({{QStringLiteral("cmd"), QStringLiteral("fixture")}, {QStringLiteral("ip"), ip}});
    // A failed request or an unknown address has no "fixture" key and yields an empty object.
    return r.value(QStringLiteral("fixture")).toObject();
}

QJsonObject RigClient::waitFixture(const QString& ip, const std::function<bool(const QJsonObject&)>& pred,
                                   int timeoutMs, bool* ok)
{
    QElapsedTimer t;
    t.start();
    QJsonObject f;
    // pred is checked at least once even with a timeout of 0; after the timeout the last state is
    // returned with ok false.
    for (;;) {
        f = fixture(ip);
        if (pred(f)) {
            if (ok)
                *ok = true;
            return f;
        }
        if (t.elapsed() >= timeoutMs)
            break;
        QThread::msleep(10);
    }
    if (ok)
        *ok = false;
    return f;
}

bool RigClient::setState(const QString& ip, const QJsonObject& fields)
{
    return request({{QStringLiteral("cmd"), QStringLiteral("setState")},
                    {QStringLiteral("ip"), ip},
                    {QStringLiteral("state"), fields}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool RigClient::setFault(const QString& ip, const QJsonObject& fault)
{
    return request({{QStringLiteral("cmd"), QStringLiteral("setFault")},
                    {QStringLiteral("ip"), ip},
                    {QStringLiteral("fault"), fault}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool RigClient::clearFaults()
{
    return request({{QStringLiteral("cmd"), QStringLiteral("clearFaults")}}).value(QStringLiteral("ok")).toBool();
}

QList<QJsonObject> RigClient::journal()
{
    QList<QJsonObject> out;
    // A sync makes sure the simulator has written what it has read so far.
    request({{QStringLiteral("cmd"), QStringLiteral("sync")}});
    QFile f(m_journal);
    // An empty path or unreadable file gives an empty list and an error, which pred in waitJournal
    // sees as an empty journal.
    if (m_journal.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read the journal %1").arg(m_journal);
        return out;
    }
    const QByteArray all = f.readAll();
    // Blank lines are skipped and lines that do not parse as objects, such as a half-written last
    // line, are dropped.
    for (const QByteArray& line : all.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            out.append(doc.object());
    }
    return out;
}

void RigClient::clearJournal()
{
    request({{QStringLiteral("cmd"), QStringLiteral("clearJournal")}});
}

QList<QJsonObject> RigClient::waitJournal(const std::function<bool(const QList<QJsonObject>&)>& pred,
                                          int timeoutMs, bool* ok)
{
    QElapsedTimer t;
    t.start();
    QList<QJsonObject> entries;
    for (;;) {
        // Each poll re-sends sync and re-reads the whole file.
        entries = journal();
        if (pred(entries)) {
            if (ok)
                *ok = true;
            return entries;
        }
        if (t.elapsed() >= timeoutMs)
            break;
        QThread::msleep(10);
    }
    if (ok)
        *ok = false;
    return entries;
}

namespace {
// An ArtIpProg query to this address (ProgIp the fixture's own, no mask).
QByteArray ipProgQuery(quint32 address)
{
    // Eight bytes: the seven letters and the terminating NUL.
    QByteArray d("Art-Net", 8);
    d += QByteArray::fromHex("00f8"       // OpCode 0xF800, low byte first
                             "000e"       // ProtVer 14
                             "0000"       // Filler
                             "00"         // Command: query
                             "00");       // Filler
    for (int shift = 24; shift >= 0; shift -= 8)
        d += char((address >> shift) & 0xFF); // ProgIp
    d += QByteArray::fromHex("00000000"   // ProgSm
                             "1936"       // ProgPort
                             "ffffffff"   // ProgDg
                             "00000000"); // Spare
    return d;
}
} // namespace

bool RigClient::sendMarkers(const QStringList& ips)
{
    QUdpSocket socket;
    bool sent = true;
    for (const QString& ip : ips) {
        const QHostAddress to(ip);
        // A failed send to one address still lets the others go; m_error keeps the last failure.
        if (socket.writeDatagram(ipProgQuery(to.toIPv4Address()), to, 6454) == -1) {
            m_error = QStringLiteral("marker to %1 not sent: %2").arg(ip, socket.errorString());
            sent = false;
        }
    }
    return sent;
}

bool RigClient::sendMarkersAndWait(const QStringList& ips, int earlier, QList<QJsonObject>* entries)
{
    if (!sendMarkers(ips))
        return false;
    bool ok = false;
    const QList<QJsonObject> seen = waitJournal(
        [&ips, earlier](const QList<QJsonObject>& journal) {
            // Counts the ArtIpProg arrivals per fixture id across the whole journal.
            QMap<QString, int> markers;
            for (const QJsonObject& e : journalEntries(journal, QStringLiteral("in"), QStringLiteral("ArtIpProg")))
                ++markers[e.value(QLatin1String("fixture")).toString()];
            // Every listed address must show arrivals and no other fixture may: two ips need
            // exactly two fixtures in the map.
            if (markers.size() != ips.size())
                return false;
            for (int n : std::as_const(markers)) {
                // Each fixture needs more than the earlier markers: with earlier 1, at least 2
                // arrivals.
                if (n <= earlier)
                    return false;
            }
            return true;
        },
        kTimeoutMs, &ok);
    // Filled even on timeout, with the journal read last.
    if (entries)
        *entries = seen;
    return ok;
}

QByteArray RigClient::firmware(const QString& ip)
{
    const QJsonObject r = request({{QStringLiteral("cmd"), QStringLiteral("firmware")}, {QStringLiteral("ip"), ip}});
    // A failed request has no "base64" key and gives an empty array.
    return QByteArray::fromBase64(r.value(QStringLiteral("base64")).toString().toLatin1());
}

bool RigClient::send(const QJsonObject& req)
{
    QJsonObject r = req;
    // Overwrites any "cmd" the caller put in the request.
    r.insert(QStringLiteral("cmd"), QStringLiteral("send"));
    return request(r).value(QStringLiteral("ok")).toBool();
}
