// The interface list of the real window in rigs with different addresses on
// the PC side. Each registration (tests/gui/CMakeLists.txt) gives the rig its
// addresses and the test the entries it must show (NICS_EXPECTED, one
// "address@interface" per entry, blank-separated) and the current one (NICS_CURRENT).
#include <QtTest>

#include "modal-answerer.h"
#include "test-main.h"
#include "window-rig.h"

using namespace windowrig;

namespace {
// "address@interface" per entry.
QStringList shown(QComboBox* nics)
{
    QStringList out;
    for (int i = 0; i < nics->count(); ++i)
        out << nics->itemText(i) + QLatin1Char('@') + nics->itemData(i, Qt::UserRole).toString();
    return out;
}
} // namespace

class TestMainWindowNicsRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // The entries the window shows, which one is current, that the first
    // discovery starts there, and that interfaceName follows every choice.
    void listAndPreselection();

private:
    RigClient rig;
    ModalAnswerer answerer;
};

void TestMainWindowNicsRig::initTestCase() { REQUIRE_WINDOW_RIG(rig); }

void TestMainWindowNicsRig::listAndPreselection()
{
    // Given by the registration, next to the rig's addresses.
    const QStringList expected = QStringLiteral(NICS_EXPECTED).split(QLatin1Char(' '));
    const int current = NICS_CURRENT;

    MainWindow w;
    MainWindowTestAccess a(w);
    QComboBox* nics = a.nics();
    QCOMPARE(shown(nics), expected);
    QCOMPARE(nics->currentIndex(), current);
    QCOMPARE(a.discovery()->interfaceName, nics->itemData(current, Qt::UserRole).toString());

    QVERIFY(QTest::qWaitFor([&a] { return a.discoveryClock().isValid(); }, 10000));
    QCOMPARE(a.discoveryNicText(), nics->itemText(current));
    QVERIFY(waitIdle(a));

    for (int i = 0; i < nics->count(); ++i) {
        nics->setCurrentIndex(i);
        QCOMPARE(a.discovery()->interfaceName, nics->itemData(i, Qt::UserRole).toString());
    }
}

CORVANE_TEST_MAIN(TestMainWindowNicsRig)
#include "test_mainwindow_nics_rig.moc"
