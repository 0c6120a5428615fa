#pragma once

#include <QProcess>
#include <QString>

// A FIFO made under `path` and held open by a child shell for as long as this
// lives. With a reader there, opening the FIFO for writing succeeds at once:
// only a check of the file's type can refuse it then. The shell opens it
// read-write, which does not wait for a writer.
class FifoHolder {
public:
    explicit FifoHolder(const QString& path)
    {
        if (QProcess::execute(QStringLiteral("mkfifo"), {path}) != 0)
            return;
        // `exec sleep`: no second process is left holding the FIFO after the kill.
        shell.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("exec 3<>\"$0\"; echo ready; exec sleep 30"), path});
        while (shell.waitForReadyRead(10000)) {
            if (shell.readAll().contains("ready")) {
                holding = true;
                break;
            }
        }
    }
    ~FifoHolder()
    {
        if (shell.state() != QProcess::NotRunning) {
            shell.kill();
            shell.waitForFinished(10000);
        }
    }
    FifoHolder(const FifoHolder&) = delete;
    FifoHolder& operator=(const FifoHolder&) = delete;

    // The FIFO was made and the shell holds it open.
    bool held() const { return holding; }

private:
    QProcess shell;
    bool holding = false;
};
