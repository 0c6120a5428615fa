// The child-process runner of the firmware tab, driven with the stand-in
// utility (it runs under tools/rig, as every test that starts a utility does).
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "standin-utility.h"
#include "test-main.h"
#include "utility-runner.h"

class TestUtilityRunner : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();
    void program();
    void argumentLists();
    void recordsTheExactArguments();
    void piecesInOrder();
    void characterCutBetweenPieces();
    void exitStatus_data();
    void exitStatus();
    void errorOutputKept();
    void staysLiveWhileWaiting();
    void missingProgram();
    void processBelongsToTheOwner();

private:
    QTemporaryDir* m_dir = nullptr;
    StandInUtility* m_standIn = nullptr;
};

void TestUtilityRunner::init()
{
    delete m_standIn;
    delete m_dir;
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_standIn = new StandInUtility(m_dir->path());
    QVERIFY(m_standIn->install());
}

// init leaves the last pair alive, so only the end of the whole case frees it.
void TestUtilityRunner::cleanupTestCase()
{
    delete m_standIn;
    m_standIn = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

// The utility's name is appended with exactly one separator, whether or not the folder ends in a
// slash.
void TestUtilityRunner::program()
{
    QCOMPARE(UtilityRunner::programIn(QStringLiteral("/opt/rigwright/bin")),
             QStringLiteral("/opt/rigwright/bin/corvane-artnet"));
    QCOMPARE(UtilityRunner::programIn(QStringLiteral("/opt/rigwright/bin/")),
             QStringLiteral("/opt/rigwright/bin/corvane-artnet"));
}

// The lists are compared element by element: the path with a space stays one argument, and the "-s
// " element is expected exactly as written, trailing space included.
void TestUtilityRunner::argumentLists()
{
    QCOMPARE(UtilityRunner::discoveryArguments(QStringLiteral("2.0.0.1"), QStringLiteral("/fw/a b.alf")),
             (QStringList{"-s ", "2.0.0.1", "-t", "-i", "-f", "/fw/a b.alf"}));
    QCOMPARE(UtilityRunner::uploadArguments(QStringLiteral("/fw/a b.alf"), QStringLiteral("2.0.0.1"),
                                            QStringLiteral("2.0.0.10")),
             (QStringList{"-i", "-f", "/fw/a b.alf", "-m", "-s ", "2.0.0.1", "-d", "2.0.0.10"}));
}

void TestUtilityRunner::recordsTheExactArguments()
{
    const QStringList args =
        UtilityRunner::uploadArguments(QStringLiteral("/fw/it's \"new\".alf"), QStringLiteral("2.0.0.1"),
                                       QStringLiteral("2.0.0.10"));
    UtilityRunner runner(this);
    QVERIFY(runner.start(m_standIn->program(), args));
    runner.waitUntilFinished();
    QCOMPARE(m_standIn->calls(), QList<QStringList>{args});
    QCOMPARE(m_standIn->calls().first().at(4), QStringLiteral("-s "));
}

void TestUtilityRunner::piecesInOrder()
{
    QVERIFY(m_standIn->play(StandInPlay()
                                .print("    blockCount=3\n    progress=F")
                                .waitFor("one")
                                .print(" -")
                                .waitFor("two")
                                .print(" LG\n# Firmware uploaded successfully\n")));
    UtilityRunner runner(this);
    QStringList pieces;
    connect(&runner, &UtilityRunner::output, this, [&](const QString& text) {
        pieces << text;
        if (pieces.size() == 1)
            m_standIn->release(QStringLiteral("one"));
        else if (pieces.size() == 2)
            m_standIn->release(QStringLiteral("two"));
    });
    QVERIFY(runner.start(m_standIn->program(), {}));
    runner.waitUntilFinished();
    QCOMPARE(pieces,
             (QStringList{"    blockCount=3\n    progress=F", " -", " LG\n# Firmware uploaded successfully\n"}));
    QVERIFY(runner.hasFinished());
    QVERIFY(runner.exitedCleanly());
}

void TestUtilityRunner::characterCutBetweenPieces()
{
    // "ä" is C3 A4; the pipe gets the first byte alone.
    QVERIFY(m_standIn->play(StandInPlay().print("longName=\xc3").waitFor("rest").print("\xa4\n")));
    UtilityRunner runner(this);
    QString all;
    int pieces = 0;
    connect(&runner, &UtilityRunner::output, this, [&](const QString& text) {
        all += text;
        ++pieces;
        m_standIn->release(QStringLiteral("rest"));
    });
    QVERIFY(runner.start(m_standIn->program(), {}));
    // If the runner holds back the lone lead byte and emits nothing, the handler never runs; this
    // timer still releases "rest" so the wait can end.
    QTimer::singleShot(500, this, [&] { m_standIn->release(QStringLiteral("rest")); });
    runner.waitUntilFinished();
    QCOMPARE(all, QStringLiteral("longName=\u00e4\n"));
    QVERIFY(!all.contains(QChar::ReplacementCharacter));
}

void TestUtilityRunner::exitStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("clean");
    // Only exit code 0 counts as a clean exit; any other code is still a normal exit.
    QTest::newRow("0") << 0 << true;
    QTest::newRow("1") << 1 << false;
    QTest::newRow("3") << 3 << false;
}

void TestUtilityRunner::exitStatus()
{
    QFETCH(int, status);
    QFETCH(bool, clean);
    QVERIFY(m_standIn->play(StandInPlay().print("x\n").exitWith(status)));
    UtilityRunner runner(this);
    QSignalSpy finished(&runner, &UtilityRunner::finished);
    QVERIFY(runner.start(m_standIn->program(), {}));
    runner.waitUntilFinished();
    // finished comes exactly once, carrying the code and the exit status.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toInt(), status);
    QCOMPARE(finished.first().at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
    QCOMPARE(runner.exitCode(), status);
    QCOMPARE(runner.exitedCleanly(), clean);
    QVERIFY(!runner.isRunning());
}

// Standard error is not handed on piece by piece but kept whole for the end.
void TestUtilityRunner::errorOutputKept()
{
    // Two error writes 50 ms apart must come back joined as one string, decoded as UTF-8, while
    // only "out\n" goes through output.
    QVERIFY(m_standIn->play(StandInPlay()
                                .print("out\n")
                                .printError("Error: one\n")
                                .pause(50)
                                .printError("Error: \xc3\xa4 two\n")
                                .exitWith(1)));
    UtilityRunner runner(this);
    QStringList pieces;
    connect(&runner, &UtilityRunner::output, this, [&pieces](const QString& t) { pieces << t; });
    QVERIFY(runner.start(m_standIn->program(), {}));
    runner.waitUntilFinished();
    QCOMPARE(pieces.join(QString()), QStringLiteral("out\n"));
    QCOMPARE(runner.errorOutput(), QStringLiteral("Error: one\nError: \u00e4 two\n"));
    QCOMPARE(runner.exitCode(), 1);
}

// The wait is a local event loop: timers of the window go on meanwhile.
void TestUtilityRunner::staysLiveWhileWaiting()
{
    QVERIFY(m_standIn->play(StandInPlay().waitFor("end").print("done\n")));
    UtilityRunner runner(this);
    bool ticked = false;
    QTimer::singleShot(50, this, [&] {
        ticked = true;
        QVERIFY(runner.isRunning());
        m_standIn->release(QStringLiteral("end"));
    });
    QVERIFY(runner.start(m_standIn->program(), {}));
    runner.waitUntilFinished();
    QVERIFY(ticked);
    QVERIFY(runner.hasFinished());
}

void TestUtilityRunner::missingProgram()
{
    QVERIFY(m_standIn->remove());
    UtilityRunner runner(this);
    QSignalSpy finished(&runner, &UtilityRunner::finished);
    QVERIFY(!runner.start(m_standIn->program(), {}));
    runner.waitUntilFinished();
    QCOMPARE(finished.size(), 0);
    QVERIFY(!runner.exitedCleanly());
    QVERIFY(m_standIn->calls().isEmpty());
}

// The process object is a child of the owner for the run and goes after it.
void TestUtilityRunner::processBelongsToTheOwner()
{
    // The process exists as a child from construction, before start. The count is read only after
    // deferred deletions are processed, so a process freed with deleteLater counts as gone.
    QObject owner;
    {
        UtilityRunner runner(&owner);
        QCOMPARE(owner.findChildren<QProcess*>().size(), 1);
        QVERIFY(runner.start(m_standIn->program(), {}));
        runner.waitUntilFinished();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(owner.findChildren<QProcess*>().size(), 0);
}

CORVANE_TEST_MAIN_CORE(TestUtilityRunner)
#include "test_utility_runner.moc"
