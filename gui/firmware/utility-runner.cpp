/*
 * Runs the firmware utility once as a QProcess and reports on it. start launches the child and
 * blocks only until it is running. waitUntilFinished then spins a local event loop until the
 * finished signal fires. Meanwhile standard output leaves chunk by chunk through the output
 * signal, and standard error accumulates in m_errorOutput. Exit code and status are recorded only
 * once the run ends.
 */
#include "utility-runner.h"

#include <QDir>
#include <QEventLoop>

QString UtilityRunner::programIn(const QString& directory)
{
    return QDir(directory).filePath(QStringLiteral("corvane-artnet"));
}

QStringList UtilityRunner::discoveryArguments(const QString& sourceAddress, const QString& filePath)
{
    return {QStringLiteral("-s "), sourceAddress, QStringLiteral("-t"), QStringLiteral("-i"), QStringLiteral("-f"),
            filePath};
}

QStringList UtilityRunner::uploadArguments(const QString& filePath, const QString& sourceAddress,
                                           const QString& fixtureIp)
{
    return {QStringLiteral("-i"), QStringLiteral("-f"), filePath,  QStringLiteral("-m"),
            QStringLiteral("-s "), sourceAddress,       QStringLiteral("-d"), fixtureIp};
}

UtilityRunner::UtilityRunner(QObject* processOwner, QObject* parent)
    : QObject(parent), m_process(new QProcess(processOwner))
{
    connect(m_process, &QProcess::readyReadStandardOutput, this, &UtilityRunner::readOutput,
            Qt::DirectConnection);
    connect(m_process, &QProcess::readyReadStandardError, this, &UtilityRunner::readErrorOutput,
            Qt::DirectConnection);
    // This handler is connected in the constructor, before the quit that waitUntilFinished
    // connects. Slots run in connection order, so the exit data is already stored when the wait
    // returns.
    connect(
        m_process, &QProcess::finished, this,
        [this](int code, QProcess::ExitStatus status) {
            // What is left in the pipe belongs to the run.
            readErrorOutput();
            m_finished = true;
            m_exitCode = code;
            m_exitStatus = status;
            emit finished(code, status);
        },
        Qt::DirectConnection);
}

UtilityRunner::~UtilityRunner()
{
    // A child still running (the application is ending) goes with its owner.
    if (m_process->state() == QProcess::NotRunning)
        m_process->deleteLater();
}

bool UtilityRunner::start(const QString& program, const QStringList& arguments, int startWaitMs)
{
    m_process->start(program, arguments, QIODevice::ReadWrite);
    return m_process->waitForStarted(startWaitMs);
}

void UtilityRunner::waitUntilFinished()
{
    // Checking m_finished avoids waiting for a signal that has already fired; a child that ended
    // before this call would leave the loop with no quit to come.
    if (!m_finished && m_process->state() != QProcess::NotRunning) {
        QEventLoop loop;
        connect(m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The loop also ends when the application quits; the child is given a
    // bounded time to end on its own.
    if (!m_finished && m_process->state() != QProcess::NotRunning)
        m_process->waitForFinished(30000);
}

bool UtilityRunner::isRunning() const { return m_process->state() != QProcess::NotRunning; }

bool UtilityRunner::exitedCleanly() const
{
    // The initial -1 and CrashExit also make a run that never reported finished fail every test
    // here.
    return m_finished && m_exitStatus == QProcess::NormalExit && m_exitCode == 0;
}

void UtilityRunner::readOutput()
{
    // The stateful decoder holds back a trailing partial UTF-8 sequence, so a chunk can decode to
    // an empty string; that chunk is not emitted.
    const QString text = m_decoder.decode(m_process->readAllStandardOutput());
    if (!text.isEmpty())
        emit output(text);
}

void UtilityRunner::readErrorOutput()
{
    m_errorOutput += m_errorDecoder.decode(m_process->readAllStandardError());
}
