/*
 * Sets up the application's look at start and reads the stored logging mode. setUpApplicationLook
 * installs the Fusion style, then the palette from darkPalette, a placeholder colour, a 14-point
 * font and the window icon. readLoggingMode builds its own settings object and reads the two
 * logging keys, with defaults false and 0.
 */
#include "startup.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QSettings>
#include <QStyleFactory>

#include "settings.h"

QPalette darkPalette()
{
    QPalette p;
    const QColor dark(53, 53, 53);
    p.setColor(QPalette::Window, dark);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(25, 25, 25));
    p.setColor(QPalette::AlternateBase, dark);
    p.setColor(QPalette::ToolTipBase, Qt::white);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, dark);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(42, 130, 218));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);

    // The roles above were set for every colour group. These lines then override the Disabled
    // group only, so greyed-out widgets read darker.
    const QColor grey(127, 127, 127);
    p.setColor(QPalette::Disabled, QPalette::WindowText, grey);
    p.setColor(QPalette::Disabled, QPalette::Text, grey);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(40, 40, 40));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(40, 40, 40));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, grey);
    return p;
}

void setUpApplicationLook(QApplication& app)
{
    // The style goes in before the palette, because switching the application style sets the
    // palette back to its initial or system colours.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    QApplication::setPalette(darkPalette());
    app.setStyleSheet(QStringLiteral("QLineEdit::placeholder {  color: #cccccc;}"));
    QFont font = QApplication::font();
    font.setPointSize(14);
    QApplication::setFont(font);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/icons/logo.ico")));
}

LoggingMode readLoggingMode()
{
    QSettings settings(settingsOrganisation(), settingsApplication());
    LoggingMode mode;
    mode.debugMode = settings.value(settingskeys::debugMode(), false).toBool();
    mode.counter = settings.value(settingskeys::debugModeCounter(), 0).toInt();
    return mode;
}
