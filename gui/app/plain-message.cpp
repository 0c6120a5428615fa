/*
 * Shows a modal warning box with its text set as plain text, and returns the standard button that
 * closed it.
 */
#include "plain-message.h"

namespace plainmessage {

QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Warning, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return box.standardButton(box.clickedButton());
}

} // namespace plainmessage
