#pragma once

// The real window with a device table filled from records, for the editing
// tests: the records, the marks of the cells, and the window as a test class
// holds it.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include "modal-answerer.h"
#include "window-table.h"

namespace editing {

using namespace windowtable;

// Table rows after filling with fixtures(): two groups, sorted by model.
enum Row { SpotHeader = 0, S1 = 1, S2 = 2, S3 = 3, WashHeader = 4, W1 = 5, W2 = 6 };

// S1 Standard (12), S2 Extended (14) with the control channel, S3 Basic (8);
// W1 Standard (20), W2 Dimmer (4) with the control channel.
// W1 merges LTP, the others HTP.
inline QList<DeviceInfo> fixtures()
{
    DeviceInfo w1 = wash(31, 1, 0);
    w1.mergeMode = QStringLiteral("LTP");
    return {w1, spot(21, 1, 0), spot(22, 2, 1), wash(32, 2, 1), spot(23, 3, 0)};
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

// The in-place editor open in the table, if any.
inline QLineEdit* openEditor(QTableWidget* t) { return t->viewport()->findChild<QLineEdit*>(); }

inline const QList<int> deviceRows{S1, S2, S3, W1, W2};

// "row=choice/mark ..." of one combo box column over every device row.
inline QString comboColumn(QTableWidget* t, RdmColumn c)
{
    QStringList out;
    for (int r : deviceRows) {
        QComboBox* box = combo(t, r, c);
        out.append(QStringLiteral("%1=%2/%3").arg(r).arg(box ? box->currentText() : QString(), comboMark(box)));
    }
    return out.join(QLatin1Char(' '));
}

// The window filled with fixtures(), as a test class holds it: opened in
// init(), closed in cleanup().
class WindowTest : public QObject {
protected:
    // Builds the window, fills its table and waits until the rows with the
    // control channel on list their footprints plus one, as they do once the
    // table has settled. Callers check QTest::currentTestFailed() afterwards.
    void openEditingWindow()
    {
        answerer = new ModalAnswerer;
        openFilledWindow(window, fixtures());
        if (QTest::currentTestFailed())
            return;
        table = page().table();
        QCOMPARE(table->rowCount(), 7);
        QTRY_COMPARE(combo(table, S2, RdmColumn::Personalities)->itemText(1), QStringLiteral("Extended (15)"));
        QTRY_COMPARE(combo(table, W2, RdmColumn::Personalities)->itemText(1), QStringLiteral("Dimmer (5)"));
    }

    void closeEditingWindow()
    {
        delete window;
        window = nullptr;
        table = nullptr;
        delete answerer;
        answerer = nullptr;
    }

    MainWindowTestAccess access() const { return {window}; }
    DevicesPageTestAccess page() const { return {window}; }

    MainWindow* window = nullptr;
    QTableWidget* table = nullptr;
    ModalAnswerer* answerer = nullptr;
};

} // namespace editing
