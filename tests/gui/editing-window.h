#pragma once

// The real window with a device table filled from records, for the editing
// tests: access to its private state, the records, and the user's gestures.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "DraggableTableWidget.h"
#include "MainWindow.h"
#include "mainwindow-access.h"
#include "change-marks.h"
#include "rdm-columns.h"
#include "rdm-discovery.h"

namespace editing {

// Table rows after filling with fixtures(): two groups, sorted by model.
enum Row { SpotHeader = 0, S1 = 1, S2 = 2, S3 = 3, WashHeader = 4, W1 = 5, W2 = 6 };

inline DeviceInfo fixture(const QString& model, const QString& version, int host, quint8 personality,
                          quint8 controlChannel)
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
    d.currentPersonality = personality;
    d.controlChannel = controlChannel;
    return d;
}

inline DeviceInfo spot(int host, quint8 personality, quint8 controlChannel)
{
    DeviceInfo d = fixture(QStringLiteral("Test Spot"), QStringLiteral("1.0.0"), host, personality, controlChannel);
    d.personalityNames = QStringList{"Standard", "Extended", "Basic"};
    d.personalityFootprints = QStringList{"12", "14", "8"};
    d.personalityCount = 3;
    return d;
}

inline DeviceInfo wash(int host, quint8 personality, quint8 controlChannel)
{
    DeviceInfo d = fixture(QStringLiteral("Test Wash"), QStringLiteral("2.0.0"), host, personality, controlChannel);
    d.personalityNames = QStringList{"Standard", "Dimmer"};
    d.personalityFootprints = QStringList{"20", "4"};
    d.personalityCount = 2;
    return d;
}

// S1 Standard (12), S2 Extended (14) with the control channel, S3 Basic (8);
// W1 Standard (20), W2 Dimmer (4) with the control channel.
// W1 merges LTP, the others HTP.
inline QList<DeviceInfo> fixtures()
{
    DeviceInfo w1 = wash(31, 1, 0);
    w1.mergeMode = QStringLiteral("LTP");
    return {w1, spot(21, 1, 0), spot(22, 2, 1), wash(32, 2, 1), spot(23, 3, 0)};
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

// The mark an item shows: "plain", "pending", "pending on yellow" or "other".
inline QString itemMark(QTableWidgetItem* i)
{
    if (!i)
        return QStringLiteral("<no item>");
    const bool bold = i->font().weight() == QFont::Bold;
    const bool noBackground = i->background().style() == Qt::NoBrush;
    if (i->foreground().style() == Qt::NoBrush && noBackground && !bold)
        return QStringLiteral("plain");
    if (i->foreground().style() == Qt::SolidPattern && i->foreground().color() == QColor(Qt::yellow) && bold) {
        if (noBackground)
            return QStringLiteral("pending");
        if (i->background().color() == QColor(Qt::yellow))
            return QStringLiteral("pending on yellow");
    }
    return QStringLiteral("other");
}

inline QString comboMark(QComboBox* c)
{
    if (!c)
        return QStringLiteral("<no combo>");
    if (c->styleSheet() == changemarks::comboBoxStyle(ChangeMark::Plain))
        return QStringLiteral("plain");
    if (c->styleSheet() == changemarks::comboBoxStyle(ChangeMark::Pending))
        return QStringLiteral("pending");
    return QStringLiteral("other");
}

inline QString boxMark(QCheckBox* b)
{
    if (!b)
        return QStringLiteral("<no box>");
    if (b->styleSheet() == changemarks::checkBoxStyle(ChangeMark::Plain))
        return QStringLiteral("plain");
    if (b->styleSheet() == changemarks::checkBoxStyle(ChangeMark::Pending))
        return QStringLiteral("pending");
    return QStringLiteral("other");
}

inline QList<int> selectedRows(QTableWidget* t)
{
    QList<int> rows;
    for (const QModelIndex& i : t->selectionModel()->selectedRows(0))
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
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

// The in-place editor open in the table, if any.
inline QLineEdit* openEditor(QTableWidget* t) { return t->viewport()->findChild<QLineEdit*>(); }

// Builds the window, lets its automatic first discovery run out (it finds no
// fixture in an empty rig), and shows `devices`. Callers check
// QTest::currentTestFailed() afterwards.
inline void openFilledWindow(MainWindow*& window, const QList<DeviceInfo>& devices)
{
    window = new MainWindow;
    window->resize(1600, 900);
    window->show();
    MainWindowTestAccess access{window};
    // Armed after the window's own 100 ms start, so it fires after it.
    bool started = false;
    QTimer::singleShot(100, [&started] { started = true; });
    QTRY_VERIFY_WITH_TIMEOUT(started, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!access.discoveryRunning(), 30000);
    access.show(devices);
}

} // namespace editing
