#include "platform/Session.h"

#include <QByteArray>

namespace pv {

void ChooseX11Platform()
{
    // Set unconditionally: a session's QT_QPA_PLATFORM (often "wayland;xcb")
    // would otherwise pick the Wayland plug-in first.
    qputenv("QT_QPA_PLATFORM", "xcb");
}

bool IsWaylandSession(const QProcessEnvironment &environment)
{
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
           || environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QStringLiteral("wayland"),
                                                                              Qt::CaseInsensitive) == 0;
}

} // namespace pv
