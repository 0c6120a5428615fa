#pragma once

// Helpers of the utility's network tests: they run inside tools/rig, where
// the PC side has 2.0.0.1/8 and the simulator answers for the fixtures.
#include "alf-maker.h"
#include "rig-client.h"
#include "utility-texts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QtTest>

struct UtilityRun {
    QByteArray out;
    QByteArray err;
    int status = -1;
    qint64 elapsedMs = 0; // a figure to print; tests check behaviour, never this
    bool finished = false;
    int floodBurstsLeft = 0; // under a flood: bursts still to come when the run ended
};

// Ends a run that did not finish in time and takes what it printed.
inline void collectRun(QProcess& p, UtilityRun& r)
{
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

inline UtilityRun runUtility(const QStringList& args, int timeoutMs = 60000)
{
    UtilityRun r;
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-artnet"), args);
    r.finished = p.waitForFinished(timeoutMs);
    r.elapsedMs = clock.elapsed();
    collectRun(p, r);
    return r;
}

// Runs the utility while the simulator keeps a flood going: `burst` (a send
// request of about a second of packets) is repeated every 900 ms while the
// utility runs, `bursts` times in all at most. The simulator's timers stay
// precise only for the first seconds of one request, hence the repeats. A
// run that ended while the flood was still being kept up has
// floodBurstsLeft > 0; one that lasted as long as the flood has none left.
inline UtilityRun runUtilityUnderFlood(RigClient& rig, const QStringList& args, const QJsonObject& burst,
                                       int bursts, int timeoutMs = 60000)
{
    UtilityRun r;
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    if (!rig.send(burst))
        return r;
    int sent = 1;
    QTimer refill;
    refill.setInterval(900);
    QObject::connect(&refill, &QTimer::timeout, [&] {
        if (sent < bursts && p.state() != QProcess::NotRunning) {
            rig.send(burst);
            ++sent;
        }
    });
    refill.start();
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    p.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-artnet"), args);
    loop.exec();
    refill.stop();
    r.finished = p.state() == QProcess::NotRunning;
    r.floodBurstsLeft = bursts - sent;
    r.elapsedMs = clock.elapsed();
    collectRun(p, r);
    return r;
}

// Flood frames (ArtDmx) the simulator sent after the last request of `kind`
// reached a fixture: the flood went on through the whole exchange.
inline int floodFramesAfterLast(const QList<QJsonObject>& j, const QString& kind)
{
    int frames = -1; // no such request
    for (const QJsonObject& e : j) {
        if (e.value("dir").toString() == "in" && e.value("kind").toString() == kind)
            frames = 0;
        else if (frames >= 0 && e.value("dir").toString() == "out" && e.value("kind").toString() == "ArtDmx")
            ++frames;
    }
    return frames;
}

// Fails the test at once (with the reason) when the rig is missing, so that a
// network test never runs on the host's own network.
#define REQUIRE_RIG(rig)                                                                                  \
    do {                                                                                                  \
        if (qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL"))                                           \
            QFAIL("no rig: this test runs only under tools/rig in private network namespaces");           \
        QVERIFY2((rig).isAvailable(), qPrintable((rig).lastError()));                                     \
    } while (0)

inline QJsonObject simFixture(const QString& ip, const QString& firmware = QStringLiteral("1.2.3"),
                              int oem = 0x1234, int esta = 0x7FF0)
{
    return QJsonObject{{"ip", ip},
                       {"firmware", firmware},
                       {"oem", oem},
                       {"estaMan", esta},
                       {"shortName", QStringLiteral("Spot %1").arg(ip.section('.', 3))},
                       {"longName", QStringLiteral("Corvane Spot at %1").arg(ip)}};
}

inline bool loadFixtures(RigClient& rig, const QList<QJsonObject>& fixtures)
{
    QJsonArray a;
    for (const QJsonObject& f : fixtures)
        a.append(f);
    return rig.loadJson(QJsonObject{{"fixtures", a}});
}

inline QByteArray journalHex(const QJsonObject& e)
{
    return e.value("hex").toString().toLatin1().replace(' ', "").replace(':', "").toLower();
}

// The report the utility prints for simFixture(ip, firmware, oem) (its MAC
// is the simulator's default 02:00 followed by the address).
inline QByteArray expectedReport(const QList<int>& ip, const QByteArray& version, int oem = 0x1234,
                                 const QByteArray& status = QByteArray())
{
    const QByteArray dotted =
        QByteArray::number(ip[0]) + '.' + QByteArray::number(ip[1]) + '.' + QByteArray::number(ip[2]) + '.' +
        QByteArray::number(ip[3]);
    QByteArray mac = "02:00";
    for (int b : ip)
        mac += ':' + QByteArray::number(b, 16).rightJustified(2, '0');
    QByteArray r = "Fixture detected:\n    ip=" + dotted + "\n    mac=" + mac + "\n    estaMan=0x7ff0\n    oemCode=0x" +
                   QByteArray::number(oem, 16).rightJustified(4, '0') + "\n    version=" + version +
                   "\n    portName=Spot " + QByteArray::number(ip[3]) + "\n    longName=Corvane Spot at " + dotted + "\n";
    if (!status.isEmpty())
        r += "    upgradeStatus=" + status + "\n";
    return r;
}
