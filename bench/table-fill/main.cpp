// Device table fill benchmark: the real window, shown on the offscreen
// platform, shows a list of 250 fixtures (three models, two versions, eight
// personalities each, control channel on) on its devices page, as the window
// does with a discovery's result. Prints, per run, the time of the filling
// itself and the time until the last 200 ms per-row re-run has rebuilt its
// personality list, then the process's peak memory. Target: the filling under
// 250 ms.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>

#include "devices-page.h"
#include "main-window.h"
#include "rdm-columns.h"
#include "test-main.h"

namespace {

constexpr int Fixtures = 250;
constexpr int Personalities = 8;
constexpr int Runs = 5;

void quiet(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(msg));
}

QList<DeviceInfo> fixtures()
{
    const QStringList models{"Corvane Spot 300", "Corvane Wash 600", "Corvane Strobe 1k"};
    QList<DeviceInfo> list;
    for (int i = 0; i < Fixtures; ++i) {
        DeviceInfo d{};
        d.uid = QStringLiteral("7ff0%1").arg(0x01000000 + i, 8, 16, QLatin1Char('0'));
        d.ipAddress = QStringLiteral("2.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250);
        d.macAddress = QStringLiteral("02:7F:F0:00:%1:%2")
                           .arg(i / 256, 2, 16, QLatin1Char('0'))
                           .arg(i % 256, 2, 16, QLatin1Char('0'))
                           .toUpper();
        d.universe = quint16(i / 16);
        d.dmxStartAddress = quint16(1 + (i % 16) * 32);
        d.shortName = QStringLiteral("Fixture %1").arg(i + 1);
        d.longName = QStringLiteral("%1 #%2").arg(models.at(i % 3)).arg(i + 1);
        d.deviceModel = models.at(i % 3);
        d.firmwareVersion = i % 2 ? QStringLiteral("1.3.0") : QStringLiteral("1.2.3");
        d.protocol = QStringLiteral("ArtNet");
        d.mergeMode = QStringLiteral("HTP");
        d.subnetMask = QStringLiteral("255.0.0.0");
        for (int p = 1; p <= Personalities; ++p) {
            d.personalityNames.append(QStringLiteral("Mode %1").arg(p));
            d.personalityFootprints.append(QString::number(4 * p));
        }
        d.personalityCount = Personalities;
        d.currentPersonality = quint8(1 + i % Personalities);
        d.dmxFootprint = quint16(4 * d.currentPersonality);
        d.controlChannel = 1;
        list.append(d);
    }
    return list;
}

// Every device row's personality list shows its footprints plus the control channel.
bool rerunsDone(QTableWidget* table)
{
    for (int r = table->rowCount() - 1; r >= 0; --r) {
        auto* combo = qobject_cast<QComboBox*>(table->cellWidget(r, col(RdmColumn::Personalities)));
        if (combo && !combo->itemText(0).endsWith(QStringLiteral("(5)")))
            return false;
    }
    return true;
}

QString peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("n/a");
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).simplified());
    }
    return QStringLiteral("n/a");
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0.0 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL")) {
        std::fprintf(stderr, "bench-table-fill runs only inside tools/rig (private network namespaces)\n");
        return 2;
    }
    testenv::isolate();
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    registerDeviceInfoMetaTypes();
    const QString before = peakMemory();

    MainWindow window;
    window.show();
    auto* page = window.findChild<DevicesPage*>();
    auto* discover = window.findChild<QPushButton*>(QStringLiteral("discoverRdmButton"));
    if (!page || !discover) {
        std::fprintf(stderr, "the window has no devices page\n");
        return 1;
    }
    // The window's own first discovery (it starts after 100 ms) runs out on
    // the rig's empty network first; its button reads so again once it has.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300 || discover->text() != QStringLiteral("Discover RDM Devices")) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (settle.elapsed() > 30000) {
            std::fprintf(stderr, "the first discovery did not end\n");
            return 1;
        }
    }

    const QList<DeviceInfo> list = fixtures();
    auto* table = page->findChild<QTableWidget*>(QStringLiteral("deviceTable"));
    std::printf("# %d fixtures, %d personalities each; fill = the page's showDevices run, "
                "reruns = until the last 200 ms re-run has run (both from the list)\n",
                Fixtures, Personalities);
    std::printf("%4s %10s %12s %6s\n", "run", "fill_ms", "reruns_ms", "rows");
    QList<double> fills;
    int status = 0;
    for (int run = 1; run <= Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        page->showDevices(list, QString());
        const double fillMs = clock.nsecsElapsed() / 1e6;
        while (!rerunsDone(table) && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double rerunMs = clock.nsecsElapsed() / 1e6;
        if (!rerunsDone(table)) {
            std::fprintf(stderr, "run %d: the re-runs did not all run\n", run);
            status = 1;
        }
        fills << fillMs;
        std::printf("%4d %10.1f %12.1f %6d\n", run, fillMs, rerunMs, table->rowCount());
        std::fflush(stdout);
        // Let the widgets of this run go before the next one.
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::printf("median fill: %.1f ms (target < 250 ms)\n", median(fills));
    std::printf("peak memory: %s (before the window: %s)\n", qPrintable(peakMemory()), qPrintable(before));
    return status;
}
