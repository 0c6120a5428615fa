#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Message boxes whose text carries a fixture's own words (its name, what the
// firmware utility printed): the text is shown as typed, never read as markup.
namespace plainmessage {

QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);

} // namespace plainmessage
