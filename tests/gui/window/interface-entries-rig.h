#pragma once

// The window in the rig with two addresses on the PC's one card (tools/rig
// --pc-addr 2.0.0.1/8 --pc-addr 2.0.0.2/8): both interface entries list the
// simulated fixtures of tests/rigs/patch.json, each in a list of its own.
#include <QJsonObject>

#include "rig-window-test.h"
#include "row-records.h"
#include "window-gestures.h"

namespace entriesrig {

inline const QString firstEntry = QStringLiteral("2.0.0.1");
inline const QString secondEntry = QStringLiteral("2.0.0.2");
// The fixture to reset: discovered at 2.0.0.71, its default address 2.0.0.11.
inline const QString movedIp = QStringLiteral("2.0.0.71");
inline const QString defaultIp = QStringLiteral("2.0.0.11");
// Loaded at 2.0.0.14, it takes the address the reset fixture left.
inline const QString strangerId = QStringLiteral("2.0.0.14");
// Loaded at 2.0.0.13 on universe 291.
inline const QString spotIp = QStringLiteral("2.0.0.13");

// The Port-Address an ArtAddress programs: NetSwitch, SubSwitch and SwOut[0],
// each taken with its program bit; -1 when one of them lacks it.
inline int programmedUniverse(const QJsonObject& artAddress)
{
    const QByteArray b = QByteArray::fromHex(artAddress.value("hex").toString().toLatin1());
    if (b.size() < 105)
        return -1;
    const quint8 net = quint8(b.at(12));
    const quint8 sub = quint8(b.at(104));
    const quint8 out = quint8(b.at(100));
    if (!(net & 0x80) || !(sub & 0x80) || !(out & 0x80))
        return -1;
    return ((net & 0x7f) << 8) | ((sub & 0x0f) << 4) | (out & 0x0f);
}

class EntriesRigTest : public applytest::RigWindowTest {
protected:
    // For init: the window on the first entry, its own discovery ended. With
    // `resetFixtureMoved` the fixture to reset is first moved to movedIp.
    void openOnTheFirstEntry(bool resetFixtureMoved = true)
    {
        QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/patch.json")));
        if (resetFixtureMoved)
            QVERIFY(rig.setState(defaultIp, QJsonObject{{"ip", movedIp}}));
        openRigWindow();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(gestures::activate(window));
        QVERIFY(a.nics()->findText(secondEntry) >= 0);
        QCOMPARE(a.nics()->currentText(), firstEntry);
        QCOMPARE(windowrig::deviceRows(t), 5);
        startTest();
    }

    // Clicks "Discover RDM Devices" and waits for its end.
    void discover()
    {
        gestures::clickButton(a.discoverRdmButton());
        QVERIFY(a.discoveryRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!a.discoveryRunning(), 60000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        settleRows();
    }

    // Both entries list the fixtures: the first from the window's own
    // discovery, the second from one started here. The first is current again.
    void listOnBothEntries()
    {
        pickEntry(secondEntry);
        QCOMPARE(t->rowCount(), 0);
        discover();
        QCOMPARE(windowrig::deviceRows(t), 5);
        QCOMPARE(windowrig::cachedIps(cached(secondEntry)), windowrig::cachedIps(cached(firstEntry)));
        pickEntry(firstEntry);
        QCOMPARE(windowrig::deviceRows(t), 5);
    }

    bool held(int row) const { return windowtable::item(t, row, RdmColumn::Ip)->data(FixtureResetRole).toBool(); }
    QList<DeviceInfo> cached(const QString& entry) const { return a.cache().value(entry); }
};

} // namespace entriesrig
