#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// The two places where the window program reaches outside itself: starting a
// new copy of itself and opening a file with the desktop's application. Tests
// replace them so that nothing is launched.
namespace appseams {

using StartDetached = std::function<bool(const QString& program, const QStringList& arguments,
                                         const QString& workingDirectory)>;
using OpenUrl = std::function<bool(const QUrl& url)>;

bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory);
bool openUrl(const QUrl& url);

// Replace a seam; an empty function restores the real one.
void setStartDetached(StartDetached fn);
void setOpenUrl(OpenUrl fn);

} // namespace appseams
