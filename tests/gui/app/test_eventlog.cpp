/*
 * Tests the message handler that writes each Qt message as a time-stamped line to operations.log
 * in the working directory and also to standard error. Most tests call the handler directly
 * through emitMessage and read the file back with logLines. The process tests start this same
 * program again as a child, selected by an environment variable that main checks first, so that
 * the installed handler, qFatal and the refusal notices happen in a separate process. init deletes
 * the log before each test. This makes every line count start from no file.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <optional>

#include "app-seams.h"
#include "fifo-holder.h"
#include "rdm-eventlog.h"
#include "settings.h"
#include "startup.h"
#include "test-main.h"

namespace {
// This test program again, as the child that installs the handler and speaks.
void startChild(QProcess& child, const char* mode)
{
    // Copies the parent's environment so the child sees the same settings, and adds the mode
    // variable that main checks to take the child path instead of running the tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_EVENTLOG_CHILD"), QString::fromLatin1(mode));
    child.setProcessEnvironment(env);
    // Same working directory as the parent, so the child's operations.log is the file the parent
    // later reads with logLines.
    child.setWorkingDirectory(QDir::currentPath());
    child.start(QCoreApplication::applicationFilePath(), {});
}

// Runs the child that writes one debug line and one warning; both reach its
// standard error, after `before` (where the refusal of a log that cannot be
// written is said).
void runPlainChild(const QString& before = QString())
{
    QProcess child;
    startChild(child, "plain");
    // A timeout makes waitForFinished return false, and this fails the test instead of letting it
    // hang on a child that is blocked.
    QVERIFY2(child.waitForFinished(30000), "the child did not end");
    QCOMPARE(child.exitCode(), 0);
    // The whole standard error is compared exactly. Any refusal notice must therefore appear once
    // and before the first message; with `before` empty the expected text is "Debug: hello
    // child\nWarning: careful\n".
    QCOMPARE(QString::fromLocal8Bit(child.readAllStandardError()),
             before + QStringLiteral("Debug: hello child\nWarning: careful\n"));
}

QString refusalLine(const char* reason)
{
    // For example, refusalLine("a symbolic link") gives "operations.log cannot be written (a
    // symbolic link); messages go to standard error only.\n".
    return QStringLiteral("operations.log cannot be written (%1); messages go to standard error only.\n")
        .arg(QLatin1String(reason));
}

QStringList logLines()
{
    QFile f(QStringLiteral("operations.log"));
    // A missing or unreadable log gives an empty list, which the tests count as zero lines.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline, so one written message counts
    // as one line.
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

void emitMessage(QtMsgType type, const QString& text)
{
    // A default-constructed context carries no file, line or function, so only the type and the
    // text can shape the written line.
    QMessageLogContext context;
    RDMMessageHandler(type, context, text);
}
} // namespace

class TestEventLog : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test, so each one starts without a log and lines from earlier tests cannot
    // mix in.
    void init() { QFile::remove(QStringLiteral("operations.log")); }

    void lineFormat_data();
    void lineFormat();
    void appendsToExistingFile();
    void fatalAbortsAfterLogging();
    void childWritesStandardError();
    void symlinkIsNotFollowed();
    void refusedLogMessagesStillReachStandardError_data();
    void refusedLogMessagesStillReachStandardError();
    void logAtExitDecision_data();
    void logAtExitDecision();
    void logOpenedByAbsolutePathOnlyWhenPresent();
};

void TestEventLog::lineFormat_data()
{
    // Each row uses three columns: the message type (as an int), the message, and the expected
    // text after the time stamp.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("debug") << int(QtDebugMsg) << "abc" << "Debug: abc";
    QTest::newRow("info") << int(QtInfoMsg) << "abc" << "Info: abc";
    QTest::newRow("warning") << int(QtWarningMsg) << "abc" << "Warning: abc";
    QTest::newRow("critical") << int(QtCriticalMsg) << "abc" << "Critical: abc";
    // A literal %1 in the message must come through unchanged.
    QTest::newRow("percent-one kept") << int(QtDebugMsg) << "value %1 stays" << "Debug: value %1 stays";
    // An empty message still gives the level and its trailing blank.
    QTest::newRow("empty") << int(QtDebugMsg) << "" << "Debug: ";
    QTest::newRow("UTF-8") << int(QtDebugMsg) << QStringLiteral("Gr\u00fc\u00dfe \u2713") << QStringLiteral("Debug: Gr\u00fc\u00dfe \u2713");
    // Quotes and a backslash are written exactly as given, without escaping.
    QTest::newRow("quoted fixture text") << int(QtDebugMsg) << "name: \"Spot\\n01\"" << "Debug: name: \"Spot\\n01\"";
    // A type that has no level text of its own gives an empty text.
    QTest::newRow("other type") << 5 << "abc" << "";
}

void TestEventLog::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, text);
    // logLevelText on its own must give the same text that follows the stamp in the file.
    QCOMPARE(logLevelText(QtMsgType(type), message), text);
    QDateTime before = QDateTime::currentDateTime();
    // Drops the milliseconds because the stamp holds whole seconds. For example, 12:00:05.700
    // becomes 12:00:05, and a stamp of 12:00:05 still passes before <= written.
    before.setTime(QTime(before.time().hour(), before.time().minute(), before.time().second()));
    emitMessage(QtMsgType(type), message);
    const QDateTime after = QDateTime::currentDateTime();
    const QStringList lines = logLines();
    // One message gives exactly one line, even for the empty message and for type 5.
    QCOMPARE(lines.size(), 1);
    // Date, time and one blank. Whatever follows the match must equal the expected text exactly.
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} "));
    const QRegularExpressionMatch m = stamp.match(lines.first());
    QVERIFY2(m.hasMatch(), qPrintable(lines.first()));
    QCOMPARE(lines.first().mid(m.capturedLength()), text);
    // The local time at which the line was written, hours counted to 24.
    const QDateTime written =
        QDateTime::fromString(m.captured(0).trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(written.isValid());
    // Parsing with HH checks the 24-hour clock. A stamp of 03:04 written at 15:04 would fall
    // before `before` and fail.
    QVERIFY2(before <= written && written <= after, qPrintable(m.captured(0)));
}

void TestEventLog::appendsToExistingFile()
{
    {
        QFile f(QStringLiteral("operations.log"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        // A line from an earlier run with a fixed stamp. If the handler truncated the log on open,
        // only two lines would remain.
        f.write("1999-03-03 09:05:03 Debug: earlier run\n");
    }
    emitMessage(QtDebugMsg, QStringLiteral("first"));
    emitMessage(QtWarningMsg, QStringLiteral("second"));
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("1999-03-03 09:05:03 Debug: earlier run"));
    // endsWith, because the new lines carry the current time stamp.
    QVERIFY(lines[1].endsWith(QStringLiteral(" Debug: first")));
    QVERIFY(lines[2].endsWith(QStringLiteral(" Warning: second")));
}

// The child side of the process tests: installs the handler and speaks.
static int runChild(const QByteArray& mode)
{
    // Installs the real handler, so qDebug, qWarning and qFatal all go through it as in the
    // application.
    qInstallMessageHandler(RDMMessageHandler);
    // qFatal aborts the process, so in fatal mode the two plain messages are never reached.
    if (mode == "fatal")
        qFatal("boom %s", "now");
    qDebug("hello child");
    qWarning("careful");
    return 0;
}

void TestEventLog::fatalAbortsAfterLogging()
{
    QProcess child;
    startChild(child, "fatal");
    QVERIFY(child.waitForFinished(30000));
    // The abort ends the child as a crash, not with an exit code.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // contains rather than an exact comparison, since the abort may add its own output after the
    // message.
    QVERIFY(QString::fromLocal8Bit(child.readAllStandardError()).contains(QStringLiteral("Fatal: boom now\n")));
    const QStringList lines = logLines();
    // The fatal line must already be in the log when the process aborts.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().endsWith(QStringLiteral(" Fatal: boom now")));
}

void TestEventLog::childWritesStandardError()
{
    runPlainChild();
    // The child's two messages also reach the log, which it shares with the parent through the
    // working directory.
    QCOMPARE(logLines().size(), 2);
}

void TestEventLog::symlinkIsNotFollowed()
{
    // The link points to an absolute path, so it resolves the same way wherever it is read from.
    const QString target = QDir::current().absoluteFilePath(QStringLiteral("elsewhere.txt"));
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious\n");
    }
    // operations.log becomes a link to the precious file. A handler that followed links would
    // append to it.
    QVERIFY(QFile::link(target, QStringLiteral("operations.log")));
    emitMessage(QtDebugMsg, QStringLiteral("must not land in the target"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("precious\n"));
    // QFile::remove on a link deletes the link itself. The target is removed separately, because
    // init only deletes operations.log.
    QFile::remove(QStringLiteral("operations.log"));
    QFile::remove(target);
}

void TestEventLog::refusedLogMessagesStillReachStandardError_data()
{
    // `planted` selects what occupies the log's name ("link", "fifo" or "held fifo"); `reason` is
    // the text expected inside the refusal notice.
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("reason");
    // A link to a file that does not exist yet: following it would create the file.
    QTest::newRow("link to a missing file") << "link" << "a symbolic link";
    // Nobody reading: opening it for writing fails by itself.
    QTest::newRow("FIFO nobody reads") << "fifo" << "not a regular file";
    // A reader there: the open succeeds, and only the file's type refuses it.
    QTest::newRow("FIFO a reader holds open") << "held fifo" << "not a regular file";
}

// Something other than a regular file under the log's name: the child neither
// follows it, waits on it nor writes into it, and says so once.
void TestEventLog::refusedLogMessagesStillReachStandardError()
{
    QFETCH(QString, planted);
    QFETCH(QString, reason);
    const QString target = QDir::current().absoluteFilePath(QStringLiteral("planted.txt"));
    // Empty unless the FIFO needs a reader. It is reset before the log is removed.
    std::optional<FifoHolder> holder;
    if (planted == QLatin1String("link"))
        QVERIFY(QFile::link(target, QStringLiteral("operations.log")));
    else if (planted == QLatin1String("fifo"))
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {QStringLiteral("operations.log")}), 0);
    else {
        holder.emplace(QStringLiteral("operations.log"));
        // The holder must really hold the FIFO open, or this row would only repeat the unread FIFO
        // case.
        QVERIFY2(holder->held(), "no reader holds the FIFO");
    }

    // The exact standard error proves the notice appears once and before the messages. Finishing
    // within the wait proves the child did not block on the FIFO.
    runPlainChild(refusalLine(qPrintable(reason)));
    const QFileInfo log(QStringLiteral("operations.log"));
    if (planted == QLatin1String("link")) {
        // The target must still not exist, so the child did not create it by following the link.
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(log.isSymLink());
    } else {
        // The name is still neither a regular file nor a link, so it was not replaced.
        QVERIFY(log.exists() && !log.isFile() && !log.isSymLink());
    }

    // Nor is it opened at the end of the run.
    QList<QUrl> opened;
    appseams::setOpenUrl([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    // When the log is not a regular file, openOperationsLog reports false and asks for no URL.
    QVERIFY(!openOperationsLog());
    QVERIFY(opened.isEmpty());
    // Drops the recorder, which captures `opened` by reference and must not outlive this function.
    appseams::setOpenUrl({});
    // Releases the reader before the FIFO is deleted.
    holder.reset();
    QFile::remove(QStringLiteral("operations.log"));
}

void TestEventLog::logAtExitDecision_data()
{
    QTest::addColumn<bool>("debugMode");
    // An invalid QVariant means the counter key is not written at all.
    QTest::addColumn<QVariant>("counter"); // invalid: absent
    QTest::addColumn<bool>("opens");
    // With logging on, the only row that does not open the log is the negative counter; with
    // logging off, no row opens it.
    QTest::newRow("logging, counter absent") << true << QVariant() << true;
    QTest::newRow("logging, counter 0") << true << QVariant(0) << true;
    QTest::newRow("logging, counter -1") << true << QVariant(-1) << false;
    QTest::newRow("logging, counter max") << true << QVariant(std::numeric_limits<int>::max()) << true;
    QTest::newRow("no logging, counter absent") << false << QVariant() << false;
    QTest::newRow("no logging, counter 0") << false << QVariant(0) << false;
    QTest::newRow("no logging, counter -1") << false << QVariant(-1) << false;
}

void TestEventLog::logAtExitDecision()
{
    QFETCH(bool, debugMode);
    QFETCH(QVariant, counter);
    QFETCH(bool, opens);
    {
        // Kept in its own block so the settings object is destroyed, writing out its changes,
        // before readLoggingMode reads them.
        QSettings settings(settingsOrganisation(), settingsApplication());
        // Clears everything, so a counter from an earlier row cannot leak into an "absent" row.
        settings.clear();
        settings.setValue(QStringLiteral("DebugMode"), debugMode);
        if (counter.isValid())
            settings.setValue(QStringLiteral("debugModeCounter"), counter);
    }
    const LoggingMode mode = readLoggingMode();
    QCOMPARE(mode.debugMode, debugMode);
    // The counter is not compared on its own; only the decision made from it is checked.
    QCOMPARE(shouldOpenLogAtExit(mode.debugMode, mode.counter), opens);
}

void TestEventLog::logOpenedByAbsolutePathOnlyWhenPresent()
{
    QList<QUrl> opened;
    appseams::setOpenUrl([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    // With no log file yet, nothing is opened and the call reports false.
    QVERIFY(!openOperationsLog());
    QVERIFY(opened.isEmpty());

    // One message creates the log, after which opening must succeed.
    emitMessage(QtDebugMsg, QStringLiteral("something"));
    QVERIFY(openOperationsLog());
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().isLocalFile());
    // The requested URL is the log's absolute path in the current directory.
    QCOMPARE(opened.first().toLocalFile(), QDir::current().absoluteFilePath(QStringLiteral("operations.log")));
    appseams::setOpenUrl({});
}

int main(int argc, char** argv)
{
    // The child mode is read before any application object exists, since the child builds its own.
    const QByteArray child = qgetenv("CORVANE_EVENTLOG_CHILD");
    if (!child.isEmpty()) {
        // Runs in the parent's private working directory; no isolation of its own.
        QCoreApplication app(argc, argv);
        return runChild(child);
    }
    // Done before the QApplication is built and only in the parent.
    testenv::isolate();
    QApplication app(argc, argv);
    TestEventLog tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_eventlog.moc"
