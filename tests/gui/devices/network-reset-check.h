#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QtTest>

#include "rig-client.h"

// The network reset reached the simulated fixture at `ip`: exactly one
// ArtAddress with Command 0xFF, and the fixture's mask back to its default.
inline void verifyNetworkResetReached(RigClient& rig, const QString& ip)
{
    bool ok = false;
    rig.waitFixture(ip, [](const QJsonObject& f) { return f.value("mask").toString() == "255.0.0.0"; }, 3000, &ok);
    QVERIFY2(ok, "the fixture's mask went back to its default");
    const QList<QJsonObject> in = journalEntries(rig.journal(), "in", "ArtAddress");
    QCOMPARE(in.size(), 1);
    QCOMPARE(in.at(0).value("dst").toString(), ip + QStringLiteral(":6454"));
    const QByteArray bytes = QByteArray::fromHex(in.at(0).value("hex").toString().toLatin1());
    QCOMPARE(bytes.size(), 107);
    QCOMPARE(quint8(bytes.at(106)), quint8(0xFF));
}
