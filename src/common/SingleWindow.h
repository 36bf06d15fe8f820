#pragma once
// The windows the program shows at most once (the manager, the settings, the
// about box, the send dialog, the address book) are held by their owner in a
// QPointer, which clears itself when the window goes. These helpers open
// such a window or bring the open one forward; the manager (which zooms out
// of the tray), the send dialog and the address book (modal) still do it by
// their own steps.
#include <QPointer>
#include <QWidget>

namespace pv {

// Brings the window in `slot` to the front with the focus (restoring it
// when minimised); false when there is none.
template<class Window>
bool RaiseOpen(const QPointer<Window> &slot)
{
    if (!slot)
        return false;
    if (slot->isMinimized())
        slot->showNormal();
    slot->raise();
    slot->activateWindow();
    return true;
}

// Makes the window with `make` when `slot` holds none, then shows it in front
// with the focus; returns it.
template<class Window, class Make>
Window *OpenOrRaise(QPointer<Window> &slot, Make &&make)
{
    if (!slot)
        slot = make();
    slot->show();
    RaiseOpen(slot);
    return slot.data();
}

} // namespace pv
