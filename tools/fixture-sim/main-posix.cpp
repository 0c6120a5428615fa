// fixture-sim: simulated Art-Net nodes with RDM responders, for tests only.
// Runs inside the private network namespace that tools/rig creates; see README.md.
// Its entry is POSIX throughout: signals, the namespace check, the process id.

#include "simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both ends of the socketpair that carries signals into the event loop: the handler writes to
// index 1 and the notifier watches index 0. They stay -1 until main creates the pair.
int g_signalFd[2] = {-1, -1};

// Runs in signal context, so it does nothing but write one byte to the pair. The reader never
// looks at the byte's value.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalFd[1], &c, 1);
}

// The simulator must never answer on the host's own network: it runs only in a
// namespace that tools/rig made (named corv-*, bound under /run/netns).
bool inRigNamespace()
{
    // The process's own network namespace is identified by the device and inode of its handle. If
    // that handle cannot be read, the check fails and main refuses to run.
    struct stat self {};
    if (::stat("/proc/self/ns/net", &self) != 0)
        return false;
    const QDir dir(QStringLiteral("/run/netns"));
    // A namespace file bound under /run/netns has the same inode and device as /proc/self/ns/net
    // exactly when this process runs inside that namespace.
    for (const QString& name : dir.entryList({QStringLiteral("corv-*")}, QDir::Files | QDir::System)) {
        struct stat ns {};
        if (::stat(QFile::encodeName(dir.filePath(name)).constData(), &ns) == 0 && ns.st_ino == self.st_ino
            && ns.st_dev == self.st_dev)
            return true;
    }
    // No matching entry means the process is not in a rig namespace. A missing /run/netns
    // directory gives an empty list, so it counts the same way.
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fixture-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated Art-Net fixtures for the network tests (inside tools/rig only)."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("rig"), QStringLiteral("Rig JSON file with the fixtures."));
    const QCommandLineOption ifaceOpt(QStringLiteral("iface"), QStringLiteral("Interface that receives the fixtures' addresses."), QStringLiteral("name"));
    const QCommandLineOption controlOpt(QStringLiteral("control"), QStringLiteral("Unix socket path of the control channel."), QStringLiteral("path"));
    const QCommandLineOption journalOpt(QStringLiteral("journal"), QStringLiteral("JSON-lines journal to write."), QStringLiteral("path"));
    const QCommandLineOption readyOpt(QStringLiteral("ready-file"), QStringLiteral("File created once everything is bound."), QStringLiteral("path"));
    const QCommandLineOption ownOpt(QStringLiteral("own-addr"), QStringLiteral("Address (CIDR) of the rig side itself, put on --iface."), QStringLiteral("cidr"));
    const QCommandLineOption upOpt(QStringLiteral("up"), QStringLiteral("Further interface to switch on."), QStringLiteral("name"));
    p.addOptions({ifaceOpt, controlOpt, journalOpt, readyOpt, ownOpt, upOpt});
    p.process(app);

    // The check runs after option parsing, so --help and option errors still work outside the rig.
    // Exit code 2 marks this refusal, while the other failures return 1.
    if (!inRigNamespace()) {
        fprintf(stderr, "fixture-sim: runs only inside a network namespace made by tools/rig\n");
        return 2;
    }

    fsim::SimOptions opt;
    opt.iface = p.value(ifaceOpt);
    opt.controlPath = p.value(controlOpt);
    opt.journalPath = p.value(journalOpt);
    opt.ownAddr = p.value(ownOpt);
    opt.up = p.values(upOpt);

    // The pair is created and the notifier connected before any handler is installed, so a signal
    // that arrives early already finds a valid descriptor.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0) {
        perror("fixture-sim: socketpair");
        return 1;
    }
    QSocketNotifier sn(g_signalFd[0], QSocketNotifier::Read);
    // Draining the byte and quitting makes app.exec return, so the shutdown at the end runs for
    // SIGTERM and SIGINT alike.
    QObject::connect(&sn, &QSocketNotifier::activated, &app, [] {
        char c = 0;
        [[maybe_unused]] const auto n = ::read(g_signalFd[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    // The order is start, then the optional rig file, then finishSetup. Readiness is announced
    // only after all three succeed, so a waiting rig never sees a half-built simulator.
    fsim::Simulator sim(opt);
    QString error;
    if (!sim.start(&error)) {
        fprintf(stderr, "fixture-sim: %s\n", qPrintable(error));
        return 1;
    }
    const QStringList args = p.positionalArguments();
    // The rig file is optional; without one, load is skipped and setup goes straight to
    // finishSetup.
    if (!args.isEmpty()) {
        QFile f(args.first());
        if (!f.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "fixture-sim: cannot open %s: %s\n", qPrintable(args.first()), qPrintable(f.errorString()));
            return 1;
        }
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
        if (!doc.isObject()) {
            fprintf(stderr, "fixture-sim: %s is no JSON object: %s\n", qPrintable(args.first()), qPrintable(err.errorString()));
            return 1;
        }
        if (!sim.load(doc.object(), &error)) {
            fprintf(stderr, "fixture-sim: %s: %s\n", qPrintable(args.first()), qPrintable(error));
            sim.shutdown();
            return 1;
        }
    }
    if (!sim.finishSetup(&error)) {
        fprintf(stderr, "fixture-sim: %s\n", qPrintable(error));
        sim.shutdown();
        return 1;
    }
    // A value of "-" prints one line on stdout instead of creating a file. Otherwise the file
    // receives this process id and a newline once everything is bound.
    if (p.value(readyOpt) == QLatin1String("-")) {
        fputs("ready\n", stdout);
        fflush(stdout);
    } else if (p.isSet(readyOpt)) {
        QFile ready(p.value(readyOpt));
        if (!ready.open(QIODevice::WriteOnly)) {
            fprintf(stderr, "fixture-sim: cannot create %s\n", qPrintable(ready.fileName()));
            return 1;
        }
        ready.write(QByteArray::number(qint64(::getpid())) + '\n');
    }
    const int rc = app.exec();
    sim.shutdown();
    return rc;
}
