#pragma once

// The real window's device table, for the window tests: records to fill it
// with, look-ups of its cells, the user's gestures on it, and a window opened
// with a table filled from records.
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "devices-page-access.h"
#include "main-window-access.h"
#include "rdm-columns.h"

namespace windowtable {

// A fixture's record, named and addressed after `host`, in personality 1.
inline DeviceInfo record(const QString& model, const QString& version, int host)
{
    DeviceInfo d = createBlankDeviceInfo();
    d.uid = QStringLiteral("7ff0000000%1").arg(host, 2, 16, QLatin1Char('0'));
    d.ipAddress = QStringLiteral("2.0.0.%1").arg(host);
    d.subnetMask = QStringLiteral("255.0.0.0");
    d.macAddress = QStringLiteral("02:7F:F0:00:00:%1").arg(host, 2, 16, QLatin1Char('0')).toUpper();
    d.universe = quint16(host % 4);
    d.dmxStartAddress = quint16(host);
    d.longName = QStringLiteral("%1 %2").arg(model).arg(host);
    d.shortName = QStringLiteral("F%1").arg(host);
    d.deviceModel = model;
    d.firmwareVersion = version;
    d.protocol = QStringLiteral("ArtNet");
    d.mergeMode = QStringLiteral("HTP");
    d.currentPersonality = 1;
    return d;
}

inline QTableWidgetItem* item(QTableWidget* t, int row, RdmColumn c) { return t->item(row, col(c)); }

inline QString text(QTableWidget* t, int row, RdmColumn c)
{
    QTableWidgetItem* i = item(t, row, c);
    return i ? i->text() : QStringLiteral("<no item>");
}

inline QComboBox* combo(QTableWidget* t, int row, RdmColumn c)
{
    return qobject_cast<QComboBox*>(t->cellWidget(row, col(c)));
}

inline QCheckBox* controlBox(QTableWidget* t, int row)
{
    return qobject_cast<QCheckBox*>(t->cellWidget(row, col(RdmColumn::CtrlChannel)));
}

// Selects exactly these rows, in this order, as clicks would.
inline void select(QTableWidget* t, const QList<int>& rows)
{
    t->clearSelection();
    for (int r : rows)
        t->selectRow(r);
}

inline QPoint cellCentre(QTableWidget* t, int row, int column)
{
    const QModelIndex index = t->model()->index(row, column);
    t->scrollTo(index);
    return t->visualRect(index).center();
}

inline void click(QTableWidget* t, int row, int column)
{
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cellCentre(t, row, column));
}

// A double-click as the platform delivers it: press, release, double-click
// press, release. Only the first press toggles the row.
inline void doubleClick(QTableWidget* t, int row, int column)
{
    const QPoint p = cellCentre(t, row, column);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, p);
}

// Builds the window, lets its automatic first discovery run out (it finds no
// fixture where none answers), and shows `devices` (when given). Callers
// check QTest::currentTestFailed() afterwards.
inline void openWindow(MainWindow*& window, const QList<DeviceInfo>* devices = nullptr)
{
    window = new MainWindow;
    window->resize(1600, 900);
    window->show();
    MainWindowTestAccess access{window};
    // Armed after the window's own 100 ms start, so it fires after it.
    bool started = false;
    QTimer::singleShot(100, [&started] { started = true; });
    QTRY_VERIFY_WITH_TIMEOUT(started, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!access.discoveryRunning(), 60000);
    if (devices)
        access.show(*devices);
}

inline void openFilledWindow(MainWindow*& window, const QList<DeviceInfo>& devices)
{
    openWindow(window, &devices);
}

} // namespace windowtable
