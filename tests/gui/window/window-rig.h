#pragma once

// Helpers of the window's network tests: they run inside tools/rig, where the
// PC side has 2.0.0.1/8 (unless the test's registration says otherwise) and
// the simulator answers for the fixtures.
#include <QJsonArray>
#include <QJsonObject>
#include <QTableWidget>
#include <QtTest>

#include "devices-page-access.h"
#include "main-window-access.h"
#include "device-info.h"
#include "rig-client.h"
#include "window-table.h"

#define REQUIRE_WINDOW_RIG(rig)                                                                          \
    do {                                                                                                 \
        if (qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL"))                                          \
            QFAIL("no rig: this test builds the real window and runs only under tools/rig");             \
        QVERIFY2((rig).isAvailable(), qPrintable((rig).lastError()));                                    \
    } while (0)

namespace windowrig {

// The addresses of the fixtures of tests/rigs/twelve.json.
inline const QStringList twelveFixtureIps{"2.0.0.10", "2.0.0.11", "2.0.0.12", "2.0.0.13", "2.0.0.14", "2.0.0.15",
                                          "2.0.0.16", "2.0.0.17", "2.0.0.18", "2.0.0.19", "2.0.0.20", "2.0.0.21"};

// Everything the simulator has received so far is in its journal.
inline bool syncJournal(RigClient& rig) { return rig.request(QJsonObject{{"cmd", "sync"}}).value("ok").toBool(); }

// What reached the simulated fixtures, in order: every entry coming in, or
// those of the fixture loaded as `fixtureId`.
inline QList<QJsonObject> arrivals(const QList<QJsonObject>& journal, const QString& fixtureId = QString())
{
    QList<QJsonObject> in;
    for (const QJsonObject& e : journal) {
        if (e.value("dir").toString() == "in" && (fixtureId.isEmpty() || e.value("fixture").toString() == fixtureId))
            in << e;
    }
    return in;
}

// The indication commands of the ArtAddress datagrams that reached the
// fixture loaded as `fixtureId`, in arrival order: "0x04" locate, "0x02"
// normal (the last byte of the 107-byte datagram).
inline QStringList indications(const QList<QJsonObject>& journal, const QString& fixtureId)
{
    QStringList out;
    for (const QJsonObject& e : journalEntries(arrivals(journal, fixtureId), "in", "ArtAddress")) {
        const QByteArray b = QByteArray::fromHex(e.value("hex").toString().toLatin1());
        out << (b.size() > 106 ? QStringLiteral("0x%1").arg(quint8(b.at(106)), 2, 16, QLatin1Char('0'))
                               : QStringLiteral("short"));
    }
    return out;
}

// The simulated fixtures in their locate indication, each named by `key` of
// its state ("ip", where it is now; "id", where it was loaded), sorted.
inline QStringList locatingFixtures(RigClient& rig, const QString& key)
{
    QStringList names;
    for (const QJsonValue& f : rig.state().value("fixtures").toArray()) {
        if (f.toObject().value("locate").toBool())
            names << f.toObject().value(key).toString();
    }
    names.sort();
    return names;
}

// Rows of fixtures, not group headings.
inline int deviceRows(const QTableWidget* t)
{
    int n = 0;
    for (int r = 0; r < t->rowCount(); ++r) {
        const QTableWidgetItem* first = t->item(r, 0);
        if (!(first && first->data(Qt::UserRole).toBool()))
            ++n;
    }
    return n;
}

inline int rowOfIp(const QTableWidget* t, const QString& ip) { return windowtable::rowOf(t, RdmColumn::Ip, ip); }

inline QStringList cachedIps(const QList<DeviceInfo>& devices)
{
    QStringList ips;
    for (const DeviceInfo& d : devices)
        ips << d.ipAddress;
    ips.sort();
    return ips;
}

// Waits until the window has no discovery running.
inline bool waitIdle(MainWindowTestAccess& a, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&a] { return !a.discoveryRunning(); }, timeoutMs);
}

} // namespace windowrig
