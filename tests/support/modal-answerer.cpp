/*
 * Answers modal widgets by polling the application's active modal widget every 20 ms rather than
 * hooking any dialog. poll records each new message box or dialog in m_seen, then takes the next
 * queued button and delay, which answer and answerLater append together so the two lists stay in
 * step, or the next dialog handler. m_last keeps the widget just handled from being handled again
 * on the next tick, and m_waiting does the same for a box held open for a delayed answer.
 */
#include "modal-answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTextDocument>
#include <QTest>

ModalAnswerer::ModalAnswerer(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::answer(QMessageBox::StandardButton button) { answerLater(button, 0); }

void ModalAnswerer::answerLater(QMessageBox::StandardButton button, int afterMs)
{
    m_answers.append(button);
    m_delays.append(afterMs);
}

void ModalAnswerer::handleDialog(std::function<void(QDialog*)> fn) { m_dialogHandlers.append(std::move(fn)); }

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // A hidden modal widget is skipped until it shows, so its text and buttons are recorded as
    // they are when it shows.
    if (!modal || modal == m_last || modal == m_waiting || !modal->isVisible())
        return;
    m_last = modal;

    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        const Qt::TextFormat format = box->textFormat();
        // AutoText counts as rich when Qt::mightBeRichText guesses markup in the text.
        m_seen.append({box->windowTitle(), box->text(), box->standardButtons(),
                       QString::fromLatin1(box->metaObject()->className()),
                       box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton,
                       format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(box->text()))});
        const QMessageBox::StandardButton answer =
            m_answers.isEmpty() ? QMessageBox::NoButton : m_answers.takeFirst();
        const int delay = m_delays.isEmpty() ? 0 : m_delays.takeFirst();
        if (delay > 0) {
            m_waiting = box;
            // The box is the timer's context, so a box destroyed before the delay ends gets no
            // answer; a NoButton answer finds no button here and the box is rejected.
            QTimer::singleShot(delay, box, [box, answer] {
                if (QAbstractButton* b = box->button(answer))
                    b->click();
                else
                    box->reject();
            });
        } else if (answer == QMessageBox::NoButton) {
            // Escape goes through the box's own escape handling; reject follows only if that left
            // the box open.
            QTest::keyClick(box, Qt::Key_Escape);
            if (box->isVisible())
                box->reject();
        } else if (QAbstractButton* b = box->button(answer)) {
            b->click();
        } else {
            // A queued button that this box does not show rejects it.
            box->reject();
        }
    } else if (auto* dlg = qobject_cast<QDialog*>(modal)) {
        m_seen.append({dlg->windowTitle(), QString(), QMessageBox::NoButton,
                       QString::fromLatin1(dlg->metaObject()->className())});
        // A dialog with no queued handler is rejected, so it cannot block the test.
        if (!m_dialogHandlers.isEmpty())
            m_dialogHandlers.takeFirst()(dlg);
        else
            dlg->reject();
    }
    // Let a box that appears right after this one be answered too.
    QTimer::singleShot(0, this, [this] { m_last = nullptr; });
}
