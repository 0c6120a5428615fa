// The target version read from an ALF file and the rule that skips a fixture
// already at that version, without a window.
#include <QProcess>
#include <QtTest>

#include "alf-version.h"
#include "firmware-tab-support.h"
#include "test-main.h"

// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need in order
// to carry AlfVersionFailure values through the data table.
Q_DECLARE_METATYPE(AlfVersionFailure)

class TestAlfVersion : public QObject {
    Q_OBJECT
private slots:
    void fromField_data();
    void fromField();
    void readFile_data();
    void readFile();
    void fifoIsNotRead();
    void labelText();
    void skipRule_data();
    void skipRule();
};

// The rows expect the high byte as the major number and the low byte's decimal value split into
// tens and units: 0x17 is 23, giving v1.2.3; 0x64 is 100, giving v1.10.0; 0xFF is 255, giving
// v255.25.5.
void TestAlfVersion::fromField_data()
{
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<QString>("tag");
    QTest::newRow("01 17") << 0x01 << 0x17 << "v1.2.3";
    QTest::newRow("01 64") << 0x01 << 0x64 << "v1.10.0";
    QTest::newRow("02 17") << 0x02 << 0x17 << "v2.2.3";
    QTest::newRow("01 0a") << 0x01 << 0x0A << "v1.1.0";
    QTest::newRow("00 00") << 0x00 << 0x00 << "v0.0.0";
    QTest::newRow("01 c8") << 0x01 << 0xC8 << "v1.20.0";
    QTest::newRow("ff ff") << 0xFF << 0xFF << "v255.25.5";
}

void TestAlfVersion::fromField()
{
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(QString, tag);
    QCOMPARE(alfVersionTag(alfVersionFromField(quint8(high), quint8(low))), tag);
}

void TestAlfVersion::readFile_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty name below: no file at all
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<AlfVersionFailure>("failure");

    // A full-sized header of zeros in which only bytes 2 and 3 are set; the four-byte row below
    // shows that those two bytes are all the reader needs, and the three-byte row shows that one
    // byte fewer is TooShort.
    QByteArray header(1060, '\0');
    header[2] = 0x01;
    header[3] = 0x64;
    QTest::newRow("01 64") << header << "a.alf" << "Target Version: v1.10.0" << AlfVersionFailure::None;
    header[2] = 0x02;
    header[3] = 0x17;
    QTest::newRow("02 17") << header << "b.alf" << "Target Version: v2.2.3" << AlfVersionFailure::None;
    QTest::newRow("four bytes") << QByteArray("\xf9\xfb\x01\x17", 4) << "c.alf" << "Target Version: v1.2.3"
                                << AlfVersionFailure::None;
    QTest::newRow("three bytes") << QByteArray("\xf9\xfb\x01", 3) << "d.alf" << "Target Version: (none)"
                                 << AlfVersionFailure::TooShort;
    QTest::newRow("empty file") << QByteArray() << "e.alf" << "Target Version: (none)" << AlfVersionFailure::TooShort;
    QTest::newRow("missing file") << QByteArray() << QString() << "Target Version: (none)"
                                  << AlfVersionFailure::CannotOpen;
    // A path that names a folder reports CannotOpen, like a missing file, rather than TooShort.
    QTest::newRow("a folder") << QByteArray() << "." << "Target Version: (none)" << AlfVersionFailure::CannotOpen;
}

void TestAlfVersion::readFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(AlfVersionFailure, failure);

    // An empty name stands for a path that does not exist and "." for the current folder; any
    // other name is first written out with the row's bytes.
    QString path;
    if (name.isEmpty())
        path = QDir::current().filePath(QStringLiteral("no such file.alf"));
    else if (name == QLatin1String("."))
        path = QDir::currentPath();
    else
        path = writeTestFile(name, bytes);
    QVERIFY(!path.isEmpty());

    // Starts from a value outside the enum so that every row, the None rows included, fails unless
    // readAlfVersion writes the failure out.
    AlfVersionFailure why = AlfVersionFailure(-1);
    const std::optional<AlfVersion> v = readAlfVersion(path, &why);
    QCOMPARE(why, failure);
    // A version comes back exactly when the failure is None, and the label falls back to "(none)"
    // otherwise.
    QCOMPARE(v.has_value(), failure == AlfVersionFailure::None);
    QCOMPARE(targetVersionText(v), label);
}

// A FIFO under the path would block the window until something writes to it.
void TestAlfVersion::fifoIsNotRead()
{
    const QString path = QDir::current().filePath(QStringLiteral("pipe.alf"));
    // mkfifo exits with 0 only if it created the pipe, so a failure here stops the test before the
    // read.
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {path}), 0);
    // Starts at None so that the CannotOpen checked below must come from readAlfVersion itself.
    AlfVersionFailure why = AlfVersionFailure::None;
    QVERIFY(!readAlfVersion(path, &why));
    QCOMPARE(why, AlfVersionFailure::CannotOpen);
}

void TestAlfVersion::labelText()
{
    QCOMPARE(targetVersionText(AlfVersion{1, 10, 0}), QStringLiteral("Target Version: v1.10.0"));
    QCOMPARE(targetVersionText(std::nullopt), QStringLiteral("Target Version: (none)"));
}

void TestAlfVersion::skipRule_data()
{
    // The target carries the "v" of alfVersionTag and the fixture version does not, so the
    // comparison has to ignore that prefix; the rows show that a match skips only while the box is
    // unticked, and that an empty target never skips.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("checkSkipped");
    QTest::addColumn<bool>("skips");
    QTest::newRow("same version") << "v1.2.3" << "1.2.3" << false << true;
    QTest::newRow("same version, box ticked") << "v1.2.3" << "1.2.3" << true << false;
    QTest::newRow("older fixture") << "v1.2.3" << "1.2.2" << false << false;
    // 01 64 is 1.10.0 for the file and for the utility alike.
    QTest::newRow("minor ten, same") << "v1.10.0" << "1.10.0" << false << true;
    QTest::newRow("minor ten against 1.1.0") << "v1.10.0" << "1.1.0" << false << false;
    QTest::newRow("no target version") << "" << "1.2.3" << false << false;
    QTest::newRow("no target, empty version") << "" << "" << false << false;
}

void TestAlfVersion::skipRule()
{
    QFETCH(QString, target);
    QFETCH(QString, fixture);
    QFETCH(bool, checkSkipped);
    QFETCH(bool, skips);
    QCOMPARE(skipsAsUpToDate(target, fixture, checkSkipped), skips);
}

CORVANE_TEST_MAIN_CORE(TestAlfVersion)
#include "test_alf_version.moc"
