/*
 * Compares two DeviceInfo records one field at a time with QCOMPARE, so a failure names the field
 * that differs. A failed QCOMPARE returns only from this helper, at the first differing field. The
 * calling test function goes on running unless it checks QTest::currentTestFailed().
 */
#pragma once

#include <QtTest>

#include "device-info.h"

// Every field of two records, one comparison each.
inline void compareRecords(const DeviceInfo& a, const DeviceInfo& b)
{
    QCOMPARE(a.uid, b.uid);
    QCOMPARE(a.ipAddress, b.ipAddress);
    QCOMPARE(a.universe, b.universe);
    QCOMPARE(a.personalityNames, b.personalityNames);
    QCOMPARE(a.personalityFootprints, b.personalityFootprints);
    QCOMPARE(a.dmxFootprint, b.dmxFootprint);
    QCOMPARE(a.currentPersonality, b.currentPersonality);
    QCOMPARE(a.personalityCount, b.personalityCount);
    QCOMPARE(a.dmxStartAddress, b.dmxStartAddress);
    QCOMPARE(a.shortName, b.shortName);
    QCOMPARE(a.longName, b.longName);
    QCOMPARE(a.deviceModel, b.deviceModel);
    QCOMPARE(a.protocol, b.protocol);
    QCOMPARE(a.mergeMode, b.mergeMode);
    QCOMPARE(a.subnetMask, b.subnetMask);
    QCOMPARE(a.macAddress, b.macAddress);
    QCOMPARE(a.firmwareVersion, b.firmwareVersion);
    QCOMPARE(a.failSafeMode, b.failSafeMode);
    QCOMPARE(a.controlChannel, b.controlChannel);
    QCOMPARE(a.shortNameBytes, b.shortNameBytes);
    QCOMPARE(a.longNameBytes, b.longNameBytes);
}
