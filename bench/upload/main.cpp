// Firmware upload benchmark: one simulated fixture, files of 256 KiB and
// 1 MiB, the time from the first block to the success line against the floor
// of blocks x 50 ms (the pause after each acknowledged block); then 1 MiB again
// while the fixture sends a full ArtDmx frame to this machine every
// millisecond (target: a ratio of 1.2 or less).
#include "rig-client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The file is a 1060-byte header followed by patterned data. A 256 KiB file carries 262144 - 1060
// = 261084 data bytes, which is 130542 words. The word count goes big-endian into bytes 1056–1059.
QByteArray makeAlf(qint64 totalBytes)
{
    const qint64 dataBytes = totalBytes - 1060;
    const quint32 words = quint32(dataBytes / 2);
    QByteArray data(int(dataBytes), '\0');
    quint32 sum = 0;
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 31 + (i >> 10)) & 0xFF);
    for (int i = 0; i + 1 < data.size(); i += 2)
        sum += quint8(data[i]) | (quint32(quint8(data[i + 1])) << 8);
    QByteArray h(1060, '\0');
    const quint16 check = quint16(~sum);
    h[0] = char(check >> 8);
    h[1] = char(check & 0xFF);
    h[2] = 0x02; // version 2.0.0, above the fixture's
    h[3] = 0x00;
    // The name "Bench" takes bytes 4–8; the rest of the header stays zero.
    h.replace(4, 5, "Bench");
    h[1056] = char(words >> 24);
    h[1057] = char((words >> 16) & 0xFF);
    h[1058] = char((words >> 8) & 0xFF);
    h[1059] = char(words & 0xFF);
    return h + data;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL")) {
        std::fprintf(stderr, "bench-upload runs only inside tools/rig (private network namespaces)\n");
        return 2;
    }
    RigClient rig;
    const QString fixtureIp = QStringLiteral("2.0.0.10");
    QJsonObject fixture{{"ip", fixtureIp}, {"estaMan", 0x7FF0}, {"oem", 0x7FF0}, {"firmware", "1.0.0"},
                        {"shortName", "Bench"}, {"longName", "Bench fixture"}};
    QTemporaryDir dir;
    int status = 0;
    struct Row {
        qint64 size;
        bool flood;
    };
    // Two plain sizes, then the same 1 MiB upload under the flood, so the ratios of the last two
    // rows can be compared.
    for (const Row& row : {Row{256 * 1024, false}, Row{1024 * 1024, false}, Row{1024 * 1024, true}}) {
        const qint64 size = row.size;
        // A fresh fixture for every row; loading it also ends an earlier flood.
        if (!rig.loadJson(QJsonObject{{"fixtures", QJsonArray{fixture}}})) {
            std::fprintf(stderr, "cannot load the simulated fixture: %s\n", qPrintable(rig.lastError()));
            return 2;
        }
        // Enough frames for three minutes; the next load ends them.
        if (row.flood
            && !rig.send(QJsonObject{{"kind", "ArtDmx"}, {"ip", fixtureIp}, {"to", rig.pcIp()}, {"count", 180000},
                                     {"intervalMs", 1}, {"slots", 512}})) {
            std::fprintf(stderr, "cannot start the ArtDmx flood: %s\n", qPrintable(rig.lastError()));
            return 2;
        }
        const QByteArray alf = makeAlf(size);
        const QString path = dir.filePath(QStringLiteral("bench-%1.alf").arg(size));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(alf) != alf.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 2;
        }
        f.close();

        QProcess p;
        // The upload runs as a separate process. Its stdout is parsed for progress and success
        // lines.
        p.start(QStringLiteral(CORVANE_BIN_DIR "/corvane-artnet"),
                {"-i", "-f", path, "-m", "-s ", rig.pcIp(), "-d", fixtureIp});
        QByteArray out;
        QElapsedTimer clock;
        qint64 started = -1;
        qint64 ended = -1;
        clock.start();
        // Polls every 20 ms and keeps reading until the process has ended and no output is left.
        // Both marks come from the same clock, so process start-up stays out of the measured time.
        while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
            p.waitForReadyRead(20);
            out += p.readAllStandardOutput();
            if (started < 0 && out.contains("progress=F"))
                started = clock.elapsed();
            if (ended < 0 && out.contains("# Firmware uploaded successfully"))
                ended = clock.elapsed();
            if (p.state() == QProcess::NotRunning && p.bytesAvailable() == 0)
                break;
        }
        p.waitForFinished(-1);
        // Blocks are rounded up to whole KiB: 256 KiB gives 256 blocks and a 12.8 s floor, and 1
        // MiB gives 1024 blocks and 51.2 s.
        const int blocks = int((size + 1023) / 1024);
        // Success needs both lines and the fixture's stored image to begin with the exact file
        // bytes. A failed row prints the output and moves on to the next row.
        if (started < 0 || ended < 0 || rig.firmware(fixtureIp).left(alf.size()) != alf) {
            std::fprintf(stderr, "upload of %lld bytes failed:\n%s%s\n", static_cast<long long>(size), out.constData(),
                         p.readAllStandardError().constData());
            status = 1;
            continue;
        }
        // Ratio example: 13.5 s over a 12.8 s floor is 1.055.
        const double seconds = (ended - started) / 1000.0;
        const double floor = blocks * 0.050;
        std::printf("upload %4lld KiB%s: %d blocks, time %.3f s, floor %.3f s, ratio %.3f\n",
                    static_cast<long long>(size / 1024), row.flood ? " under an ArtDmx flood (1/ms)" : "", blocks,
                    seconds, floor, seconds / floor);
        std::fflush(stdout);
    }
    return status;
}
