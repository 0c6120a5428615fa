// Discovery time against its floor: the 100 ms poll window plus one bare UDP
// round trip per request, for N simulated fixtures with four personalities
// each. Runs only under tools/rig (bench/run-discovery.sh); prints a table.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>

#include "discovery-packets.h"
#include "rdm-discovery.h"
#include "rig-client.h"

namespace {

// Each fixture costs 2 + 4 + 4 = 10 requests, so N = 250 puts 2500 round trips into the floor. The
// same constant shapes the simulated rig and the completeness test.
constexpr int Personalities = 4;
// ArtIpProg, ArtTodControl, four fixed RDM queries, one per personality.
constexpr int RequestsPerFixture = 2 + 4 + Personalities;

// Drops qDebug lines, which the engine writes for every datagram, and sends all other messages to
// stderr, so stdout carries only the table.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(msg));
}

QString fixtureIp(int i) { return QStringLiteral("2.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250); }
// Fixture 0 gets "7ff0:00001000". roundTripMs strips the colon to get the 12 hex digits that
// buildArtRdmGet requires.
QString fixtureUid(int i) { return QStringLiteral("7ff0:%1").arg(0x1000 + i, 8, 16, QLatin1Char('0')); }

QJsonObject rigWith(int n)
{
    // The footprints are 8, 16, 24 and 32, shared by every fixture through the defaults.
    QJsonArray personalities;
    for (int p = 1; p <= Personalities; ++p)
        personalities.append(QJsonObject{{"name", QStringLiteral("Mode %1").arg(p)}, {"footprint", 8 * p}});
    QJsonArray fixtures;
    for (int i = 0; i < n; ++i)
        fixtures.append(QJsonObject{{"ip", fixtureIp(i)}, {"uid", fixtureUid(i)}});
    return QJsonObject{{"defaults", QJsonObject{{"personalities", personalities}, {"model", "Bench Spot"}}},
                       {"fixtures", fixtures}};
}

double median(QList<double> v)
{
    // For an even count this picks the upper middle value: of four values, the third smallest. An
    // empty list gives 0.
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0.0 : v.at(v.size() / 2);
}

// Bare request/answer time through the same interface, port and simulator:
// an ArtRdm GET DEVICE_INFO to the first fixture, timed until its answer.
double roundTripMs(const QString& pcIp, int samples)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(pcIp), artnet::ArtNetPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        std::fprintf(stderr, "cannot bind %s:6454: %s\n", qPrintable(pcIp), qPrintable(socket.errorString()));
        return -1;
    }
    // Only fixture 0 is timed; it stands in for every fixture of the rig.
    const QString uid = fixtureUid(0).remove(':');
    const QByteArray request = discovery::buildArtRdmGet(uid, 0, QStringLiteral("0060"), QString());
    const QHostAddress to(fixtureIp(0));
    QList<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < samples; ++i) {
        // Drains late answers from earlier samples, so they are not taken for this sample's
        // answer.
        while (socket.hasPendingDatagrams())
            socket.receiveDatagram();
        clock.start();
        socket.writeDatagram(request, to, artnet::ArtNetPort);
        bool answered = false;
        // Each sample waits at most about one second. An unanswered sample is left out of times,
        // so the median covers answered samples only.
        while (!answered && clock.elapsed() < 1000 && socket.waitForReadyRead(1000)) {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                // Byte 9 is the high byte of the OpCode; 0x83 is OpRdm, 0x8300.
                if (d.senderAddress() == to && d.data().size() > 9 && quint8(d.data().at(9)) == 0x83)
                    answered = true;
            }
        }
        if (answered)
            times << clock.nsecsElapsed() / 1e6;
    }
    return median(times);
}

// One discovery from start to the emitted list; -1 when it did not complete.
double discoveryMs(RigClient& rig, int n, int* complete)
{
    // A fresh engine each run, so no devices or state carry over from an earlier run.
    RdmDiscovery engine;
    engine.interfaceName = rig.pcIface();
    engine.setNicIpAddress(rig.pcIp());
    QSignalSpy found(&engine, &RdmDiscovery::devicesDiscovered);
    QElapsedTimer clock;
    clock.start();
    engine.startDiscoveryProcess();
    // No list within 60 s counts as a failed run.
    if (!found.wait(60000))
        return -1;
    const double ms = clock.nsecsElapsed() / 1e6;
    const QList<DeviceInfo> list = found.at(0).at(0).value<QList<DeviceInfo>>();
    *complete = 0;
    // A record is complete when it has a UID and all four personality names.
    for (const DeviceInfo& d : list)
        *complete += (d.personalityNames.size() == Personalities && !d.uid.isEmpty()) ? 1 : 0;
    if (list.size() != n)
        std::fprintf(stderr, "N=%d: %d records emitted\n", n, int(list.size()));
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // Lets QSignalSpy hold the emitted QList<DeviceInfo> in a QVariant.
    registerDeviceInfoMetaTypes();

    QList<int> sizes;
    // Only positive integers count: "5 x 50" gives {5, 50}.
    for (const QString& a : app.arguments().mid(1))
        if (a.toInt() > 0)
            sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {1, 10, 100, 250};

    RigClient rig;
    if (!rig.isAvailable()) {
        std::fprintf(stderr, "bench-discovery runs only under tools/rig (bench/run-discovery.sh): %s\n",
                     qPrintable(rig.lastError()));
        return 2;
    }

    std::printf("# discovery of N fixtures with %d personalities each; floor = 100 ms poll window + requests x rtt\n"
                "# rtt: median bare round trip of one ArtRdm GET in this rig; ratio = disc_ms / floor_ms\n",
                Personalities);
    std::printf("%6s %9s %10s %9s %10s %7s %9s\n", "N", "requests", "rtt_ms", "floor_ms", "disc_ms", "ratio",
                "complete");
    int status = 0;
    for (int n : sizes) {
        if (!rig.loadJson(rigWith(n))) {
            std::fprintf(stderr, "cannot load %d fixtures: %s\n", n, qPrintable(rig.lastError()));
            return 2;
        }
        const double rtt = roundTripMs(rig.pcIp(), 200);
        // Five runs up to N = 10, three up to N = 100, and one above that.
        const int runs = n <= 10 ? 5 : n <= 100 ? 3 : 1;
        QList<double> times;
        int complete = 0;
        for (int r = 0; r < runs; ++r) {
            rig.clearJournal();
            const double ms = discoveryMs(rig, n, &complete);
            // A failed run sets the exit status to 1, but the remaining sizes still run.
            if (ms < 0 || complete != n) {
                std::fprintf(stderr, "N=%d: discovery incomplete (%d of %d)\n", n, complete, n);
                status = 1;
            }
            times << ms;
        }
        const int requests = n * RequestsPerFixture;
        // N = 100 with a 0.2 ms rtt gives 1000 requests and a floor of 100 + 200 = 300 ms.
        const double floorMs = 100.0 + requests * rtt;
        const double disc = median(times);
        // The complete column shows the last run only.
        std::printf("%6d %9d %10.3f %9.1f %10.1f %7.2f %6d/%d\n", n, requests, rtt, floorMs, disc, disc / floorMs,
                    complete, n);
        std::fflush(stdout);
    }
    return status;
}
