#pragma once

// Helpers of the firmware tab's window tests: a firmware file, what the
// utility prints, and steps taken while the window waits for its child.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// A file in the current folder holding `bytes`: its path, or an empty one
// when it cannot be written.
inline QString writeTestFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir::current().filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A firmware file of `size` bytes whose version bytes read `major` and `low`.
inline QString writeAlf(const QString& name, quint8 major, quint8 low, int size = 1060)
{
    QByteArray bytes(size, '\0');
    if (size > 2)
        bytes[2] = char(major);
    if (size > 3)
        bytes[3] = char(low);
    return writeTestFile(name, bytes);
}

namespace fwtext {

inline QByteArray banner() { return "# Lumivex Art-Net Fixture Firmware Update Utility (version 0.7 Win32)\n"; }

// The file's summary as the utility prints it after opening "fw.alf".
inline QByteArray summary(const QByteArray& version, int blockCount)
{
    return "Opened ALF file fw.alf: \n    name=Spot firmware\n    version=" + version +
           "\n    data_checksum=0xffff\n    data_length=494W\n    oemCodes=< 0x1234 >\n    blockCount=" +
           QByteArray::number(blockCount) + "\n########################################\n";
}

inline QByteArray report(const QByteArray& ip, const QByteArray& version, const QByteArray& longName,
                         const QByteArray& status)
{
    return "Fixture detected:\n    ip=" + ip + "\n    mac=02:00:02:00:00:0a\n    estaMan=0x7ff0\n    oemCode=0x1234\n"
           "    version=" + version + "\n    portName=Spot\n    longName=" + longName + "\n    upgradeStatus=" + status +
           "\n";
}

// A whole test run ("-t") with these reports.
inline QByteArray testRun(const QByteArray& reports, int toUpdate = 1)
{
    return banner() + "# TEST RUN MODE\n" + summary("1.3.0", 4) + reports + "\n" + QByteArray::number(toUpdate) +
           " fixtures to update\n";
}

// An upload run up to its progress line's first mark: two "-" (in "Art-Net"
// and "upgrade-required") before the first block.
inline QByteArray uploadHead(const QByteArray& ip, int blockCount)
{
    return banner() + summary("1.3.0", blockCount) + report(ip, "1.2.3", "Spot", "upgrade-required") +
           "\n1 fixtures to update\n########################################\nUploading to fixture at " + ip +
           ":\n    blockCount=" + QByteArray::number(blockCount) + "\n    progress=F";
}

// The rest of a successful upload of `blockCount` blocks after uploadHead.
inline QByteArray uploadRest(int blockCount)
{
    QByteArray r = " ";
    for (int i = 1; i < blockCount - 1; ++i)
        r += "- ";
    return r + "LG\n# Firmware uploaded successfully\n";
}

} // namespace fwtext

// Steps to take while the window runs a child in its local event loop: each
// step waits until its condition holds, then acts; steps go in order.
class StepsWhileRunning : public QObject {
public:
    StepsWhileRunning()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            while (!m_steps.isEmpty() && m_steps.first().first()) {
                const auto act = m_steps.takeFirst().second;
                act();
            }
        });
        m_timer.start();
    }
    StepsWhileRunning& when(std::function<bool()> condition, std::function<void()> action)
    {
        m_steps.append({std::move(condition), std::move(action)});
        return *this;
    }
    bool allDone() const { return m_steps.isEmpty(); }

private:
    QTimer m_timer;
    QList<QPair<std::function<bool()>, std::function<void()>>> m_steps;
};
