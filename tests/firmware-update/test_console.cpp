// Standard output leaves the utility in pieces that never split a print, so
// that the window, which parses every piece on its own, sees whole reports.
#include "console.h"
#include "test-main.h"

#include <QtTest>

#include <cstdio>
#include <vector>

namespace {
// The write hook gets only the null cookie, so it reaches the current test's vector through this
// pointer. Each test sets it before writing and clears it afterwards.
std::vector<std::string>* chunks = nullptr;

// Records each write the stream passes down as one piece, and reports every byte as written so
// stdio does not retry.
ssize_t recordWrite(void*, const char* data, size_t size)
{
    chunks->emplace_back(data, size);
    return ssize_t(size);
}
} // namespace

class TestConsole : public QObject {
    Q_OBJECT
private slots:
    void heldUntilFlush();
    void printsNeverSplit();
};

void TestConsole::heldUntilFlush()
{
    std::vector<std::string> seen;
    chunks = &seen;
    FILE* out = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, recordWrite, nullptr, nullptr});
    // With no stdio buffering, each piece Console writes reaches recordWrite as it is, so the
    // pieces seen are Console's own.
    std::setvbuf(out, nullptr, _IONBF, 0);
    {
        Console console(out, stderr);
        console.out("    blockCount=%d\n", 3);
        console.out("    progress=");
        // Nothing is written yet: Console holds its output until a flush.
        QVERIFY(seen.empty());
        console.out("F");
        console.flush();
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0], std::string("    blockCount=3\n    progress=F"));
        console.out(" ");
        console.flush();
        console.out("\n# Firmware uploaded successfully\n");
    }
    // Destroying the Console writes out what it still holds.
    QCOMPARE(seen.back(), std::string("\n# Firmware uploaded successfully\n"));
    // The stream is closed only after the Console, whose destructor still writes to it.
    std::fclose(out);
    chunks = nullptr;
}

void TestConsole::printsNeverSplit()
{
    std::vector<std::string> seen;
    chunks = &seen;
    FILE* out = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, recordWrite, nullptr, nullptr});
    std::setvbuf(out, nullptr, _IONBF, 0);
    // Each report is 18 + 13 + 250 + 1 = 282 bytes, 28,200 for all 100. The check below that more
    // than one piece arrives shows this goes past kPieceLimit.
    std::string report = "Fixture detected:\n";
    report += "    longName=" + std::string(250, 'L') + "\n";
    {
        Console console(out, stderr);
        for (int i = 0; i < 100; ++i)
            console.outText(report);
    }
    std::fclose(out);
    chunks = nullptr;
    QVERIFY(seen.size() > 1);
    size_t total = 0;
    for (const std::string& c : seen) {
        QVERIFY(c.size() <= Console::kPieceLimit);
        // Every piece is made of whole reports: its size is a multiple of 282 and it begins with
        // the heading.
        QCOMPARE(c.size() % report.size(), size_t(0));
        QCOMPARE(c.compare(0, 18, "Fixture detected:\n"), 0);
        total += c.size();
    }
    QCOMPARE(total, report.size() * 100);
}

CORVANE_TEST_MAIN_CORE(TestConsole)
#include "test_console.moc"
