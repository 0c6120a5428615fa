/*
 * Maps each UploadBarLook to a chunk colour and a format text, and applies both to a table row's
 * progress bar, through a style sheet of the bar's own and through its palette.
 */
#include "upload-bar.h"

#include <QColor>
#include <QPalette>
#include <QProgressBar>

namespace {
QColor colourOf(UploadBarLook look)
{
    switch (look) {
    case UploadBarLook::Reset: return QColor(Qt::blue);
    case UploadBarLook::Skipped:
    case UploadBarLook::Done: return QColor(Qt::green);
    case UploadBarLook::Failed: return QColor(Qt::red);
    }
    // Reached only for a value outside the enum's four looks.
    return QColor(Qt::blue);
}
} // namespace

QString uploadBarText(UploadBarLook look)
{
    switch (look) {
    case UploadBarLook::Reset: return QStringLiteral("%p%");
    case UploadBarLook::Skipped: return QStringLiteral("Version Skipped");
    case UploadBarLook::Done: return QStringLiteral("Upload Successful");
    case UploadBarLook::Failed: return QStringLiteral("Upload Failed");
    }
    return QString();
}

void setUploadBarLook(QProgressBar* bar, UploadBarLook look)
{
    const QColor colour = colourOf(look);
    // Only Reset clears the value; the other looks keep whatever value the bar has reached.
    if (look == UploadBarLook::Reset) {
        bar->reset();
        bar->setValue(0);
    }
    bar->setFormat(uploadBarText(look));
    // The bar's own sheet for the window's style sheet, the palette for a
    // window without one (set after the sheet, which re-polishes the bar).
    bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(colour.name()));
    QPalette p = bar->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setBrush(g, QPalette::Highlight, QBrush(colour, Qt::SolidPattern));
    bar->setPalette(p);
}
