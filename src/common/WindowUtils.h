#pragma once
// Window shape from a picture, and the glide of a window to the screen centre.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <vector>

class QWidget;

// The region of every pixel of `bitmap` whose colour differs from
// `transparent` (alpha is not compared), built from horizontal runs.
QRegion RegionFromBitmap(const QImage &bitmap, QRgb transparent);

// Moves `window` in straight steps of `stepX` pixels horizontally until its
// top-left corner reaches the point that centres a width x height rectangle on
// the primary screen, then puts it exactly there. Synchronous: one
// setGeometry and repaint per step, no timers. Window opacity is switched off
// for the move and restored afterwards.
void MoveToScreenCenter(QWidget *window, int width, int height, int stepX, int stepY);

namespace pv {

struct ScreenCenterGlide {
    std::vector<QPoint> steps; // top-left corners of the intermediate moves, in order
    QPoint target;             // where the window ends
};

// The arithmetic of MoveToScreenCenter: `start` is the window's top-left
// corner, `screen` the screen's geometry. A zero stepX gives no steps; its
// sign does not matter (the glide always heads for the target).
ScreenCenterGlide ScreenCenterSteps(QPoint start, const QRect &screen, QSize size, int stepX,
                                    int stepY);

// The notes mostly stay on top of every window. An ordinary window of the
// program (the manager, the help viewer) is kept above them while the user
// works with the program: the stay-on-top hint from each of the window's
// activations until another program takes the focus, when it is an ordinary
// window again that other programs may cover.
void KeepAboveNotesWhileActive(QWidget *window);
// Sets or clears the stay-on-top hint on the window in place (on its native
// window, without the new one QWidget::setWindowFlags() would make). A window
// whose native window exists but is not shown keeps its hint.
void SetStayOnTopInPlace(QWidget *window, bool on);

// Gives the actions of a menu (or a menu bar) keyboard mnemonics of their
// own (pv::WithMnemonics), chosen afresh for all of them (a single "&" in a
// caption is taken for an earlier mnemonic); the submenus' items get theirs
// when `deep`.
void GiveMnemonics(QWidget *menu, bool deep = true);

} // namespace pv
