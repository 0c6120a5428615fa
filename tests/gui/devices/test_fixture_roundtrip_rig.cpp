// Changes made in the real window reach a simulated fixture and come back
// with the next discovery as the user made them: an IP change leaves the
// fixture's gateway alone, a name with characters beyond ASCII survives
// applying, rediscovering and applying again, and names nobody edited go back
// byte for byte, whatever another controller left in them. Runs in the rig
// only.
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>

#include "rig-window-test.h"
#include "test-main.h"

using namespace applytest;

namespace {

constexpr int fixtureRow = 1;  // under its subheader
const QString fixtureIp = QStringLiteral("2.0.0.10");

QJsonObject rigFixture()
{
    return QJsonObject{{"ip", "2.0.0.10"},
                       {"mask", "255.0.0.0"},
                       {"gateway", "2.0.0.254"},
                       {"uid", "7ff0:0000000a"},
                       {"shortName", "Spot 1"},
                       {"longName", "Stage Spot 1"},
                       {"model", "Round Trip Spot"},
                       {"firmware", "1.2.3"},
                       {"portAddress", 1},
                       {"personalities", QJsonArray{QJsonObject{{"name", "Standard"}, {"footprint", 16}}}}};
}

// Typing as a keyboard does, one character at a time, whatever the script.
void type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestFixtureRoundTripRig : public RigWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ipChangeKeepsTheGateway();
    void nameRoundTrip_data();
    void nameRoundTrip();
    void heldNamesGoBackByteForByte_data();
    void heldNamesGoBackByteForByte();

private:
    // Opens the cell's editor with a double-click, types over its text and
    // presses Enter; the editor then holds `held` (what it took of the text).
    void typeIntoCell(RdmColumn column, const QString& text, const QString& held);
    void typeIntoCell(RdmColumn column, const QString& text) { typeIntoCell(column, text, text); }
    void rediscover();
};

void TestFixtureRoundTripRig::initTestCase() { requireRig(); }

void TestFixtureRoundTripRig::init()
{
    QVERIFY2(rig.loadJson(QJsonObject{{"fixtures", QJsonArray{rigFixture()}}}), qPrintable(rig.lastError()));
    // The window's own first discovery finds the fixture.
    openRigWindow();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(text(t, fixtureRow, RdmColumn::Ip), fixtureIp);
    startTest();
}

void TestFixtureRoundTripRig::cleanup() { closeRigWindow(); }

void TestFixtureRoundTripRig::typeIntoCell(RdmColumn column, const QString& text, const QString& held)
{
    t->clearSelection();
    doubleClick(t, fixtureRow, col(column));
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = t->viewport()->findChild<QLineEdit*>()) != nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    type(editor, text);
    QCOMPARE(editor->text(), held);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!t->viewport()->findChild<QLineEdit*>());
}

void TestFixtureRoundTripRig::rediscover()
{
    QVERIFY(!a.discoveryRunning());
    QTest::mouseClick(a.discoverRdmButton(), Qt::LeftButton);
    QVERIFY(a.discoveryRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 60000);
    QCOMPARE(t->rowCount(), 2);
}

void TestFixtureRoundTripRig::ipChangeKeepsTheGateway()
{
    answerer->handleDialog([](QDialog* d) {
        for (const auto& [name, value] : {std::pair{"newIpEdit", "2.0.0.61"}, std::pair{"newSubnetEdit", "255.255.0.0"}}) {
            auto* edit = d->findChild<QLineEdit*>(name);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, value);
        }
        QPushButton* ok = d->findChild<QPushButton*>("okButton");
        QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
    });
    doubleClick(t, fixtureRow, col(RdmColumn::Ip));
    QTRY_COMPARE(answerer->seen().size(), 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(text(t, fixtureRow, RdmColumn::Ip), QStringLiteral("2.0.0.61"));
    clickApply();

    QTRY_VERIFY_WITH_TIMEOUT(!rig.fixture("2.0.0.61").isEmpty(), 5000);
    const QJsonObject f = rig.fixture("2.0.0.61");
    QCOMPARE(f.value("id").toString(), fixtureIp);
    QCOMPARE(f.value("mask").toString(), QStringLiteral("255.255.0.0"));
    QCOMPARE(f.value("gateway").toString(), QStringLiteral("2.0.0.254"));
    QCOMPARE(cellMark(t, fixtureRow, RdmColumn::Ip), QStringLiteral("applied"));
}

void TestFixtureRoundTripRig::nameRoundTrip_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("edited");  // what the editor took: whole characters, 63 bytes of UTF-8 at most
    QTest::addColumn<QString>("held");    // what the fixture holds, and the cell shows after Apply
    const QString name = QString::fromUtf8("Café Müller 日本");
    QTest::newRow("Café Müller 日本") << name << name << name;
    // 62 bytes of whole characters, then characters that would pass byte 63.
    const QString cjk = QString::fromUtf8("日");
    const QString longName = QString::fromUtf8("é") + cjk.repeated(30);
    const QString cut = QString::fromUtf8("é") + cjk.repeated(20);
    QTest::newRow("cut at a character boundary") << longName << cut << cut;
    const QString e = QString::fromUtf8("é");
    QTest::newRow("63 e-acute") << e.repeated(63) << e.repeated(31) << e.repeated(31);
    QTest::newRow("63 CJK") << cjk.repeated(63) << cjk.repeated(21) << cjk.repeated(21);
    QTest::newRow("leading blanks") << "   Front Wash" << "   Front Wash" << "Front Wash";
}

void TestFixtureRoundTripRig::nameRoundTrip()
{
    QFETCH(QString, typed);
    QFETCH(QString, edited);
    QFETCH(QString, held);
    typeIntoCell(RdmColumn::Name, typed, edited);
    clickApply();
    // The cell shows exactly the name the fixture now holds.
    QCOMPARE(rig.fixture(fixtureIp).value("longName").toString(), held);
    QCOMPARE(text(t, fixtureRow, RdmColumn::Name), held);
    QCOMPARE(cellMark(t, fixtureRow, RdmColumn::Name), QStringLiteral("applied"));
    QCOMPARE(dp.rowDevices().value(fixtureRow).longName, held);

    // The next discovery reads it back as the fixture holds it.
    rediscover();
    QCOMPARE(text(t, fixtureRow, RdmColumn::Name), held);
    QCOMPARE(dp.rowDevices().value(fixtureRow).longName, held);

    // A universe change carries the name along: it stays as it is.
    typeIntoCell(RdmColumn::Universe, QStringLiteral("5"));
    clickApply();
    const QJsonObject f = rig.fixture(fixtureIp);
    QCOMPARE(f.value("portAddress").toInt(), 5);
    QCOMPARE(f.value("longName").toString(), held);
    QCOMPARE(f.value("shortName").toString(), QStringLiteral("Spot 1"));
    // Every ArtAddress carried the name's bytes whole.
    for (const QJsonObject& e : journalEntries(rig.journal(), "in", "ArtAddress")) {
        const QByteArray field = QByteArray::fromHex(e.value("hex").toString().toLatin1()).mid(32, 64);
        const QByteArray bytes = field.left(field.indexOf('\0'));
        QCOMPARE(QString::fromUtf8(bytes), held);
        QCOMPARE(bytes.size(), int(held.toUtf8().size()));
    }
    rediscover();
    QCOMPARE(text(t, fixtureRow, RdmColumn::Name), held);
    QCOMPARE(text(t, fixtureRow, RdmColumn::Universe), QStringLiteral("5"));
}

namespace {

// Names another controller left in the fixture: the short one cut to 17 bytes
// inside a three-byte character, the long one in Latin-1, whose letters would
// take more than the field's 63 bytes as UTF-8.
const QByteArray cutShortName = QString::fromUtf8("Bühne Süd 12x").toUtf8() + "\xe2\x82";
const QByteArray latin1LongName = QByteArray("Lumi\xe8re ") + QByteArray(20, '\xe9') + QByteArray(20, 'x');

QString hexOf(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

} // namespace

void TestFixtureRoundTripRig::heldNamesGoBackByteForByte_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("universe applied") << "universe";
    QTest::newRow("name opened and confirmed as it is") << "name";
    QTest::newRow("identify") << "identify";
    QTest::newRow("reset of the network settings") << "reset";
}

void TestFixtureRoundTripRig::heldNamesGoBackByteForByte()
{
    QFETCH(QString, road);
    QVERIFY(rig.setState(fixtureIp, QJsonObject{{"shortNameHex", hexOf(cutShortName)},
                                                 {"longNameHex", hexOf(latin1LongName)}}));
    rediscover();
    // Shown with whole characters: the cut one dropped, the other bytes as Latin-1.
    QCOMPARE(text(t, fixtureRow, RdmColumn::ShortName), QString::fromUtf8("Bühne Süd 12x"));
    QCOMPARE(text(t, fixtureRow, RdmColumn::Name), QString::fromLatin1(latin1LongName));
    rig.clearJournal();
    answerer->clear();

    if (road == "universe") {
        typeIntoCell(RdmColumn::Universe, QStringLiteral("7"));
        clickApply();
        QCOMPARE(rig.fixture(fixtureIp).value("portAddress").toInt(), 7);
    } else if (road == "name") {
        t->clearSelection();
        doubleClick(t, fixtureRow, col(RdmColumn::Name));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = t->viewport()->findChild<QLineEdit*>()) != nullptr);
        QCOMPARE(editor->text(), QString::fromLatin1(latin1LongName));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!t->viewport()->findChild<QLineEdit*>());
        clickApply();
        QCOMPARE(text(t, fixtureRow, RdmColumn::Name), QString::fromLatin1(latin1LongName));
    } else if (road == "identify") {
        t->clearSelection();
        click(t, fixtureRow, col(RdmColumn::MacAddress));
        QTest::mouseClick(a.identifyButton(), Qt::LeftButton);
        QVERIFY(a.identifyEnabled());
        settle();
        QTRY_VERIFY(rig.fixture(fixtureIp).value("locate").toBool());
    } else if (road == "reset") {
        resetByIpDialog(fixtureRow);
        settle();
    }

    const QList<QJsonObject> addresses = journalEntries(rig.journal(), "in", "ArtAddress");
    QVERIFY(!addresses.isEmpty());
    for (const QJsonObject& e : addresses) {
        // Each name field carries the bytes the fixture holds, or nothing (no change).
        const QByteArray b = QByteArray::fromHex(e.value("hex").toString().toLatin1());
        const QByteArray shortField = b.mid(14, 18);
        const QByteArray longField = b.mid(32, 64);
        if (shortField != QByteArray(18, '\0'))
            QCOMPARE(shortField.toHex(' '), cutShortName.leftJustified(18, '\0').toHex(' '));
        if (longField != QByteArray(64, '\0'))
            QCOMPARE(longField.toHex(' '), latin1LongName.leftJustified(64, '\0').toHex(' '));
    }
    // Empty name fields mean "keep" only in an ArtAddress that programs
    // nothing (identify's indication); one that programs a switch hands the
    // held names back whole, or a fixture that took them would lose them.
    int programming = 0;
    for (const QJsonObject& e : addresses) {
        const QByteArray b = QByteArray::fromHex(e.value("hex").toString().toLatin1());
        QCOMPARE(b.size(), 107);
        bool programs = (quint8(b[12]) & 0x80) || (quint8(b[104]) & 0x80);
        for (int i = 100; i < 104; ++i)
            programs = programs || (quint8(b[i]) & 0x80);
        if (programs) {
            ++programming;
            QCOMPARE(b.mid(14, 18).toHex(' '), cutShortName.leftJustified(18, '\0').toHex(' '));
            QCOMPARE(b.mid(32, 64).toHex(' '), latin1LongName.leftJustified(64, '\0').toHex(' '));
        } else {
            QCOMPARE(b.mid(14, 18 + 64), QByteArray(18 + 64, '\0'));
        }
    }
    // Every road but identify's programs the fixture at least once.
    if (road != "identify")
        QVERIFY(programming > 0);
    const QJsonObject f = rig.fixture(fixtureIp);
    QCOMPARE(f.value("shortNameHex").toString(), hexOf(cutShortName));
    QCOMPARE(f.value("longNameHex").toString(), hexOf(latin1LongName));
}

CORVANE_TEST_MAIN(TestFixtureRoundTripRig)
#include "test_fixture_roundtrip_rig.moc"
