#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

// Reading what corvane-artnet prints on its standard output. The pipe hands
// the window pieces of any size: a fixture report or a number may straddle two
// pieces, and the progress line has no line end until the upload is over.

// Cuts the output into complete lines, whatever the pieces.
class OutputLineBuffer {
public:
    // Adds a piece; returns the lines that it completed, without their line ends.
    QStringList append(const QString& piece);
    // The last line when the output ended without a line end (once; empty when none).
    QStringList finish();
    // What came after the last line end so far.
    const QString& pending() const { return m_pending; }

private:
    QString m_pending;
};

// Four decimal numbers 0..255 joined by points, nothing else. Leading zeros are
// refused: the utility reads its "-d" value as inet_addr does, where "010" is octal.
bool isStrictDottedQuad(const QString& text);

// What a detection run ("-t") that ended in an error has to tell the user: the
// lines of the utility's standard error, or a line of the window's own when it
// left none. Nothing when the run ended with status 0, or when the utility got
// through its poll and only says that no fixture needs the file (how a network
// without such fixtures ends) or that it found several (the run has no "-m").
std::optional<QString> detectionFailure(bool exitedNormally, int exitCode, const QString& errorOutput);

// One fixture of a test run that needs the file, as the table shows it.
struct DetectedFixture {
    QString name;
    QString ip;
    QString version;
    bool operator==(const DetectedFixture& o) const
    {
        return name == o.name && ip == o.ip && version == o.version;
    }
};

// Reads the fixture reports of a test run ("-t"). A report becomes a fixture
// once its address, long name, version and status "upgrade-required" are all
// known; "Fixture detected:" starts the next report. Keys count only at the
// start of a line, so a long name such as "ip=1.2.3.4" is just a name.
class DiscoveryOutputParser {
public:
    // The fixtures completed or changed by this piece, in output order.
    QList<DetectedFixture> feed(const QString& piece);
    // The same for a last line without a line end, once the utility has ended.
    QList<DetectedFixture> finish();

private:
    QList<DetectedFixture> readLines(const QStringList& lines);

    OutputLineBuffer m_lines;
    QString m_ip;
    QString m_name;
    QString m_version;
    QString m_status;
    bool m_hasName = false;
};

// What one piece of an upload run's output brought.
struct UploadOutputStep {
    int dashes = 0;          // "-" characters in the piece
    int blockCount = 0;      // the block count when it became known with this piece, else 0
    bool succeeded = false;  // the success line was completed by this piece
};

// Follows the output of one upload run ("-d" with one address). Every "-"
// of the output counts as a step, as the progress bar has always counted them;
// the first "blockCount=" number is the bar's range.
class UploadOutputParser {
public:
    UploadOutputStep feed(const QString& piece);
    UploadOutputStep finish();

    int blockCount() const { return m_blockCount; }
    bool succeeded() const { return m_succeeded; }

private:
    UploadOutputStep step(const QString& text, const QStringList& lines, bool atEnd);

    OutputLineBuffer m_lines;
    int m_blockCount = 0;
    bool m_succeeded = false;
};
