// Start-up benchmark of the window program. Each run starts a fresh process
// that runs the program's own `main` (this binary again, in its child role)
// with an empty settings store, and measures
//   - from starting the process to the window shown (its first paint done),
//   - from starting the process to its first ArtPoll arriving at a simulated
//     fixture (the simulator's journal).
// Prints every run and the medians; asserts nothing. Runs only inside tools/rig.
//   bench-startup [RUNS]        (default 9)
#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "main-window.h"
#include "rig-client.h"
#include "test-main.h"

#define main corvaneGuiMain
#include "main.cpp"
#undef main

namespace {

const char* const ChildRole = "CORVANE_BENCH_STARTUP_CHILD";

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// In the child: notes when the window's first paint is done, prints it, and
// ends the run a while later (after the first discovery has started).
class ShownProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!done && event->type() == QEvent::Paint && qobject_cast<MainWindow*>(watched)) {
            done = true;
            QTimer::singleShot(0, this, [] {
                std::printf("shown %lld\n", static_cast<long long>(steadyNs()));
                std::fflush(stdout);
                QTimer::singleShot(1500, qApp, &QCoreApplication::quit);
            });
        }
        return false;
    }

private:
    bool done = false;
};

void installProbe()
{
    if (qEnvironmentVariableIsSet(ChildRole))
        qApp->installEventFilter(new ShownProbe);
}
Q_COREAPP_STARTUP_FUNCTION(installProbe)

void quiet(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(msg));
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0.0 : v.at(v.size() / 2);
}

struct Run {
    double shownMs = -1;
    double firstPollMs = -1;
};

Run runOnce(RigClient& rig)
{
    Run r;
    rig.clearJournal();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildRole), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());

    const qint64 startWallMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 startNs = steadyNs();
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(30000)) {
        std::fprintf(stderr, "a run did not end; stopped\n");
        child.kill();
        child.waitForFinished(5000);
        return r;
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("shown "))
            r.shownMs = double(line.mid(6).toLongLong() - startNs) / 1e6;
    }
    for (const QJsonObject& e : rig.journal()) {
        if (e.value("dir").toString() == "in" && e.value("kind").toString() == "ArtPoll") {
            r.firstPollMs = double(qint64(e.value("t").toDouble()) - startWallMs);
            break;
        }
    }
    return r;
}

int benchMain(int argc, char** argv)
{
    testenv::isolate();  // the children start with an empty settings store of their own
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    if (qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL")) {
        std::fprintf(stderr, "bench-startup runs only inside tools/rig (private network namespaces)\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
    RigClient rig;
    const QJsonObject fixture{{"ip", "2.0.0.10"}, {"model", "Bench Spot"}};
    if (!rig.loadJson(QJsonObject{{"fixtures", QJsonArray{fixture}}})) {
        std::fprintf(stderr, "cannot load the simulated fixture: %s\n", qPrintable(rig.lastError()));
        return 2;
    }

    std::printf("%-6s %18s %22s\n", "run", "window shown (ms)", "first ArtPoll (ms)");
    QList<double> shown;
    QList<double> polls;
    for (int i = 1; i <= runs; ++i) {
        const Run r = runOnce(rig);
        std::printf("%-6d %18.1f %22.1f\n", i, r.shownMs, r.firstPollMs);
        std::fflush(stdout);
        if (r.shownMs >= 0)
            shown << r.shownMs;
        if (r.firstPollMs >= 0)
            polls << r.firstPollMs;
    }
    std::printf("median %18.1f %22.1f   (%lld and %lld runs measured)\n", median(shown), median(polls),
                static_cast<long long>(shown.size()), static_cast<long long>(polls.size()));
    std::printf("target: window shown in under 400 ms: %s\n",
                shown.isEmpty() ? "not measured" : (median(shown) < 400.0 ? "met" : "NOT met"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(ChildRole))
        return corvaneGuiMain(argc, argv);
    return benchMain(argc, argv);
}
