#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class QDialog;

// Answers modal message boxes and dialogs from a timer so that no test can hang
// on one. Boxes are answered in the order they appear with the queued buttons
// (Close/Cancel/Ok... as a StandardButton; NoButton means "close the box
// with Escape"); when the queue is empty the box is rejected. Every box seen is
// recorded with its title, text and buttons.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QString className;
        // The button that the box itself made its default; NoButton when none.
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // The box would render its text as markup rather than as typed.
        bool richText = false;
    };

    explicit ModalAnswerer(QObject* parent = nullptr);
    ~ModalAnswerer() override;

    // Queue the answer for the next message box.
    void answer(QMessageBox::StandardButton button);
    // The same, but the box stays open for `afterMs` first, as a person may
    // leave it; the event loop runs meanwhile.
    void answerLater(QMessageBox::StandardButton button, int afterMs);
    // Queue a handler for the next modal widget that is not a message box.
    void handleDialog(std::function<void(QDialog*)> fn);

    const QList<Seen>& seen() const { return m_seen; }
    void clear() { m_seen.clear(); }

private:
    void poll();

    QTimer m_timer;
    QList<QMessageBox::StandardButton> m_answers;
    QList<int> m_delays; // one per answer, in ms
    // A box left open for a later answer.
    QPointer<QWidget> m_waiting;
    QList<std::function<void(QDialog*)>> m_dialogHandlers;
    QList<Seen> m_seen;
    QWidget* m_last = nullptr;
};
