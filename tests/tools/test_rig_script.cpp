// tools/rig itself: runs a probe on the pc side of the twelve-fixture rig and
// checks that it leaves no namespace, process or folder behind.

#include "rig-client.h"
#include "rig-process.h"
#include "test-main.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <cstdio>
#include <cstdlib>

namespace {

// Whether the simulator has handed the poll to every fixture it has; each
// answers at once, so every answer has then been sent.
bool pollTakenByAll(RigClient& sim)
{
    // The fixture count comes from the size of the simulator state's "fixtures" array, and journal
    // entries count only when both dir is "in" and kind is "ArtPoll". For example, with 12
    // fixtures, 12 such entries give true and 11 give false. A state with no fixtures gives 0, so
    // the function stays false and the probe does not stop early.
    const qsizetype fixtures = sim.state().value(QStringLiteral("fixtures")).toArray().size();
    qsizetype taken = 0;
    // Each entry adds the bool of its test, so a match counts as 1 and any other entry as 0.
    for (const QJsonObject& e : sim.journal())
        taken += e.value(QStringLiteral("dir")).toString() == QLatin1String("in")
                 && e.value(QStringLiteral("kind")).toString() == QLatin1String("ArtPoll");
    return fixtures > 0 && taken >= fixtures;
}

// Pc side: one ArtPoll, then count the fixtures that answer. The simulator
// takes its time on a loaded machine (seconds for 250 fixtures), so the probe
// waits for it rather than for a clock; once it has answered, what it sent is
// here or on the wire.
int probe(const QString& mode, int expected)
{
    // In --probe-iface mode the probe only prints each address of every interface, as "iface
    // <name> <ip>/<prefix>". secondInterface looks for the pc0 and pc1 lines among them.
    if (mode == QLatin1String("--probe-iface")) {
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
            for (const QNetworkAddressEntry& e : i.addressEntries())
                printf("iface %s %s/%d\n", qPrintable(i.name()), qPrintable(e.ip().toString()), e.prefixLength());
        return 0;
    }
    // The namespace names, simulator pid and control path that the rig put in the environment are
    // printed first, so twelveFixturesAndNothingLeft can check afterwards that each is gone. The
    // flush puts them in the pipe before the probe starts waiting on the network.
    printf("ns %s %s\n", qgetenv("CORVANE_RIG_NS_PC").constData(), qgetenv("CORVANE_RIG_NS_RIG").constData());
    printf("pid %s\n", qgetenv("CORVANE_RIG_SIM_PID").constData());
    printf("control %s\n", qgetenv("CORVANE_RIG_CONTROL").constData());
    fflush(stdout);
    QUdpSocket s;
    // A failed bind returns 4, which is apart from the 3 of a wrong reply count. The rig passes
    // the command's status back as its own, as exitStatusIsTheCommands checks.
    if (!s.bind(QHostAddress(qEnvironmentVariable("CORVANE_RIG_PC_IP")), 6454))
        return 4;
    // 250 answers at once overflow the default receive buffer.
    const int size = 4 << 20;
    rigprocess::forceReceiveBuffer(s.socketDescriptor(), size);
    const QByteArray poll = QByteArray::fromHex("4172742d4e6574000020000e00000000000000f07ff07f");
    s.writeDatagram(poll, QHostAddress(QStringLiteral("2.255.255.255")), 6454);
    QSet<QString> seen;
    // take drains every pending datagram but counts only those of exactly 239 bytes. The set is
    // keyed by sender address, so a fixture that answers twice counts once.
    auto take = [&] {
        while (s.hasPendingDatagrams()) {
            const QNetworkDatagram d = s.receiveDatagram();
            if (d.data().size() == 239)
                seen.insert(d.senderAddress().toString());
        }
    };
    RigClient sim;
    // Each pass waits up to 200 ms. On data it drains and loops again; on silence it first asks
    // whether the simulator is still there, then whether it has handed the poll to all fixtures.
    // With 250 fixtures on a slow machine, the loop keeps checking the journal until all 250
    // incoming polls are recorded, however long that takes.
    while (seen.size() < expected) {
        if (s.waitForReadyRead(200)) {
            take();
            continue;
        }
        // A vanished simulator ends the wait with whatever has been seen, which then fails the
        // count check below.
        if (!sim.isAvailable()) {
            printf("simulator gone: %s\n", qPrintable(sim.lastError()));
            break;
        }
        if (pollTakenByAll(sim)) {
            // Once every fixture has had the poll, each 2 s wait that brings data allows another.
            // The first silent 2 s, or reaching the expected count, ends the probe.
            while (seen.size() < expected && s.waitForReadyRead(2000))
                take();
            break;
        }
    }
    printf("replies %d\n", int(seen.size()));
    // The count must match exactly: with 12 expected, a drained batch from 13 senders makes seen
    // 13 and the result 3.
    return seen.size() == expected ? 0 : 3;
}

// Both paths are fixed when the test is built, from CORVANE_SOURCE_DIR.
QString rig() { return QStringLiteral(CORVANE_SOURCE_DIR "/tools/rig"); }
QString rigFile(const char* name) { return QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/") + QLatin1String(name); }

// Whether this process may make a user namespace with mounts and a network
// of its own, as the rig does without root.
bool userNamespacesAvailable()
{
    // true is run under a new user namespace with root mapped, its own mounts and its own network.
    // Only a normal exit with status 0 within 5 s counts as available.
    QProcess p;
    p.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                                        QStringLiteral("--net"), QStringLiteral("true")});
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList netnsList()
{
    // The first word of each output line is a namespace name, which is why callers split on
    // spaces. If ip cannot run, the output is empty and the list is empty.
    QProcess p;
    p.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")});
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestRigScript : public QObject
{
    Q_OBJECT

    struct Run {
        // status stays -1 when the program did not start, did not finish in time or did not exit
        // normally. pid stays 0 only when it never started.
        int status = -1;
        QString out;
        QString err;
        qint64 pid = 0;
    };
    // Callers that pass nothing run the rig itself in the test's own environment.
    Run run(const QStringList& args, const QString& program = rig(),
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        Run r;
        if (!p.waitForStarted(5000))
            return r;
        // The pid is kept before waiting because the rig's namespace names carry it, and
        // verifyNoNamespaceOf searches for it afterwards.
        r.pid = p.processId();
        // Only a guard against a rig that hangs: a loaded machine may take long.
        if (!p.waitForFinished(120000)) {
            p.terminate(); // the rig cleans up on SIGTERM
            p.waitForFinished(5000);
            r.err = QStringLiteral("the rig did not end in time\n");
            return r;
        }
        // A crash or kill gives -1, so no test expecting a real exit code can pass by accident.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err += QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    // No namespace of that rig run (their names carry the rig's process id).
    void verifyNoNamespaceOf(qint64 rigPid)
    {
        // The dashes on both sides keep the check exact: for pid 123 the mark "-123-" does not
        // match a name holding "-1234-".
        const QString mark = QStringLiteral("-%1-").arg(rigPid);
        for (const QString& line : netnsList())
            QVERIFY2(!line.contains(mark), qPrintable(line));
    }

private slots:
    void initTestCase()
    {
        // Every test below starts the simulator through the rig, so a missing build stops the
        // whole run here.
        QVERIFY2(QFileInfo(QStringLiteral(CORVANE_BIN_DIR "/fixture-sim")).isExecutable(), "fixture-sim is not built");
    }

    void twelveFixturesAndNothingLeft()
    {
        const QString self = QCoreApplication::applicationFilePath();
        // This same test binary is the rig's command, in --probe mode with no count, so it expects
        // 12 replies.
        const Run r = run({rigFile("twelve.json"), QStringLiteral("--"), self, QStringLiteral("--probe")});
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QLatin1String("replies 12")), qPrintable(r.out));
        QString nsPc, nsRig, control;
        qint64 simPid = 0;
        // Only the three lines printed first by probe are parsed here, each recognised by its
        // first word and word count.
        for (const QString& line : r.out.split(QLatin1Char('\n'))) {
            const QStringList w = line.split(QLatin1Char(' '));
            if (w.size() == 3 && w[0] == QLatin1String("ns")) {
                nsPc = w[1];
                nsRig = w[2];
            } else if (w.size() == 2 && w[0] == QLatin1String("pid")) {
                simPid = w[1].toLongLong();
            } else if (w.size() == 2 && w[0] == QLatin1String("control")) {
                control = w[1];
            }
        }
        QVERIFY(!nsPc.isEmpty() && !nsRig.isEmpty() && simPid > 0 && !control.isEmpty());
        const QStringList list = netnsList();
        for (const QString& line : list) {
            // Each name is refused both alone on its line and followed by a space, since a line
            // may carry more after the name.
            QVERIFY2(!line.startsWith(nsPc + QLatin1Char(' ')) && line != nsPc, qPrintable(line));
            QVERIFY2(!line.startsWith(nsRig + QLatin1Char(' ')) && line != nsRig, qPrintable(line));
        }
        verifyNoNamespaceOf(r.pid);
        QVERIFY2(!rigprocess::processExists(simPid), "the simulator still runs");
        // The control path's containing folder, not only the path, has to be gone.
        QVERIFY2(!QFileInfo::exists(QFileInfo(control).path()), qPrintable(QFileInfo(control).path()));
    }

    void withoutRootThroughUserNamespace()
    {
        // As an unprivileged user the rig makes a user namespace of its own;
        // root tries it as nobody.
        QStringList asUser;
        // Under root the test drops to uid and gid 65534 with no groups through setpriv. It first
        // checks that this user can run unshare -Urmn and skips if not.
        if (rigprocess::runningAsRoot()) {
            asUser = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
            QProcess check;
            check.start(QStringLiteral("setpriv"), asUser + QStringList{QStringLiteral("unshare"), QStringLiteral("-Urmn"),
                                                                        QStringLiteral("true")});
            if (!check.waitForFinished(5000) || check.exitCode() != 0)
                QSKIP("no setpriv or no unprivileged user namespaces here");
        } else if (!userNamespacesAvailable()) {
            QSKIP("no unprivileged user namespaces here");
        }
        const QStringList args{rig(), rigFile("twelve.json"), QStringLiteral("--"),
                               QCoreApplication::applicationFilePath(), QStringLiteral("--probe")};
        // run() already uses the rig as its default program, so mid(1) drops it. Under setpriv the
        // rig stays in the list as the command setpriv runs.
        const Run r = asUser.isEmpty() ? run(args.mid(1)) : run(asUser + args, QStringLiteral("setpriv"));
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QLatin1String("replies 12")), qPrintable(r.out));
    }

    void twoHundredFiftyFixtures()
    {
        // The trailing "250" becomes argv[2] of the probe, its expected count.
        const Run r = run({rigFile("many.json"), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                           QStringLiteral("--probe"), QStringLiteral("250")});
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QLatin1String("replies 250")), qPrintable(r.out));
        verifyNoNamespaceOf(r.pid);
    }

    void staleNamespacesOfAKilledRigGo_data()
    {
        QTest::addColumn<bool>("userNamespace");
        QTest::newRow("machine's own /run") << false;
        QTest::newRow("private /run of a user namespace") << true;
    }
    void staleNamespacesOfAKilledRigGo()
    {
        // A rig killed outright leaves its namespaces; the next rig removes them.
        // No process has the id 99999999; the suffix keeps two runs of this
        // test (two build folders at once) apart.
        QFETCH(bool, userNamespace);
        // With test pid 4321 the tag is "99999999-4321" and the names are corv-pc-99999999-4321
        // and corv-rig-99999999-4321.
        const QString tag = QStringLiteral("99999999-%1").arg(QCoreApplication::applicationPid());
        const QString pc = QStringLiteral("corv-pc-") + tag, rg = QStringLiteral("corv-rig-") + tag;
        if (!userNamespace) {
            if (!rigprocess::runningAsRoot())
                QSKIP("only root may add namespaces to this machine's /run/netns");
            for (const QString& n : {pc, rg})
                QCOMPARE(QProcess::execute(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), n}), 0);
            // The rig is given no rig file and only true as the command, so passing means the
            // sweep happened on start-up and the run still succeeded.
            const Run r = run({QStringLiteral("--"), QStringLiteral("true")});
            QCOMPARE(r.status, 0);
            for (const QString& line : netnsList()) {
                const QString name = line.section(QLatin1Char(' '), 0, 0);
                QVERIFY2(name != pc && name != rg, qPrintable(line));
            }
            return;
        }
        // Without root the rig works as root of a user namespace of its own,
        // with /run/netns on a private /run: the stale pair is made there, and
        // the rig is started in that namespace to find it.
        if (!userNamespacesAvailable())
            QSKIP("no unprivileged user namespaces here");
        // sh gets "sh" as $0 and the two names as $1 and $2. shift 2 leaves the rig and its
        // arguments in "$@". A failed setup exits with 20 or 21, which fails the status check, and
        // "rig N" records the rig's own status.
        const QString script = QStringLiteral(
            "mount -t tmpfs corvane-stale /run && mkdir -p /run/netns || exit 20\n"
            "ip netns add \"$1\" && ip netns add \"$2\" || exit 21\n"
            "echo before; ip netns list\n"
            "shift 2\n"
            "\"$@\"; echo \"rig $?\"\n"
            "echo after; ip netns list\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The rig runs without any CORVANE_RIG_USERNS that the test's own environment carries.
        env.remove(QStringLiteral("CORVANE_RIG_USERNS"));
        // Private propagation keeps the tmpfs mounted on /run inside the new mount namespace, so
        // the machine's /run/netns is untouched.
        const Run r = run({QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                           QStringLiteral("--net"), QStringLiteral("--propagation"), QStringLiteral("private"),
                           QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), pc, rg, rig(),
                           QStringLiteral("--"), QStringLiteral("true")},
                          QStringLiteral("unshare"), env);
        QVERIFY2(r.status == 0, qPrintable(r.out + r.err));
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        const qsizetype before = lines.indexOf(QLatin1String("before"));
        const qsizetype after = lines.indexOf(QLatin1String("after"));
        QVERIFY2(before >= 0 && after > before, qPrintable(r.out + r.err));
        QStringList made, left;
        // Lines between the "before" and "after" markers go to made, and lines after "after" go to
        // left. Only the first word of each line is kept.
        for (qsizetype i = before + 1; i < lines.size(); ++i) {
            if (i == after)
                continue;
            (i < after ? made : left).append(lines[i].section(QLatin1Char(' '), 0, 0));
        }
        QVERIFY2(made.contains(pc) && made.contains(rg), qPrintable(r.out));
        QVERIFY2(lines.contains(QLatin1String("rig 0")), qPrintable(r.out + r.err));
        QVERIFY2(!left.contains(pc) && !left.contains(rg), qPrintable(r.out));
    }

    void exitStatusIsTheCommands_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::newRow("success") << QStringLiteral("exit 0") << 0;
        QTest::newRow("failure") << QStringLiteral("exit 7") << 7;
        // run() gives up after 120 s, so a rig that waited for the 600 s sleep would give -1 here
        // rather than 0.
        QTest::newRow("background child left behind") << QStringLiteral("sleep 600 & exit 0") << 0;
    }
    void exitStatusIsTheCommands()
    {
        QFETCH(QString, script);
        QFETCH(int, status);
        // A rig that waited for the sleeping child would not end before run() gives up.
        const Run r = run({rigFile("one.json"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script});
        QCOMPARE(r.status, status);
        verifyNoNamespaceOf(r.pid);
    }

    void terminatedRigCleansUp()
    {
        QProcess p;
        p.start(rig(), {rigFile("one.json"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("echo started; exec sleep 600")});
        QVERIFY(p.waitForStarted(5000));
        // The "started" line shows the command is running, so the SIGTERM reaches a rig with a
        // live command rather than one still setting up.
        QVERIFY(p.waitForReadyRead(120000)); // the command runs
        const qint64 pid = p.processId();
        p.terminate();
        QVERIFY2(p.waitForFinished(120000), "the rig waited for its command");
        // 143 is 128 plus SIGTERM's number 15, the usual status of a command ended by that signal.
        QCOMPARE(p.exitCode(), 143);
        verifyNoNamespaceOf(pid);
    }

    void secondInterface()
    {
        // The probe's interface listing is checked for the pc address on pc0 and the second
        // address on pc1.
        const Run r = run({QStringLiteral("--second-iface"), QStringLiteral("10.1.2.3/24"), QStringLiteral("--pc-addr"),
                           QStringLiteral("2.0.0.5/8"), rigFile("one.json"), QStringLiteral("--"),
                           QCoreApplication::applicationFilePath(), QStringLiteral("--probe-iface")});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QLatin1String("iface pc0 2.0.0.5/8")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QLatin1String("iface pc1 10.1.2.3/24")), qPrintable(r.out));
        verifyNoNamespaceOf(r.pid);
    }

    void simulatorFromTheBuildFolderCtestNames_data()
    {
        QTest::addColumn<bool>("withBinDir");
        QTest::addColumn<int>("status");
        QTest::newRow("CORVANE_BIN_DIR set") << true << 0;
        QTest::newRow("nowhere to be found") << false << 125;
    }
    void simulatorFromTheBuildFolderCtestNames()
    {
        // A copy of the rig with no build/normal beside it, and a command
        // whose folder holds no simulator.
        QFETCH(bool, withBinDir);
        QFETCH(int, status);
        // The rig copy lives under tools/ in a temporary folder, with owner read, write and
        // execute set so it can run.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("tools"))));
        const QString copy = dir.filePath(QStringLiteral("tools/rig"));
        QVERIFY(QFile::copy(rig(), copy));
        QVERIFY(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With CORVANE_FIXTURE_SIM removed, the copy must find the simulator through
        // CORVANE_BIN_DIR. That gives status 0, where the command passes only if
        // CORVANE_RIG_CONTROL is set. Without it the status is 125 and the stated message appears.
        env.remove(QStringLiteral("CORVANE_FIXTURE_SIM"));
        if (withBinDir)
            env.insert(QStringLiteral("CORVANE_BIN_DIR"), QStringLiteral(CORVANE_BIN_DIR));
        else
            env.remove(QStringLiteral("CORVANE_BIN_DIR"));
        const Run r = run({rigFile("one.json"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("test -n \"$CORVANE_RIG_CONTROL\"")},
                          copy, env);
        QVERIFY2(r.status == status, qPrintable(r.out + r.err));
        if (!withBinDir)
            QVERIFY2(r.err.contains(QLatin1String("fixture-sim not found")), qPrintable(r.err));
        verifyNoNamespaceOf(r.pid);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // With a rig file but no "--" and command, the refusal on stderr has to mention tools/rig.
        QTest::newRow("no command") << QStringList{rigFile("one.json")} << QStringLiteral("tools/rig");
        QTest::newRow("missing rig file") << QStringList{QStringLiteral("/nonexistent.json"), QStringLiteral("--"), QStringLiteral("true")}
                                          << QStringLiteral("cannot read the rig file");
        QTest::newRow("rig file with an error")
            << QStringList{QStringLiteral(CORVANE_SOURCE_DIR "/tests/tools/bad-rig.json"), QStringLiteral("--"), QStringLiteral("true")}
            << QStringLiteral("unknown fixture field");
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = run(args);
        // Any nonzero status passes, but the message must match and no namespace may be left.
        QVERIFY(r.status != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        verifyNoNamespaceOf(r.pid);
    }
};

int main(int argc, char** argv)
{
    // Both --probe and --probe-iface start with "--probe". A non-numeric count makes atoi give 0,
    // and the probe then returns 0 at once with "replies 0".
    if (argc > 1 && QByteArray(argv[1]).startsWith("--probe")) {
        QCoreApplication app(argc, argv);
        return probe(QString::fromLatin1(argv[1]), argc > 2 ? atoi(argv[2]) : 12);
    }
    // Any other first argument runs the test class as usual.
    return testenv::runTests<QCoreApplication, TestRigScript>(argc, argv, __FILE__);
}

#include "test_rig_script.moc"
