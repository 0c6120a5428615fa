/*
 * Routes process starts and URL opening through replaceable functions: each call uses the
 * installed hook when one is set, and the Qt call otherwise. The hooks live in function-local
 * statics, so they exist on first use whatever the order of static initialisation.
 */
#include "app-seams.h"

#include <QDesktopServices>
#include <QProcess>

namespace appseams {
namespace {
StartDetached& startHook()
{
    static StartDetached fn;
    return fn;
}
OpenUrl& openHook()
{
    static OpenUrl fn;
    return fn;
}
} // namespace

bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory)
{
    if (startHook())
        return startHook()(program, arguments, workingDirectory);
    return QProcess::startDetached(program, arguments, workingDirectory);
}

bool openUrl(const QUrl& url)
{
    if (openHook())
        return openHook()(url);
    return QDesktopServices::openUrl(url);
}

void setStartDetached(StartDetached fn) { startHook() = std::move(fn); }
void setOpenUrl(OpenUrl fn) { openHook() = std::move(fn); }

} // namespace appseams
