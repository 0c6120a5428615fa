/*
 * Puts a shell script named corvane-artnet in a folder. The script appends each call's arguments
 * to a log file beside it, then sources a play file of scripted output, pauses, waits and exit
 * status. StandInPlay builds a play's shell text step by step. StandInUtility installs the script,
 * writes a play for every call or one chosen by fixture address, creates the go- files that end
 * waits, and reads the log back. relaunchBesideStandIn reruns a copy of the test program in a
 * temporary folder beside the script.
 */
#include "standin-utility.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {
// These names must match those spelled out literally in kScript.
const char kCallsFile[] = "standin-calls.log";
const char kPlayFile[] = "standin-play.sh";
const char kBesideVariable[] = "CORVANE_STANDIN_BESIDE";

// Each embedded quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
QByteArray shellQuoted(const QByteArray& s)
{
    QByteArray q = s;
    q.replace('\'', "'\\''");
    return '\'' + q + '\'';
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Each argument on a line of its own in brackets, after a line "--call--".
const QByteArray kScript = "#!/bin/sh\n"
                           "# Stand-in for corvane-artnet in the window's tests.\n"
                           "here=$(dirname \"$0\")\n"
                           "{ printf '%s\\n' '--call--'; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; }"
                           " >> \"$here/standin-calls.log\"\n"
                           "[ -r \"$here/standin-play.sh\" ] && . \"$here/standin-play.sh\"\n"
                           "exit 0\n";
} // namespace

StandInPlay& StandInPlay::print(const QByteArray& bytes)
{
    // printf '%s' prints the bytes as given, with no newline added and no % expansion.
    m_shell += "printf '%s' " + shellQuoted(bytes) + "\n";
    return *this;
}

StandInPlay& StandInPlay::printError(const QByteArray& bytes)
{
    m_shell += "printf '%s' " + shellQuoted(bytes) + " >&2\n";
    return *this;
}

StandInPlay& StandInPlay::pause(int ms)
{
    // Milliseconds become seconds with three decimals: 1500 gives "sleep 1.500".
    m_shell += "sleep " + QByteArray::number(ms / 1000.0, 'f', 3) + "\n";
    return *this;
}

StandInPlay& StandInPlay::waitFor(const QString& name)
{
    const QByteArray file = shellQuoted("go-" + name.toUtf8());
    // Polls for go-<name> every 20 ms, at most 3000 times (about 60 s), then goes on either way.
    m_shell += "n=0; while [ ! -e \"$here/\"" + file + " ] && [ $n -lt 3000 ]; do sleep 0.02; n=$((n+1)); done\n";
    return *this;
}

StandInPlay& StandInPlay::exitWith(int status)
{
    // Because the play is sourced, exit ends the whole script; steps appended after it never run.
    m_shell += "exit " + QByteArray::number(status) + "\n";
    return *this;
}

QByteArray StandInPlay::shell() const { return m_shell; }

// An empty directory means the test program's own folder.
StandInUtility::StandInUtility(const QString& directory)
    : m_dir(directory.isEmpty() ? QCoreApplication::applicationDirPath() : directory)
{
}

QString StandInUtility::program() const { return QDir(m_dir).filePath(QStringLiteral("corvane-artnet")); }

bool StandInUtility::install()
{
    if (!writeFile(program(), kScript))
        return false;
    // Owner may read, write and execute; group may read and execute.
    return QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup);
}

// Counts as success when the script is already absent.
bool StandInUtility::remove() { return !QFileInfo::exists(program()) || QFile::remove(program()); }

void StandInUtility::clearReleases()
{
    QDir dir(m_dir);
    for (const QString& name : dir.entryList({QStringLiteral("go-*")}, QDir::Files))
        dir.remove(name);
}

bool StandInUtility::play(const StandInPlay& any)
{
    // Old go- files would otherwise let the new play's waits pass at once.
    clearReleases();
    return writeFile(QDir(m_dir).filePath(QLatin1String(kPlayFile)), any.shell());
}

bool StandInUtility::play(const QMap<QString, StandInPlay>& byFixture, const StandInPlay& otherwise)
{
    // In an upload run the address follows "-d", the eighth argument.
    QByteArray s = "case \"$8\" in\n";
    // Each address becomes a quoted case pattern, in key order; a call matching none takes the `*`
    // branch.
    for (auto it = byFixture.cbegin(); it != byFixture.cend(); ++it)
        s += shellQuoted(it.key().toUtf8()) + ")\n" + it.value().shell() + ";;\n";
    s += "*)\n" + otherwise.shell() + ";;\nesac\n";
    clearReleases();
    return writeFile(QDir(m_dir).filePath(QLatin1String(kPlayFile)), s);
}

bool StandInUtility::release(const QString& name)
{
    // An empty go-<name> file ends the matching waitFor loop.
    return writeFile(QDir(m_dir).filePath(QStringLiteral("go-") + name), QByteArray());
}

QList<QStringList> StandInUtility::calls() const
{
    QList<QStringList> calls;
    QFile f(QDir(m_dir).filePath(QLatin1String(kCallsFile)));
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // "--call--" opens a new call, and bracketed lines are stripped: "[-t]" gives "-t". Lines
        // before any marker are dropped.
        if (line == QLatin1String("--call--"))
            calls.append(QStringList());
        else if (!calls.isEmpty() && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            calls.last().append(line.mid(1, line.size() - 2));
    }
    return calls;
}

// The script only appends, so calls pile up until this removes the log.
void StandInUtility::clearCalls() { QFile::remove(QDir(m_dir).filePath(QLatin1String(kCallsFile))); }

namespace standin {

bool besideStandIn() { return !qEnvironmentVariableIsEmpty(kBesideVariable); }

int relaunchBesideStandIn(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/corvane-standin-XXXXXX"));
    if (!dir.isValid()) {
        qCritical("cannot create a folder for the stand-in");
        return 1;
    }
    // The copy keeps the program's file name.
    const QString copy = QDir(dir.path()).filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!QFile::copy(QCoreApplication::applicationFilePath(), copy)) {
        qCritical("cannot copy the test program beside the stand-in");
        return 1;
    }
    if (!StandInUtility(dir.path()).install()) {
        qCritical("cannot write the stand-in");
        return 1;
    }
    QProcess child;
    // The child's output and input pass straight through this process.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setInputChannelMode(QProcess::ForwardedInputChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kBesideVariable), dir.path());
    child.setProcessEnvironment(env);
    // Passes on every argument but the program name.
    child.start(copy, QCoreApplication::arguments().mid(1));
    if (!child.waitForStarted(30000)) {
        qCritical("cannot start the copy of the test program");
        return 1;
    }
    // Waits with no time limit; an abnormal exit gives 1.
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

} // namespace standin
