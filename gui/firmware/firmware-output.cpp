/*
 * Parses the firmware utility's text output as it arrives in pieces. OutputLineBuffer splits the
 * stream into whole lines and holds the unfinished tail. DiscoveryOutputParser assembles fixture
 * blocks from those lines, and UploadOutputParser watches for the block count and the success
 * line. detectionFailure turns an exit status and error output into a message, or into nothing
 * when the run counts as a normal end.
 */
#include "firmware-output.h"

#include <QRegularExpression>

// The keys and lines the utility prints: its output is read here, so these
// follow the utility's texts.
namespace {
const QString kFixtureDetected = QStringLiteral("Fixture detected:");
const QString kIpKey = QStringLiteral("ip=");
const QString kLongNameKey = QStringLiteral("longName=");
const QString kVersionKey = QStringLiteral("version=");
const QString kStatusKey = QStringLiteral("upgradeStatus=");
const QString kUpgradeRequired = QStringLiteral("upgrade-required");
const QString kUploadSucceeded = QStringLiteral("# Firmware uploaded successfully");
// How a test run that went through its poll ends when it does not end with 0.
const QString kNoFixtureToUpdate = QStringLiteral("Error: no fixture to update.");
const QString kMultipleFixtures = QStringLiteral("Error: multiple fixtures detected.");

// The text after the first "=", without white space at either end.
QString valueOf(const QString& trimmedLine)
{
    return trimmedLine.mid(trimmedLine.indexOf(QLatin1Char('=')) + 1).trimmed();
}
} // namespace

QStringList OutputLineBuffer::append(const QString& piece)
{
    m_pending += piece;
    // Only the text up to the last newline is split; the rest waits for the next piece. Example:
    // "a\nb\nc" returns [a, b] and keeps "c". A carriage return stays on its line.
    const qsizetype lastEnd = m_pending.lastIndexOf(QLatin1Char('\n'));
    if (lastEnd < 0)
        return {};
    QStringList lines = m_pending.left(lastEnd).split(QLatin1Char('\n'));
    m_pending.remove(0, lastEnd + 1);
    return lines;
}

QStringList OutputLineBuffer::finish()
{
    if (m_pending.isEmpty())
        return {};
    // Hands over the unterminated last line and empties the buffer, so a second call returns
    // nothing.
    QStringList last{m_pending};
    m_pending.clear();
    return last;
}

bool isStrictDottedQuad(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        if (part.size() > 1 && part.front() == QLatin1Char('0'))
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

std::optional<QString> detectionFailure(bool exitedNormally, int exitCode, const QString& errorOutput)
{
    if (exitedNormally && exitCode == 0)
        return std::nullopt;
    QStringList lines;
    // Blank lines and surrounding white space are dropped first, so the two known error lines
    // match however the lines were ended.
    for (const QString& line : errorOutput.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    // These two lines count only after a normal exit; after a crash they are reported like any
    // other error text.
    if (exitedNormally && (lines.contains(kNoFixtureToUpdate) || lines.contains(kMultipleFixtures)))
        return std::nullopt;
    if (!lines.isEmpty())
        return lines.join(QLatin1Char('\n'));
    // The window's own words when the utility left none.
    if (!exitedNormally)
        return QStringLiteral("The firmware utility stopped unexpectedly.");
    return QStringLiteral("The firmware utility ended with exit status %1.").arg(exitCode);
}

QList<DetectedFixture> DiscoveryOutputParser::feed(const QString& piece)
{
    return readLines(m_lines.append(piece));
}

QList<DetectedFixture> DiscoveryOutputParser::finish()
{
    return readLines(m_lines.finish());
}

QList<DetectedFixture> DiscoveryOutputParser::readLines(const QStringList& lines)
{
    QList<DetectedFixture> found;
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(kFixtureDetected)) {
            // A new "Fixture detected:" line clears every field, so nothing from the previous
            // fixture carries over.
            m_ip.clear();
            m_name.clear();
            m_version.clear();
            m_status.clear();
            m_hasName = false;
            continue;
        }
        if (t.startsWith(kIpKey)) {
            m_ip = valueOf(t);
        } else if (t.startsWith(kLongNameKey)) {
            // A fixture may have an empty long name and still need the file.
            m_name = valueOf(t);
            m_hasName = true;
        } else if (t.startsWith(kVersionKey)) {
            m_version = valueOf(t);
        } else if (t.startsWith(kStatusKey)) {
            m_status = valueOf(t);
        } else {
            continue;
        }
        // Checked after each key line, so a fixture is reported once the last of its four needed
        // fields arrives, in any order, with a strictly valid IP.
        if (m_hasName && !m_version.isEmpty() && m_status == kUpgradeRequired && isStrictDottedQuad(m_ip))
            found.append({m_name, m_ip, m_version});
    }
    return found;
}

UploadOutputStep UploadOutputParser::feed(const QString& piece)
{
    // The unfinished line of earlier pieces goes with this one, so that a
    // number cut by the pipe is read whole.
    const QString text = m_lines.pending() + piece;
    UploadOutputStep s = step(text, m_lines.append(piece), false);
    // Counts the '-' characters of this piece alone, not of the carried-over text; finish leaves
    // the count at 0.
    s.dashes = int(piece.count(QLatin1Char('-')));
    return s;
}

UploadOutputStep UploadOutputParser::finish()
{
    const QString text = m_lines.pending();
    return step(text, m_lines.finish(), true);
}

UploadOutputStep UploadOutputParser::step(const QString& text, const QStringList& lines, bool atEnd)
{
    UploadOutputStep s;
    // The count is searched for only until a value above zero is found and kept; s.blockCount is
    // set only on the step that finds it.
    if (m_blockCount == 0) {
        // Only a number that is followed by something else is complete.
        static const QRegularExpression open(QStringLiteral("blockCount=(\\d+)\\D"));
        static const QRegularExpression closed(QStringLiteral("blockCount=(\\d+)(?!\\d)"));
        // From finish no more digits can follow, so the lookahead form also accepts a number that
        // ends the text: "blockCount=12" at the very end gives 12 only there.
        QRegularExpressionMatchIterator it = (atEnd ? closed : open).globalMatch(text);
        while (it.hasNext()) {
            bool ok = false;
            const int n = it.next().captured(1).toInt(&ok);
            if (ok && n > 0) {
                m_blockCount = n;
                s.blockCount = n;
                break;
            }
        }
    }
    // Success is reported once: after the line has been seen, later steps leave succeeded false.
    if (!m_succeeded) {
        for (const QString& line : lines) {
            if (line.trimmed().startsWith(kUploadSucceeded)) {
                m_succeeded = true;
                s.succeeded = true;
                break;
            }
        }
    }
    return s;
}
