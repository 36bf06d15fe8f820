#pragma once
// What kind of desktop session the program runs in, and the window-system
// platform it uses there.
#include <QProcessEnvironment>

namespace pv {

// Makes Qt use its X11 platform whatever the session asks for: the program
// places its own windows (notes at their stored places, the manager at the
// tray), which a native Wayland client may not do. On a Wayland session it
// runs through Xwayland. Call before the application object exists.
void ChooseX11Platform();

// A Wayland session: WAYLAND_DISPLAY is set or XDG_SESSION_TYPE says "wayland".
// There X11 key grabs only see keys while one of the program's own windows
// has the focus.
bool IsWaylandSession(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

} // namespace pv
