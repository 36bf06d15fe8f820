// The sticker window's states: rolled up, slid out, lifted, shown or hidden, on top.
#include "sticker/StickForm.h"

#include "common/ProgramCursor.h"
#include "core/Globals.h"
#include "core/StickerLayout.h"
#include "sticker/StickForm_p.h"
#include "sticker/StickerHost.h"

using pv::StickerPicture;
using pv::StickerPictures;
using pv::stick_form::kIconSize;


// ---- States -----------------------------------------------------------------------------

void TfrmStick::SetFormStatus(int state)
{
    // This only hides the editor. Its text stays in it until SetEditState(0) stores it, as RollUp
    // does below.
    HideMemo();
    if (state == 1) {
        RollDown();
    } else if (state == 2) {
        // Attachments close only on rolling up, whereas the alarm window closes on every call,
        // whatever the state.
        CloseChildWindows(false, true);
        RollUp();
    }
    CloseChildWindows(true, false);
    // Set last, because RollUp and RollDown compare with the old value to see whether the picture
    // must change. State 0 runs neither of them, so a rolled note keeps its rolled look while the
    // field says 0.
    FormStatus = quint8(state);
}

// Swaps in the small picture and its mask, ends editing and shifts the window left by
// RollShiftPixels, which RollDown adds back. A note already rolled is left alone, otherwise it
// would creep left with each call.
void TfrmStick::RollUp()
{
    if (FormStatus == 2)
        return;
    const TSettingsRec &settings = m_context.Host.StickerSettings();
    StickerPictures &pictures = StickerPictures::instance();
    const QImage rolled = settings.MultiColor ? pictures.recoloured(StickerPicture::RollBody, ColorIndex)
                                              : pictures.original(StickerPicture::RollBody);
    BodyBitmap = rolled;
    setMask(StickerPictures::instance().shapeOf(BodyBitmap));
    Label1->hide();
    HideNewNoteLabel();
    lblDateTime->show();
    if (FormStatus != 0)
        move(x() - pv::RollShiftPixels, y());
    // EndEdit takes typed text from the hidden editor into the note, so rolling up in the middle
    // of an edit loses nothing.
    SetEditState(0);
    resize(BodyBitmap.size());
    ArrangeDecorations(Layout::Rolled);
    update();
}

// The picture, mask, position and size change only when coming from state 2. From 0 or 1 just the
// labels are put right.
void TfrmStick::RollDown()
{
    if (FormStatus == 2) {
        const TSettingsRec &settings = m_context.Host.StickerSettings();
        StickerPictures &pictures = StickerPictures::instance();
        BodyBitmap = settings.MultiColor ? pictures.recoloured(StickerPicture::FullBody, ColorIndex)
                                         : pictures.original(StickerPicture::FullBody);
            setMask(StickerPictures::instance().shapeOf(BodyBitmap));
        // A slid-out strip paints its own text, so the label stays hidden until SlideBack shows
        // it.
        Label1->setVisible(PosStatus != 2);
        move(x() + pv::RollShiftPixels, y());
        resize(BodyBitmap.size());
        ArrangeDecorations(Layout::Full);
        update();
    }
    HideNewNoteLabel();
    lblDateTime->show();
}

void TfrmStick::ArrangeCaptionButtons()
{
    const pv::CaptionButtonLefts lefts = pv::ArrangeCaptionButtonLefts(width(), btnClose->width(), btnSlide->width(),
                                                                       btnTop->width(), btnRoll->width());
    btnClose->move(lefts.close, btnClose->y());
    btnSlide->move(lefts.slide, btnSlide->y());
    btnTop->move(lefts.top, btnTop->y());
    btnRoll->move(lefts.roll, btnRoll->y());
}

// Call this after the resize, as it reads the new width and height. Rolled, the icons run
// leftwards from btnRoll: with btnRoll at x 100 the clip goes to 84 and the bell to 68. Full, they
// sit at the bottom left: with a height of 150 the bell is at (4, 133) and the clip at (19, 133).
void TfrmStick::ArrangeDecorations(Layout layout)
{
    ArrangeCaptionButtons();
    Label1->resize(width() - Label1->x() - 5, Label1->height());
    m_moreBelow.reset();
    // The places count for decorations not made yet too.
    DecorationPlaces &at = m_places;
    if (layout == Layout::Rolled) {
        btnSys->move(16, btnSys->y());
        const int top = btnRoll->y() + 2;
        at.attachImage = QPoint(btnRoll->x() - kIconSize - 2, top);
        at.alarmImage = QPoint(at.attachImage.x() - kIconSize - 2, top);
    } else {
        btnSys->move(3, btnSys->y());
        at.alarmImage = QPoint(4, height() - kIconSize - 3);
        at.attachImage = QPoint(at.alarmImage.x() + kIconSize + 1, at.alarmImage.y());
        // Only the height is set here; the x of both texts is kept as it was.
        at.alarmTime.setY(at.alarmImage.y() + 2);
        at.remoteIP.setY(at.alarmImage.y() + 2);
    }
    const std::pair<QWidget *, QPoint> placed[] = {
        {AlarmImage, at.alarmImage}, {AttachImage, at.attachImage}, {lblAlarmTime, at.alarmTime},
        {lblRemoteIP, at.remoteIP},
    };
    for (const auto &[widget, place] : placed)
        if (widget)
            widget->move(place);
    lblDateTime->move(btnSys->x() + btnSys->width() + 4, lblDateTime->y());
    lblCaption->move(btnSys->x() - 1, lblCaption->y());
    lblCaption->resize(btnRoll->x() - 2, lblCaption->height());
}

void TfrmStick::SetPosStatus(int state)
{
    HideMemo();
    if (state == 1) {
        SlideBack();
    } else if (state == 2) {
        CloseChildWindows(true, true);
        SlideOut();
    }
    PosStatus = quint8(state);
}

// The slide and lift loops run without going back to the event loop, so each step is painted at
// once; a plain update would wait until the loop ended.
void TfrmStick::MoveWindowTo(const QRect &r)
{
    setGeometry(r);
    if (isVisible())
        repaint();
}

void TfrmStick::SlideOut()
{
    if (PosStatus == 2)
        return;
    const bool blended = AlphaBlend();
    SetAlphaBlend(false);
    HideNewNoteLabel();
    lblDateTime->show();
    for (pv::StickImage *button : {btnSys, btnRoll, btnTop, btnSlide, btnClose})
        button->hide();
    // The hand cursor stays for the whole program until any sticker slides back.
    pv::SetHandCursor(true);
    // Before the note is read below, so that text typed just now is in it.
    SetEditState(0);
    // The strip shows the note from its start.
    if (NoteTextTop() != 0)
        SetNote(Note());
    // Taken before the first step moves the window. The top is not saved: SlideBack uses the
    // current one, so a strip lifted meanwhile comes back at its new height.
    SavedLeft = x();
    const int screenWidth = pv::ScreenSize().width();
    for (const QRect &step : pv::SlideOutSteps(geometry(), screenWidth))
        MoveWindowTo(step);
    btnSys->show();
    Label1->hide();
    // The strip is slid from its last step on: its text along the strip is
    // painted with it, not only at the next repaint.
    PosStatus = 2;
    MoveWindowTo(pv::SlidOutGeometry(y(), screenWidth, BodyBitmap.height()));
    if (blended)
        SetAlphaBlend(true);
}

void TfrmStick::SlideBack()
{
    if (PosStatus != 2)
        return;
    const bool blended = AlphaBlend();
    SetAlphaBlend(false);
    for (pv::StickImage *button : {btnRoll, btnTop, btnSlide, btnClose})
        button->show();
    for (const QRect &step : pv::SlideBackSteps(geometry(), SavedLeft, BodyBitmap.width()))
        MoveWindowTo(step);
    // A rolled note has no room for the label; RollDown shows it later.
    if (FormStatus != 2)
        Label1->show();
    pv::SetHandCursor(false);
    // In place for the last step: no strip text is painted over the note.
    PosStatus = 1;
    MoveWindowTo(pv::SlidBackGeometry(y(), SavedLeft, BodyBitmap.width(), height()));
    if (blended)
        SetAlphaBlend(true);
}

// State 0 shows the note and 1 hides it; another value is only stored.
void TfrmStick::SetVisibleStatus(int state)
{
    // Hiding a shown note towards the tray already tells the host.
    bool told = false;
    if (state == 0) {
        show();
        raise();
    } else if (state == 1) {
        CloseChildWindows(true, true);
        // Read before the host hides the window. For a note already hidden it stays false, and a
        // change of status is then reported below.
        told = isVisible();
        m_context.Host.HideNoteToTray(this);
    }
    const bool changed = VisibleStatus != quint8(state);
    VisibleStatus = quint8(state);
    // Whoever shows or hides a note (an alarm, the balloon, the tray), the
    // tray hint must count it right.
    if (changed && !told && !IsPreview() && m_context.Host.StickerList().contains(this))
        m_context.Host.StickerVisibilityChanged(this);
}

void TfrmStick::LiftUp()
{
    if (y() == 0)
        return;
    const bool blended = AlphaBlend();
    SetAlphaBlend(false);
    for (int top : pv::LiftUpSteps(y()))
        MoveWindowTo(QRect(QPoint(x(), top), size()));
    if (blended)
        SetAlphaBlend(true);
}

// A rolled note passes through state 0, not 1: it is not unrolled, and RollUp then runs again
// without the left shift, so a note at x 300 stays at 300.
void TfrmStick::ToggleOnTop()
{
    const bool rolled = FormStatus == 2;
    if (rolled)
        SetFormStatus(0);
    SetStayOnTop(!StayOnTop());
    if (rolled)
        SetFormStatus(2);
}

// The window flag itself is the state; no field has to be kept in step with it.
bool TfrmStick::StayOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TfrmStick::SetStayOnTop(bool on)
{
    if (StayOnTop() == on)
        return;
    // Changing the flag hides the window, so its visibility must be read first.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // A new native window: Qt puts the mask back; shadow, opacity and
    // visibility are set again here.
    ApplyShadow();
    ApplyOpacity();
    if (wasVisible)
        show();
}

void TfrmStick::ToggleTransparent()
{
    // FormShow leaves the blending alone in this case too.
    if (OsLayerByHand)
        return;
    SetAlphaBlend(!AlphaBlend());
    SetAlphaBlendValue(m_context.Host.StickerSettings().TransparentValue);
}
