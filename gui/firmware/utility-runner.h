#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

// One run of the firmware utility corvane-artnet as a child process of the
// window. Its standard output reaches the owner piece by piece, decoded as
// UTF-8 (a character cut between two pieces is kept whole); its standard
// error, where it tells why it failed, is kept whole for the end of the run.
class UtilityRunner : public QObject {
    Q_OBJECT
public:
    // The utility in the given folder (the window's own).
    static QString programIn(const QString& directory);
    // A test run that lists the fixtures the file fits. "-s " keeps its
    // trailing blank: the utility looks only at an option's second character.
    static QStringList discoveryArguments(const QString& sourceAddress, const QString& filePath);
    // The upload of the file to one fixture.
    static QStringList uploadArguments(const QString& filePath, const QString& sourceAddress,
                                       const QString& fixtureIp);

    // The process object is a child of `processOwner`.
    explicit UtilityRunner(QObject* processOwner, QObject* parent = nullptr);
    ~UtilityRunner() override;

    // Starts the program and waits up to `startWaitMs` for it to be running.
    // False when it could not be started.
    bool start(const QString& program, const QStringList& arguments, int startWaitMs = 30000);
    // Runs a local event loop until the child has ended, so the window stays
    // live meanwhile; returns at once when it has ended already.
    void waitUntilFinished();

    bool isRunning() const;
    bool hasFinished() const { return m_finished; }
    // Ended by itself with status 0.
    bool exitedCleanly() const;
    int exitCode() const { return m_exitCode; }
    QProcess::ExitStatus exitStatus() const { return m_exitStatus; }
    // What the utility wrote to its standard error so far, decoded as UTF-8.
    QString errorOutput() const { return m_errorOutput; }

signals:
    void output(const QString& text);
    void finished(int exitCode, QProcess::ExitStatus status);

private:
    void readOutput();
    void readErrorOutput();

    QProcess* m_process = nullptr;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QStringDecoder m_errorDecoder{QStringDecoder::Utf8};
    QString m_errorOutput;
    bool m_finished = false;
    int m_exitCode = -1;
    QProcess::ExitStatus m_exitStatus = QProcess::CrashExit;
};
