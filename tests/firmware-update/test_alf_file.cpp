// The ALF reader and its checks, run in-process on small generated files.
#include "alf-file.h"
#include "alf-maker.h"
#include "console.h"
#include "test-main.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Captures a Console's two streams in memory.
struct Capture {
    // open_memstream owns these buffers and updates pointer and length on flush and close; the
    // caller frees them.
    char* outBuf = nullptr;
    size_t outLen = 0;
    char* errBuf = nullptr;
    size_t errLen = 0;
    // The members are initialised in order, so both streams open on construction, writing into the
    // four fields above them.
    FILE* out = open_memstream(&outBuf, &outLen);
    FILE* err = open_memstream(&errBuf, &errLen);
    // The buffers are freed here even though close() fclose()s the streams, because open_memstream
    // leaves freeing them to the caller.
    ~Capture()
    {
        std::free(outBuf);
        std::free(errBuf);
    }
    // Must run before outText or errText: only after fclose do the buffers and lengths hold all
    // the written text.
    void close()
    {
        std::fclose(out);
        std::fclose(err);
    }
    QByteArray outText() const { return QByteArray(outBuf, int(outLen)); }
    QByteArray errText() const { return QByteArray(errBuf, int(errLen)); }
};

// Opens `path` as the utility does, with the console writing into `cap`.
bool openAlf(const char* path, AlfImage& image, Capture& cap)
{
    // The Console lives in an inner scope, so it is destroyed before the streams it writes to are
    // closed.
    bool opened;
    {
        Console console(cap.out, cap.err);
        opened = open_alf_file(path, image, console);
    }
    cap.close();
    return opened;
}

QByteArray imageBytes(const AlfImage& image)
{
    // Gives an empty array when the image holds no bytes and size is 0, which is what rejected
    // files are compared with.
    return QByteArray(reinterpret_cast<const char*>(image.bytes.get()), qsizetype(image.size));
}

QByteArray summary(const QByteArray& name, const QByteArray& version, const QByteArray& checksum, quint32 words,
                   const QByteArray& oem, int blocks)
{
    // Builds the indented block the reader writes to out after "Opened ALF file"; the OEM text
    // must already carry a trailing blank after each code.
    return "    name=" + name + "\n    version=" + version + "\n    data_checksum=0x" + checksum +
           "\n    data_length=" + QByteArray::number(words) + "W\n    oemCodes=< " + oem +
           ">\n    blockCount=" + QByteArray::number(blocks) + "\n";
}

// A seekable stream over bytes that reports their whole length but fails
// reads from failReadAt on, or a seek to failSeekTo, or grows by `growBy`
// bytes once it has been read to its end: a file that breaks or changes while
// it is being checked.
struct BrokenFile {
    QByteArray bytes;
    qint64 failReadAt = -1;
    qint64 failSeekTo = -1;
    int growBy = 0;
    qint64 position = 0;

    // Steps run in this order: growth first, then the failure check, then a copy capped at
    // failReadAt. A read that spans the failure point therefore returns only the bytes before it,
    // and the next read fails. For example, with failReadAt 10060 a 4096-byte read at 10000
    // returns 60 bytes.
    static ssize_t read(void* cookie, char* buffer, size_t size)
    {
        auto* f = static_cast<BrokenFile*>(cookie);
        if (f->growBy > 0 && f->position >= f->bytes.size()) {
            f->bytes += QByteArray(f->growBy, 'x');
            f->growBy = 0;
        }
        if (f->failReadAt >= 0 && f->position >= f->failReadAt) {
            errno = EIO;
            return -1;
        }
        qint64 end = f->bytes.size();
        if (f->failReadAt >= 0)
            end = qMin(end, f->failReadAt);
        const qint64 n = qMax<qint64>(0, qMin<qint64>(qint64(size), end - f->position));
        std::memcpy(buffer, f->bytes.constData() + f->position, size_t(n));
        f->position += n;
        return ssize_t(n);
    }
    static int seek(void* cookie, off64_t* offset, int whence)
    {
        auto* f = static_cast<BrokenFile*>(cookie);
        // For SEEK_END the base is the current byte count, so a size taken by seeking to the end
        // sees the length before any growth.
        const qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : f->bytes.size();
        const qint64 target = base + *offset;
        // A negative target, or the one position set to fail, is rejected with EINVAL and the
        // position is kept.
        if (target < 0 || target == f->failSeekTo) {
            errno = EINVAL;
            return -1;
        }
        f->position = target;
        *offset = target;
        return 0;
    }
    // There is no write or close function, so the stream is read-only and closing it leaves this
    // struct alone; the struct must outlive the FILE.
    FILE* open() { return fopencookie(this, "rb", cookie_io_functions_t{read, nullptr, seek, nullptr}); }
};

} // namespace

class TestAlfFile : public QObject {
    Q_OBJECT
private slots:
    void openAndCheck_data();
    void openAndCheck();
    void imageHoldsTheCheckedFile();
    void missingFile();
    void blockCount_data();
    void blockCount();
    void versionText_data();
    void versionText();
    void controlCharactersReplaced();
    void failingStream_data();
    void failingStream();
    void fileUnchanged_data();
    void fileUnchanged();
};

void TestAlfFile::openAndCheck_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<bool>("accepted");

    // A rejected file still gets this line, and the summary too whenever the header could be read.
    const QByteArray opened = "Opened ALF file f.alf: \n";
    AlfSpec s;
    s.name = "FW";
    s.version = 0x0117;
    s.oemTable = {0x1234};

    // The checksum is the 16-bit complement of the sum of little-endian words: 0x0201 + 0x0403 =
    // 0x0604, whose complement is 0xF9FB.
    s.data = QByteArray::fromHex("01020304");
    s.autoChecksum = false;
    s.checksum = 0xF9FB;
    QTest::newRow("checksum F9FB") << makeAlf(s) << opened + summary("FW", "1.2.3", "f9fb", 2, "0x1234 ", 2)
                                   << QByteArray() << true;
    s.checksum = 0xF9FA;
    QTest::newRow("checksum wrong")
        << makeAlf(s) << opened + summary("FW", "1.2.3", "f9fa", 2, "0x1234 ", 2)
        << QByteArray("Error: data checksum is invalid (expected=0xf9fa actual=0xf9fb)\n") << false;
    // 0xFFFF + 0x0002 = 0x10001; the carry is dropped, so the complement of 0x0001 gives 0xFFFE.
    s.data = QByteArray::fromHex("ffff0200");
    s.checksum = 0xFFFE;
    QTest::newRow("checksum FFFE wraps") << makeAlf(s) << opened + summary("FW", "1.2.3", "fffe", 2, "0x1234 ", 2)
                                         << QByteArray() << true;
    // With no data the sum is 0, so the only accepted checksum is 0xFFFF.
    s.data.clear();
    s.checksum = 0xFFFF;
    QTest::newRow("empty data FFFF, length 0") << makeAlf(s) << opened + summary("FW", "1.2.3", "ffff", 0, "0x1234 ", 2)
                                               << QByteArray() << true;
    s.checksum = 0x0000;
    QTest::newRow("empty data needs FFFF")
        << makeAlf(s) << opened + summary("FW", "1.2.3", "0000", 0, "0x1234 ", 2)
        << QByteArray("Error: data checksum is invalid (expected=0x0000 actual=0xffff)\n") << false;

    s.autoChecksum = true;
    s.data = QByteArray::fromHex("01020304");
    // The expected size is the 1060-byte header plus 2 bytes per word: 1060 + 2 × 2 = 1064.
    QTest::newRow("one byte too long")
        << makeAlf(s) + QByteArray(1, '\0') << opened + summary("FW", "1.2.3", "f9fb", 2, "0x1234 ", 2)
        << QByteArray("Error: ALF file length does not agree with header (expected=1064B actual=1065B)\n") << false;
    QTest::newRow("one byte too short")
        << makeAlf(s).chopped(1) << opened + summary("FW", "1.2.3", "f9fb", 2, "0x1234 ", 2)
        << QByteArray("Error: ALF file length does not agree with header (expected=1064B actual=1063B)\n") << false;

    // With only 1059 bytes the header is short, so no summary is printed, only the read error.
    QTest::newRow("1059 bytes") << makeAlf(AlfSpec{}).left(1059) << opened
                                << QByteArray("Error: Failed to read ALF header data\n") << false;

    // In 32-bit arithmetic 1060 + 2 * 0x80000000 wraps to 1060 and this file would pass.
    AlfSpec huge;
    huge.name = "FW";
    huge.oemTable = {};
    huge.autoLength = false;
    huge.dataLength = 0x80000000u;
    huge.autoChecksum = false;
    huge.checksum = 0xFFFF;
    // 4194306 blocks is (530 + 0x80000000) / 512 rounded up, where 530 is the header size in
    // words.
    QTest::newRow("data length 0x80000000")
        << makeAlf(huge) << opened + summary("FW", "1.2.3", "ffff", 0x80000000u, "", 4194306)
        << QByteArray("Error: ALF file length does not agree with header (expected=4294968356B actual=1060B)\n")
        << false;

    AlfSpec full;
    // Exactly 30 characters fill the name field with no terminating zero, and the name is still
    // read whole.
    full.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    full.oemTable = {0x4142, 0x4344};
    QTest::newRow("30-byte name, no zero")
        << makeAlf(full) << opened + summary("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "1.2.3", "ffff", 0, "0x4142 0x4344 ", 2)
        << QByteArray() << true;

    AlfSpec gaps;
    gaps.name = "G";
    gaps.oemTable = {0, 0x0102, 0, 0, 0xABCD, 0};
    QByteArray gapFile = makeAlf(gaps);
    // Entry 255 sits at 34 + 2 × 255 = 544; the expected list skips the zero entries and keeps the
    // order of the table.
    gapFile[34 + 2 * 255] = char(0x7F); // the very last entry of the table
    gapFile[35 + 2 * 255] = char(0xF0);
    QTest::newRow("OEM table with gaps")
        << gapFile << opened + summary("G", "1.2.3", "ffff", 0, "0x0102 0xabcd 0x7ff0 ", 2) << QByteArray() << true;

    AlfSpec zero;
    zero.name = "Z";
    zero.oemTable = {};
    QTest::newRow("OEM table all zero") << makeAlf(zero) << opened + summary("Z", "1.2.3", "ffff", 0, "", 2)
                                        << QByteArray() << true;

    AlfSpec v;
    v.name = "V";
    v.version = 0x0164;
    QTest::newRow("version 0x0164") << makeAlf(v) << opened + summary("V", "1.10.0", "ffff", 0, "0x1234 ", 2)
                                    << QByteArray() << true;

    // 494 words plus the 530-word header make exactly 1024 words, two blocks of 512; one more word
    // needs a third block.
    for (int words : {494, 495}) {
        AlfSpec d;
        d.name = "D";
        d.data = patternData(words);
        const QByteArray sum = QByteArray::number(alfTestChecksum(d.data), 16).rightJustified(4, '0');
        QTest::newRow(qPrintable(QStringLiteral("data length %1").arg(words)))
            << makeAlf(d) << opened + summary("D", "1.2.3", sum, words, "0x1234 ", words == 494 ? 2 : 3)
            << QByteArray() << true;
    }
}

// The file is written into the working directory; an accepted file ends up whole in the image,
// while a rejected one leaves the image empty.
void TestAlfFile::openAndCheck()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(bool, accepted);

    QVERIFY(writeFile(QStringLiteral("f.alf"), file));
    Capture cap;
    AlfImage image;
    const bool opened = openAlf("f.alf", image, cap);
    QCOMPARE(cap.outText(), out);
    QCOMPARE(cap.errText(), err);
    QCOMPARE(opened, accepted);
    QCOMPARE(imageBytes(image), accepted ? file : QByteArray());
}

void TestAlfFile::imageHoldsTheCheckedFile()
{
    AlfSpec s;
    // 600 words give 1200 data bytes after the 1060-byte header, so offset 2000 lies inside the
    // data.
    s.data = patternData(600);
    const QByteArray bytes = makeAlf(s);
    QVERIFY(writeFile(QStringLiteral("r.alf"), bytes));
    Capture cap;
    AlfImage image;
    QVERIFY(openAlf("r.alf", image, cap));
    const AlfHeader& header = image.header;
    QCOMPARE(header.valid, true);
    QCOMPARE(header.version, quint16(0x0117));
    QCOMPARE(header.name, std::string("Test firmware"));
    QCOMPARE(header.oemCodes, std::vector<uint16_t>({0x1234}));
    QCOMPARE(header.data_length, 600u);
    // The file, header first, as it was when it was checked: a change on
    // disk afterwards is not seen.
    QByteArray changed = bytes;
    changed.replace(2000, 16, QByteArray(16, char(0x5A)));
    QVERIFY(writeFile(QStringLiteral("r.alf"), changed));
    QCOMPARE(imageBytes(image), bytes);
}

void TestAlfFile::missingFile()
{
    Capture cap;
    AlfImage image;
    // Set beforehand so the test can show that a failed open clears the flag.
    image.header.valid = true;
    QVERIFY(!openAlf("no-such.alf", image, cap));
    QVERIFY(!image.header.valid);
    QVERIFY(!image.bytes);
    QCOMPARE(cap.outText(), QByteArray());
    QCOMPARE(cap.errText(), QByteArray("Error: failed to open ALF file at no-such.alf\n"));
}

void TestAlfFile::blockCount_data()
{
    QTest::addColumn<quint32>("words");
    QTest::addColumn<quint64>("blocks");
    // Every expected count equals (530 + words) / 512 rounded up; for 0xFFFFFFFF that sum exceeds
    // 32 bits, hence the 64-bit result of 8388610.
    QTest::newRow("0") << 0u << quint64(2);
    QTest::newRow("494") << 494u << quint64(2);
    QTest::newRow("495") << 495u << quint64(3);
    QTest::newRow("1006") << 1006u << quint64(3);
    QTest::newRow("1007") << 1007u << quint64(4);
    QTest::newRow("max") << 0xFFFFFFFFu << quint64(8388610);
}

void TestAlfFile::blockCount()
{
    QFETCH(quint32, words);
    QFETCH(quint64, blocks);
    QCOMPARE(alfBlockCount(words), blocks);
}

void TestAlfFile::versionText_data()
{
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<QString>("text");
    // The low byte in decimal is split into the last two parts: 0x17 = 23 gives 2.3, 0x64 = 100
    // gives 10.0, 255 gives 25.5.
    QTest::newRow("0x0117") << 1 << 0x17 << "1.2.3";
    QTest::newRow("0x0164") << 1 << 0x64 << "1.10.0";
    QTest::newRow("0xFFFF") << 255 << 255 << "255.25.5";
    QTest::newRow("0") << 0 << 0 << "0.0.0";
}

void TestAlfFile::versionText()
{
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(::versionText(uint8_t(high), uint8_t(low))), text);
}

void TestAlfFile::controlCharactersReplaced()
{
    AlfSpec s;
    // The line feed, the carriage return, 0x7F and 0x01 are each printed as "?", so the name
    // cannot start a new output line.
    s.name = QByteArray("A\nFixture detected:\r\x7f\x01Z");
    QVERIFY(writeFile(QStringLiteral("c.alf"), makeAlf(s)));
    Capture cap;
    AlfImage image;
    QVERIFY(openAlf("c.alf", image, cap));
    QVERIFY(cap.outText().contains("    name=A?Fixture detected:???Z\n"));
    // The two-byte UTF-8 character is kept whole, while 0x1F and 0x7F become "?".
    QCOMPARE(QString::fromStdString(printableText(std::string("\xc3\xa9t\x1f\x7f", 5))),
             QString::fromUtf8("\xc3\xa9t??"));
}

void TestAlfFile::failingStream_data()
{
    QTest::addColumn<qint64>("failReadAt");
    QTest::addColumn<qint64>("failSeekTo");
    QTest::addColumn<int>("growBy");
    QTest::addColumn<QByteArray>("err");
    // Data of 20000 bytes; the sum of a part of it, or none, never counts.
    QTest::newRow("read fails inside the data") << qint64(1060 + 9000) << qint64(-1) << 0
                                                << QByteArray("Error: fread failed!\n");
    QTest::newRow("read fails at the data") << qint64(1060) << qint64(-1) << 0
                                            << QByteArray("Error: fread failed!\n");
    QTest::newRow("seek past the header fails") << qint64(-1) << qint64(1060) << 0
                                                << QByteArray("Error: failed to seek past header\n");
    // Bytes appended after its length was taken: what was read is not the
    // whole file.
    QTest::newRow("grows while it is read")
        << qint64(-1) << qint64(-1) << 4
        << QByteArray("Error: ALF file length does not agree with header (expected=21060B actual=21064B)\n");
}

void TestAlfFile::failingStream()
{
    QFETCH(qint64, failReadAt);
    QFETCH(qint64, failSeekTo);
    QFETCH(int, growBy);
    QFETCH(QByteArray, err);

    AlfSpec s;
    s.name = "B";
    s.data = patternData(10000);
    BrokenFile broken;
    broken.bytes = makeAlf(s);
    broken.failReadAt = failReadAt;
    broken.failSeekTo = failSeekTo;
    broken.growBy = growBy;
    FILE* file = broken.open();
    QVERIFY(file);
    // Without buffering, each fread reaches BrokenFile::read, so the failure happens at the exact
    // offset set in the row.
    std::setvbuf(file, nullptr, _IONBF, 0); // every read reaches the stream

    Capture cap;
    AlfImage image;
    bool checked;
    {
        Console console(cap.out, cap.err);
        checked = check_alf_file(file, "b.alf", image, console);
    }
    cap.close();
    QVERIFY(!checked); // rejected, and closed
    QVERIFY(!image.bytes);
    const QByteArray sum = QByteArray::number(alfTestChecksum(s.data), 16).rightJustified(4, '0');
    // 21 blocks is (530 + 10000) / 512 rounded up.
    QCOMPARE(cap.outText(), "Opened ALF file b.alf: \n" + summary("B", "1.2.3", sum, 10000, "0x1234 ", 21));
    QCOMPARE(cap.errText(), err);
}

void TestAlfFile::fileUnchanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("unchanged");
    // Larger than one 64 KiB read: every chunk is compared, not only the first.
    QTest::newRow("unchanged, larger than one read") << "none" << true;
    QTest::newRow("one byte changed past the first 64 KiB") << "byte" << false;
    QTest::newRow("cut by one byte") << "cut" << false;
    QTest::newRow("grown by one byte") << "grow" << false;
    QTest::newRow("removed") << "remove" << false;
    // Nobody writes to it: opening it to read must not wait for a writer.
    QTest::newRow("replaced by a FIFO") << "fifo" << false;
}

void TestAlfFile::fileUnchanged()
{
    QFETCH(QString, change);
    QFETCH(bool, unchanged);
    AlfSpec s;
    s.data = patternData(40000, 4);
    const QByteArray bytes = makeAlf(s);
    // 40000 words give 81060 bytes, so offset 70000 exists and lies past the first 65536-byte
    // read.
    QVERIFY(bytes.size() > 70001);
    QVERIFY(writeFile(QStringLiteral("u.alf"), bytes));
    Capture cap;
    AlfImage image;
    QVERIFY(openAlf("u.alf", image, cap));
    QCOMPARE(imageBytes(image), bytes);

    if (change == "byte") {
        QByteArray changed = bytes;
        changed[70000] = char(changed[70000] ^ 0x01);
        QVERIFY(writeFile(QStringLiteral("u.alf"), changed));
    } else if (change == "cut") {
        QVERIFY(QFile::resize(QStringLiteral("u.alf"), bytes.size() - 1));
    } else if (change == "grow") {
        QVERIFY(writeFile(QStringLiteral("u.alf"), bytes + '\0'));
    } else if (change == "remove") {
        QVERIFY(QFile::remove(QStringLiteral("u.alf")));
    } else if (change == "fifo") {
        QVERIFY(QFile::remove(QStringLiteral("u.alf")));
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {QStringLiteral("u.alf")}), 0);
    }

    // On a thread of its own, so that a check stuck on the FIFO fails the
    // test instead of hanging it.
    bool same = !unchanged;
    // same starts as the wrong answer, so a check that never assigns it fails the comparison
    // below.
    std::unique_ptr<QThread> check(QThread::create([&] { same = alfFileUnchanged("u.alf", image); }));
    check->start();
    // Waits at most 20 seconds for the check to end.
    const bool ended = check->wait(QDeadlineTimer(20000));
    if (!ended) {
        // A writer that comes and goes lets the stuck open return.
        QFile writer(QStringLiteral("u.alf"));
        (void)writer.open(QIODevice::WriteOnly);
        writer.close();
        check->wait();
    }
    // The file or FIFO is removed before QVERIFY2 can return early, so the next run starts without
    // it.
    QFile::remove(QStringLiteral("u.alf"));
    QVERIFY2(ended, "the check waited on the file");
    QCOMPARE(same, unchanged);
}

CORVANE_TEST_MAIN_CORE(TestAlfFile)
#include "test_alf_file.moc"
