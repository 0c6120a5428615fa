// The window program's own `main`, run as a whole in a child process: each
// child starts the program's `main` with a prepared settings store and
// arguments, looks at what it set up once the event loop runs, quits, and
// prints what it saw. Registered to run inside a private network namespace,
// since it builds the real window.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QtTest>

#include <optional>

#include "main-window.h"
#include "app-seams.h"
#include "child-lines.h"
#include "device-info.h"
#include "fifo-holder.h"
#include "modal-answerer.h"
#include "rdm-eventlog.h"
#include "settings.h"
#include "startup.h"
#include "test-main.h"

// Renaming `main` here lets the program's own `main.cpp` be compiled into this test binary as
// `corvaneGuiMain`, which `childMain` then calls; the `#undef` gives the test its own `main` again
// further down.
#define main corvaneGuiMain
#include "main.cpp"
#undef main

namespace {
// Runs once the program's event loop has started.
void lookAround()
{
    // `qInstallMessageHandler` returns the handler it replaces, so installing null and then
    // putting that handler straight back reads the current handler without changing it; skipping
    // the reinstall would send the later `qDebug` line past the log.
    const QtMessageHandler handler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(handler);
    // Prints 1 only when the program installed `RDMMessageHandler`; the parent expects 1 exactly
    // in logging mode.
    printLine(QStringLiteral("handler=%1").arg(handler == RDMMessageHandler));

    // Beneath the application style sheet's wrapper.
    const QString sheet = qApp->styleSheet();
    // The sheet is put back before it is printed, so the rest of the run keeps the program's own
    // sheet.
    qApp->setStyleSheet(QString());
    printLine(QStringLiteral("style=") + QString::fromLatin1(QApplication::style()->metaObject()->className()));
    qApp->setStyleSheet(sheet);
    printLine(QStringLiteral("sheet=") + sheet);
    // `name()` gives the colour as `#rrggbb`, so the parent can compare the text with `#353535`.
    printLine(QStringLiteral("window=") + QApplication::palette().color(QPalette::Window).name());
    printLine(QStringLiteral("points=%1").arg(QApplication::font().pointSize()));
    // Counts the sizes the window icon offers; the parent expects 6.
    printLine(QStringLiteral("icon sizes=%1").arg(QApplication::windowIcon().availableSizes().size()));

    // Only a `MainWindow` prints `shown`, `geometry` and `path`; with none among the top-level
    // widgets, those lines are missing and the parent's comparison fails.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(w);
        if (!window)
            continue;
        printLine(QStringLiteral("shown=%1").arg(window->isVisible()));
        printLine(QStringLiteral("geometry=%1x%2+%3+%4")
                      .arg(window->width())
                      .arg(window->height())
                      .arg(window->pos().x())
                      .arg(window->pos().y()));
        printLine(QStringLiteral("path=") +
                  window->findChild<QLineEdit*>(QStringLiteral("firmwarePathEdit"))->text());
    }
    // Goes through whichever handler is installed; the parent finds it on standard error only in
    // logging mode.
    qDebug() << "said during the run";

    // Asked to, the run goes on until its first discovery has ended.
    if (!qEnvironmentVariableIsEmpty("CORVANE_MAIN_DISCOVER")) {
        // Parented to the application, so the timer goes with it and no other owner is needed.
        auto* poll = new QTimer(qApp);
        // A heap flag outlives each call of the lambda, which captures only the pointer; it
        // records that discovery was seen running, so the poll does not quit before discovery has
        // begun.
        auto* started = new bool(false);
        // Every 5 ms this looks for the discover button. Text starting with "Stop Discovery" marks
        // a running discovery. Any other text after that marks its end, which prints
        // `discovered=1` and quits.
        QObject::connect(poll, &QTimer::timeout, qApp, [poll, started] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* button = w->findChild<QPushButton*>(QStringLiteral("discoverRdmButton"));
                if (!button)
                    continue;
                if (button->text().startsWith(QStringLiteral("Stop Discovery")))
                    *started = true;
                else if (*started) {
                    // Stopping first means no later timeout reads the flag once it has been freed.
                    poll->stop();
                    delete started;
                    printLine(QStringLiteral("discovered=1"));
                    QCoreApplication::quit();
                }
            }
        });
        poll->start(5);
        // This skips the plain quit at the end, so the run lasts until the poll quits it.
        return;
    }

    // With an answer to give, the user switches logging mode instead of closing.
    const QByteArray answer = qgetenv("CORVANE_MAIN_SWITCH");
    // "Yes" answers the mode question with Yes; any other non-empty value answers with Close.
    if (!answer.isEmpty()) {
        // The answerer must exist before the click, since the click raises a modal box that would
        // otherwise wait for a user.
        auto* answerer = new ModalAnswerer(qApp);
        answerer->answer(answer == "Yes" ? QMessageBox::Yes : QMessageBox::Close);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* button = w->findChild<QPushButton*>(QStringLiteral("loggingButton")))
                button->click();
        }
    }
    // Ending the event loop makes `corvaneGuiMain` return, so `childMain` can print its result.
    QCoreApplication::quit();
}

int childMain(int argc, char** argv)
{
    // Replaces the program's URL opener with one that only prints, so no viewer starts; the parent
    // checks the `opened=` line.
    appseams::setOpenUrl([](const QUrl& url) {
        printLine(QStringLiteral("opened=") + url.toString());
        return true;
    });
    // The restart becomes a printed line of its arguments joined by `|` instead of a new process,
    // for example `restarted with=fw.alf`.
    appseams::setStartDetached([](const QString&, const QStringList& arguments, const QString&) {
        printLine(QStringLiteral("restarted with=") + arguments.join('|'));
        return true;
    });
    // Runs inside the application's construction, before the program's own steps.
    qAddPreRoutine([] { QTimer::singleShot(0, qApp, lookAround); });
    // The result is reported as a line and the child always exits with 0, so the parent checks
    // `returned=0` by text.
    const int rc = corvaneGuiMain(argc, argv);
    printLine(QStringLiteral("returned=%1").arg(rc));
    return 0;
}
} // namespace

class TestStartupMain : public QObject {
    Q_OBJECT
private slots:
    void init();
    void runs_data();
    void runs();
    void logThatIsAFifo_data();
    void logThatIsAFifo();
};

void TestStartupMain::init()
{
    // `init` runs before each data row, so one row's `DebugMode`, counter or log cannot carry over
    // into the next.
    QSettings(settingsOrganisation(), settingsApplication()).clear();
    QFile::remove(QStringLiteral("operations.log"));
}

void TestStartupMain::runs_data()
{
    // For both columns, an invalid variant leaves the key unwritten, as on a first start.
    QTest::addColumn<QVariant>("debugMode"); // invalid: absent
    QTest::addColumn<QVariant>("counter");   // invalid: absent
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("logging");
    QTest::addColumn<bool>("opensLog");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("switchAnswer"); // empty: the run just ends

    QTest::newRow("first start") << QVariant() << QVariant() << QStringList() << false << false << QString()
                                 << QString();
    QTest::newRow("logging, counter absent") << QVariant(true) << QVariant() << QStringList() << true << true
                                             << QString() << QString();
    QTest::newRow("logging, counter 0") << QVariant(true) << QVariant(0) << QStringList() << true << true
                                        << QString() << QString();
    // With `DebugMode` on and the counter at -1, the log is written but not opened; at 0 or absent
    // it is opened.
    QTest::newRow("logging, counter -1") << QVariant(true) << QVariant(-1) << QStringList() << true << false
                                         << QString() << QString();
    QTest::newRow("logging off, counter 0") << QVariant(false) << QVariant(0) << QStringList() << false << false
                                            << QString() << QString();
    // A non-ASCII path checks that the argument reaches the firmware path edit unchanged.
    QTest::newRow("firmware path")
        << QVariant() << QVariant() << QStringList{QStringLiteral("/data/Fixture \u00e4.alf")} << false << false
        << QStringLiteral("/data/Fixture \u00e4.alf") << QString();
    // Only the first argument becomes the path; the rest are ignored.
    QTest::newRow("further arguments unused")
        << QVariant() << QVariant() << QStringList{QStringLiteral("one.alf"), QStringLiteral("two.alf"), QStringLiteral("3")}
        << false << false << QStringLiteral("one.alf") << QString();
    // Switching logging off opens the log of the run that ends; switching it on does not.
    QTest::newRow("logging switched off") << QVariant(true) << QVariant() << QStringList{QStringLiteral("fw.alf")}
                                          << true << true << QStringLiteral("fw.alf") << QStringLiteral("Close");
    // Here logging is off when the run starts (handler=0), and the Yes answer still leads to a
    // restart with the same arguments.
    QTest::newRow("logging switched on") << QVariant(false) << QVariant() << QStringList{QStringLiteral("fw.alf")}
                                         << false << false << QStringLiteral("fw.alf") << QStringLiteral("Yes");
}

void TestStartupMain::runs()
{
    QFETCH(QVariant, debugMode);
    QFETCH(QVariant, counter);
    QFETCH(QStringList, arguments);
    QFETCH(bool, logging);
    QFETCH(bool, opensLog);
    QFETCH(QString, path);
    QFETCH(QString, switchAnswer);
    {
        // The scope ends the `QSettings` object, which writes the values out before the child
        // starts and reads them.
        QSettings settings(settingsOrganisation(), settingsApplication());
        if (debugMode.isValid())
            settings.setValue(QStringLiteral("DebugMode"), debugMode);
        if (counter.isValid())
            settings.setValue(QStringLiteral("debugModeCounter"), counter);
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This variable makes the same test binary run `childMain` instead of the tests.
    env.insert(QStringLiteral("CORVANE_MAIN_CHILD"), QStringLiteral("1"));
    if (!switchAnswer.isEmpty())
        env.insert(QStringLiteral("CORVANE_MAIN_SWITCH"), switchAnswer);
    child.setProcessEnvironment(env);
    // Sharing the working directory lets both processes mean the same `operations.log`.
    child.setWorkingDirectory(QDir::currentPath());
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // Waits up to two minutes for the child, since it builds the real window.
    QVERIFY(child.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(errors));
    const QStringList seen = printedLines(child);

    // Expected order: `lookAround`'s lines, then the restart line, then the opened log, then the
    // return value.
    QStringList expected = {
        QStringLiteral("handler=%1").arg(logging),
        QStringLiteral("style=QFusionStyle"),
        QStringLiteral("sheet=QLineEdit::placeholder {  color: #cccccc;}"),
        QStringLiteral("window=#353535"),
        QStringLiteral("points=14"),
        QStringLiteral("icon sizes=6"),
        QStringLiteral("shown=1"),
        QStringLiteral("geometry=850x700+100+100"),
        QStringLiteral("path=") + path,
    };
    if (!switchAnswer.isEmpty())
        expected << QStringLiteral("restarted with=") + arguments.join('|');
    if (opensLog)
        expected << QStringLiteral("opened=") +
                        QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("operations.log"))).toString();
    expected << QStringLiteral("returned=0");
    QCOMPARE(seen, expected);

    // In logging mode the run's messages are in the log and on standard error.
    QCOMPARE(QFileInfo::exists(QStringLiteral("operations.log")), logging);
    QCOMPARE(errors.contains(QStringLiteral("Debug: said during the run\n")), logging);
    // A switch flips `DebugMode`: a run in logging mode answered with Close leaves it false, and
    // one not logging answered with Yes leaves it true.
    if (!switchAnswer.isEmpty()) {
        QCOMPARE(QSettings(settingsOrganisation(), settingsApplication()).value(QStringLiteral("DebugMode")).toBool(),
                 !logging);
    }
}

void TestStartupMain::logThatIsAFifo_data()
{
    QTest::addColumn<bool>("readerHolds");
    // With no reader, a blocking open of a FIFO for writing would wait forever; the run must still
    // reach the window.
    QTest::newRow("nobody reads it") << false;
    // The open for writing succeeds then; a reader that never reads would
    // hold the program once the pipe is full.
    QTest::newRow("a reader holds it open") << true;
}

// Logging mode with a FIFO named operations.log: the window opens and
// discovers, the log is neither written nor opened, and the refusal is said
// once on standard error.
void TestStartupMain::logThatIsAFifo()
{
    QFETCH(bool, readerHolds);
    QSettings(settingsOrganisation(), settingsApplication()).setValue(QStringLiteral("DebugMode"), true);
    // An optional holds a reader only in one row, and `reset` below lets that reader go before the
    // FIFO is removed.
    std::optional<FifoHolder> holder;
    if (readerHolds) {
        holder.emplace(QStringLiteral("operations.log"));
        QVERIFY2(holder->held(), "no reader holds the FIFO");
    } else {
        // `mkfifo` must succeed (exit 0), or the row tests an ordinary missing file instead.
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {QStringLiteral("operations.log")}), 0);
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_MAIN_CHILD"), QStringLiteral("1"));
    // Discovery mode keeps the run alive until a full discovery, showing the program got past the
    // log set-up and kept working.
    env.insert(QStringLiteral("CORVANE_MAIN_DISCOVER"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(QDir::currentPath());
    child.start(QCoreApplication::applicationFilePath(), {});
    const bool ended = child.waitForFinished(60000);
    // Killing the child on timeout keeps a child stuck on the FIFO from outliving the test.
    if (!ended)
        child.kill();
    QVERIFY2(ended, "the program did not get past the log");
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(errors));
    const QStringList seen = printedLines(child);
    QVERIFY2(seen.contains(QStringLiteral("handler=1")), qPrintable(seen.join('\n')));
    QVERIFY2(seen.contains(QStringLiteral("shown=1")), qPrintable(seen.join('\n')));
    QVERIFY2(seen.contains(QStringLiteral("discovered=1")), qPrintable(seen.join('\n')));
    // No `opened=` line at all: the FIFO is never handed to the URL opener.
    QVERIFY2(!seen.join('\n').contains(QStringLiteral("opened=")), qPrintable(seen.join('\n')));
    QCOMPARE(seen.last(), QStringLiteral("returned=0"));

    const QString refusal =
        QStringLiteral("operations.log cannot be written (not a regular file); messages go to standard error only.\n");
    // Exactly one refusal, not one per message.
    QCOMPARE(errors.count(refusal), 1);
    QVERIFY(errors.contains(QStringLiteral("Debug: Discovery Complete1:")));
    QVERIFY(errors.contains(QStringLiteral("Debug: said during the run\n")));
    const QFileInfo log(QStringLiteral("operations.log"));
    // The FIFO must still be there as it was, not replaced by a link.
    QVERIFY(log.exists() && !log.isSymLink());
    holder.reset();
    QFile::remove(QStringLiteral("operations.log"));
}

int main(int argc, char** argv)
{
    // In the child, neither isolation nor QTest runs; `childMain` builds its own application
    // through the program's `main`.
    if (!qEnvironmentVariableIsEmpty("CORVANE_MAIN_CHILD"))
        return childMain(argc, argv);
    testenv::isolate();
    QApplication app(argc, argv);
    TestStartupMain tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_startup_main.moc"
