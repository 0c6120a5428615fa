#pragma once

// The real window for the reorder tests: access to its private state, a table
// filled from records, and the user's gestures, a drop among them.
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "DraggableTableWidget.h"
#include "MainWindow.h"
#include "mainwindow-access.h"
#include "rdm-columns.h"
#include "rdm-discovery.h"

namespace reorder {

// Table rows after filling with fixtures(): two groups, sorted by model.
enum Row { SpotHeader = 0, S1 = 1, S2 = 2, S3 = 3, WashHeader = 4, W1 = 5, W2 = 6 };

inline DeviceInfo fixture(const QString& model, const QString& version, int host)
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

inline DeviceInfo spot(int host, quint8 personality, quint8 controlChannel)
{
    DeviceInfo d = fixture(QStringLiteral("Test Spot"), QStringLiteral("1.0.0"), host);
    d.personalityNames = QStringList{"Standard", "Extended", "Basic"};
    d.personalityFootprints = QStringList{"12", "14", "8"};
    d.personalityCount = 3;
    d.currentPersonality = personality;
    d.controlChannel = controlChannel;
    return d;
}

inline DeviceInfo wash(int host, quint8 personality)
{
    DeviceInfo d = fixture(QStringLiteral("Test Wash"), QStringLiteral("2.0.0"), host);
    d.personalityNames = QStringList{"Standard", "Dimmer"};
    d.personalityFootprints = QStringList{"20", "4"};
    d.personalityCount = 2;
    d.currentPersonality = personality;
    return d;
}

// S1 Standard (12), S2 Extended (14) with the control channel and sACN, S3
// Basic (8) failing safe to "All Full"; W1 Standard (20) merging LTP, W2 Dimmer (4).
inline QList<DeviceInfo> fixtures()
{
    DeviceInfo s2 = spot(22, 2, 1);
    s2.protocol = QStringLiteral("sACN");
    DeviceInfo s3 = spot(23, 3, 0);
    s3.failSafeMode = 2;
    DeviceInfo w1 = wash(31, 1);
    w1.mergeMode = QStringLiteral("LTP");
    return {w1, spot(21, 1, 0), s2, wash(32, 2), s3};
}

inline QString uidOf(int host) { return QStringLiteral("7ff0000000%1").arg(host, 2, 16, QLatin1Char('0')); }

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

// The UID column of every row, "-" for headings: the order of the fixtures.
inline QStringList order(QTableWidget* t)
{
    QStringList uids;
    for (int r = 0; r < t->rowCount(); ++r) {
        QTableWidgetItem* first = t->item(r, 0);
        uids << (first && first->data(Qt::UserRole).toBool() ? QStringLiteral("-") : text(t, r, RdmColumn::Uid));
    }
    return uids;
}

inline QStringList headerTexts(QTableWidget* t)
{
    QStringList texts;
    for (int r = 0; r < t->rowCount(); ++r) {
        QTableWidgetItem* h = t->verticalHeaderItem(r);
        texts << (h ? h->text() : QStringLiteral("<none>"));
    }
    return texts;
}

inline int rowOfUid(QTableWidget* t, const QString& uid)
{
    for (int r = 0; r < t->rowCount(); ++r) {
        if (item(t, r, RdmColumn::Uid) && text(t, r, RdmColumn::Uid) == uid && !t->item(r, 0)->data(Qt::UserRole).toBool())
            return r;
    }
    return -1;
}

// Selects exactly these rows.
inline void select(QTableWidget* t, const QList<int>& rows)
{
    t->clearSelection();
    for (int r : rows)
        t->selectionModel()->select(t->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

inline QPoint cellCentre(QTableWidget* t, int row, int column)
{
    const QModelIndex index = t->model()->index(row, column);
    t->scrollTo(index);
    return t->visualRect(index).center();
}

// A double-click as the platform delivers it: press, release, double-click
// press, release.
inline void doubleClick(QTableWidget* t, int row, int column)
{
    const QPoint p = cellCentre(t, row, column);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, p);
}

// The selected rows dragged as the table itself would start the drag, and
// dropped on the Name cell of `target`. True when the table took the drop.
inline bool dropRows(DraggableTableWidget* t, const QList<int>& rows, int target)
{
    select(t, rows);
    const QPoint pos = cellCentre(t, target, col(RdmColumn::Name));
    std::unique_ptr<QMimeData> mime(t->model()->mimeData(t->selectionModel()->selectedIndexes()));
    // Without a real drag the enter has no source, which internal-move mode
    // refuses; it is made in drag-and-drop mode so that the following move
    // and drop reach the viewport.
    const QAbstractItemView::DragDropMode mode = t->dragDropMode();
    t->setDragDropMode(QAbstractItemView::DragDrop);
    QDragEnterEvent enter(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t->viewport(), &enter);
    t->setDragDropMode(mode);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t->viewport(), &move);
    QDropEvent drop(QPointF(pos), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t->viewport(), &drop);
    return drop.isAccepted();
}

// A button pressed from a dialog's own event loop.
inline void pressLater(QAbstractButton* button)
{
    QTimer::singleShot(0, button, [button] { button->click(); });
}

// Builds the window, lets its automatic first discovery run out (it finds no
// fixture where none answers), and shows `devices`. Callers check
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

} // namespace reorder
