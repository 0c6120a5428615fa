#pragma once

// The real window's device table, for the window tests: records to fill it
// with, look-ups of its cells and their marks, the user's gestures on it, and
// a window opened with a table filled from records.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "change-marks.h"
#include "devices-page-access.h"
#include "main-window-access.h"
#include "modal-answerer.h"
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

inline DeviceInfo fixture(const QString& model, const QString& version, int host, quint8 personality,
                          quint8 controlChannel)
{
    DeviceInfo d = record(model, version, host);
    d.currentPersonality = personality;
    d.controlChannel = controlChannel;
    return d;
}

// Test Spot 1.0.0: Standard (12), Extended (14), Basic (8).
inline DeviceInfo spot(int host, quint8 personality, quint8 controlChannel)
{
    DeviceInfo d = fixture(QStringLiteral("Test Spot"), QStringLiteral("1.0.0"), host, personality, controlChannel);
    d.personalityNames = QStringList{"Standard", "Extended", "Basic"};
    d.personalityFootprints = QStringList{"12", "14", "8"};
    d.personalityCount = 3;
    return d;
}

// Test Wash 2.0.0: Standard (20), Dimmer (4).
inline DeviceInfo wash(int host, quint8 personality, quint8 controlChannel = 0)
{
    DeviceInfo d = fixture(QStringLiteral("Test Wash"), QStringLiteral("2.0.0"), host, personality, controlChannel);
    d.personalityNames = QStringList{"Standard", "Dimmer"};
    d.personalityFootprints = QStringList{"20", "4"};
    d.personalityCount = 2;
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

// The texts of a combo box's entries, in order.
inline QStringList entries(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; c && i < c->count(); ++i)
        out.append(c->itemText(i));
    return out;
}

// The row numbers the table shows, "<none>" where a row has no header item.
inline QStringList headerTexts(const QTableWidget* t)
{
    QStringList texts;
    for (int r = 0; r < t->rowCount(); ++r) {
        QTableWidgetItem* h = t->verticalHeaderItem(r);
        texts << (h ? h->text() : QStringLiteral("<none>"));
    }
    return texts;
}

// The first row whose cell in column `c` reads `value`; -1 when there is none.
inline int rowOf(const QTableWidget* t, RdmColumn c, const QString& value)
{
    for (int r = 0; r < t->rowCount(); ++r) {
        if (t->item(r, col(c)) && t->item(r, col(c))->text() == value)
            return r;
    }
    return -1;
}

// The rows selected now, in ascending order.
inline QList<int> selectedRows(const QTableWidget* t)
{
    QList<int> rows;
    for (const QModelIndex& i : t->selectionModel()->selectedRows(0))
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The look a combo box's or check box's style sheet gives it: "plain",
// "pending", "applied", "failed", or "other: " and the sheet.
inline QString widgetMark(const QString& sheet, bool checkBox)
{
    for (ChangeMark m : {ChangeMark::Plain, ChangeMark::Pending, ChangeMark::Applied, ChangeMark::Failed}) {
        const QString expected = checkBox ? changemarks::checkBoxStyle(m) : changemarks::comboBoxStyle(m);
        if (sheet == expected) {
            switch (m) {
            case ChangeMark::Plain: return QStringLiteral("plain");
            case ChangeMark::Pending: return QStringLiteral("pending");
            case ChangeMark::Applied: return QStringLiteral("applied");
            case ChangeMark::Failed: return QStringLiteral("failed");
            }
        }
    }
    return QStringLiteral("other: ") + sheet;
}

inline QString comboMark(const QComboBox* c) { return c ? widgetMark(c->styleSheet(), false) : "<no combo>"; }
inline QString boxMark(const QCheckBox* b) { return b ? widgetMark(b->styleSheet(), true) : "<no box>"; }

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

// A button pressed from a dialog's own event loop: a box it opens is then
// answered like any other (the answerer's timer does not fire while its own
// handler runs).
inline void pressLater(QAbstractButton* button)
{
    QTimer::singleShot(0, button, [button] { button->click(); });
}

// Double-clicks a cell whose dialog `answerer` handles, and waits until the
// dialog has been seen and no modal widget is left open.
inline void doubleClickIntoDialog(QTableWidget* t, ModalAnswerer& answerer, int row, RdmColumn column)
{
    const int seen = int(answerer.seen().size());
    doubleClick(t, row, col(column));
    QTRY_VERIFY(answerer.seen().size() > seen);
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

// Gives the row's fixture a new address and mask in its IP dialog, opened by
// a double-click, and presses OK; Apply sends them.
inline void newAddressByDialog(QTableWidget* t, ModalAnswerer& answerer, int row, const QString& ip,
                               const QString& mask)
{
    answerer.handleDialog([ip, mask](QDialog* d) {
        d->findChild<QLineEdit*>("newIpEdit")->setText(ip);
        d->findChild<QLineEdit*>("newSubnetEdit")->setText(mask);
        pressLater(d->findChild<QPushButton*>("okButton"));
    });
    doubleClickIntoDialog(t, answerer, row, RdmColumn::Ip);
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
