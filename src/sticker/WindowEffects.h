#pragma once
// Window effects of the stickers and the windows that open from the tray:
// the outline that zooms between two rectangles, and asking the window
// system for a drop shadow.
#include <QRect>

class QWidget;

namespace pv {

// Draws an outline frame that travels and grows from `from` to `to` (an
// empty rectangle at a point zooms out of that point). Synchronous, about
// 150 ms; does nothing on a platform without real windows (the offscreen
// platform of the tests) or while animations are switched off.
void DrawAnimatedRects(const QRect &from, const QRect &to);

// The rectangles the outline passes, from just after `from` to `to`.
QRect ZoomStep(const QRect &from, const QRect &to, int step, int steps);
inline constexpr int ZoomSteps = 10;

// Switches the zoom outline off or on (tests and benchmarks switch it off).
void SetAnimationsEnabled(bool enabled);
bool AnimationsEnabled();

// Asks the window system to draw (or not to draw) a drop shadow under the
// window. On X11 this is the _COMPTON_SHADOW property that compositors of
// the compton family honour; other compositors decide themselves. Creates the
// native window if needed. False when there is no X11 connection.
bool RequestDropShadow(QWidget *window, bool shadow);

} // namespace pv
