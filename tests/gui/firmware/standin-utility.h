#pragma once

// A stand-in for the firmware utility in the window's tests: a shell script
// named corvane-artnet that records every argument vector it is started with
// and plays scripted output with pauses. The window starts the utility from
// its own folder, so these tests run as a copy of the test program placed in a
// temporary folder beside the stand-in (CORVANE_STANDIN_TEST_MAIN).
#include "test-main.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What one run of the stand-in does, in order.
class StandInPlay {
public:
    // Writes the bytes to standard output at once.
    StandInPlay& print(const QByteArray& bytes);
    // Writes the bytes to standard error at once.
    StandInPlay& printError(const QByteArray& bytes);
    StandInPlay& pause(int ms);
    // Waits until the test calls StandInUtility::release(name) (at most 60 s).
    StandInPlay& waitFor(const QString& name);
    StandInPlay& exitWith(int status);
    QByteArray shell() const;

private:
    QByteArray m_shell;
};

class StandInUtility {
public:
    // The stand-in in `directory` (the test program's folder by default).
    explicit StandInUtility(const QString& directory = QString());

    QString directory() const { return m_dir; }
    QString program() const;

    // Writes the executable script; remove() takes it away again.
    bool install();
    bool remove();

    // Every run plays the same. Both forms forget earlier releases.
    bool play(const StandInPlay& any);
    // An upload run plays the entry of its "-d" address; other runs play `otherwise`.
    bool play(const QMap<QString, StandInPlay>& byFixture, const StandInPlay& otherwise);

    // Lets a run waiting in waitFor(name) go on.
    bool release(const QString& name);

    // The argument vectors of every run so far, in start order.
    QList<QStringList> calls() const;
    void clearCalls();

private:
    void clearReleases();

    QString m_dir;
};

namespace standin {
// True in the copy that runs beside the stand-in.
bool besideStandIn();
// Copies this test program into a temporary folder with the stand-in next to
// it, runs the copy with the same arguments and returns its exit status.
int relaunchBesideStandIn(int argc, char** argv);
} // namespace standin

// CORVANE_TEST_MAIN, run in the copy beside the stand-in.
#define CORVANE_STANDIN_TEST_MAIN(TestObject)                                           \
    int main(int argc, char** argv)                                                     \
    {                                                                                   \
        if (!standin::besideStandIn())                                                  \
            return standin::relaunchBesideStandIn(argc, argv);                          \
        return testenv::runTests<QApplication, TestObject>(argc, argv, __FILE__);      \
    }
