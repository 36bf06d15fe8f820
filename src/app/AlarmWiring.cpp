/*
 * Connects the alarm scheduler's abstract host and sticker to the real windows, sound and tray
 * icon. A walk starts with StickerKeys, which takes a snapshot of the sticker list; StickerFor
 * then turns a key back into a sticker, and the single view it returns forwards the scheduler's
 * calls to that window. The host's services are optional callbacks: an empty one is skipped or
 * replaced by a fallback. The pulse blocks its caller until it is done, while the tray icon blinks
 * on a timer.
 */
#include "app/AlarmWiring.h"

#include "common/WindowUtils.h"
#include "core/AlarmSettings.h"
#include "core/StickerLayout.h"
#include "sticker/StickForm.h"
#include "sticker/StickerPictures.h"
#include "sticker/WindowEffects.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

namespace pv {

// Scales by the steps that remain, in whole pixels, and halves the lost size to keep the centre. A
// 200 x 100 window at (0, 0) in step 2 of 5 becomes 120 x 60 at (40, 20). Out-of-range steps give
// the full or the empty rectangle, so the division never sees zero steps.
QRect CollapseStep(const QRect &full, int step, int steps)
{
    if (steps <= 0 || step <= 0)
        return full;
    if (step >= steps)
        return QRect(full.center(), QSize(0, 0));
    const int w = full.width() * (steps - step) / steps;
    const int h = full.height() * (steps - step) / steps;
    return QRect(full.x() + (full.width() - w) / 2, full.y() + (full.height() - h) / 2, w, h);
}

namespace {

// One frame of the pulse: the window at `r` (never below 1 x 1, which some
// window systems refuse), drawn before the pause.
void PulseFrame(QWidget *window, const QRect &r, int pauseMs)
{
    window->setGeometry(QRect(r.topLeft(), r.size().expandedTo(QSize(1, 1))));
    // Paints at once; a queued update would wait for the event loop, which the sleep below holds
    // up.
    window->repaint();
    QThread::msleep(static_cast<unsigned long>(pauseMs));
}

} // namespace

void AlarmPulse(QWidget *window)
{
    if (!window)
        return;
    // Moving and repainting run event handlers that may destroy the window, so the guard is tested
    // between frames and before the raise.
    const QPointer<QWidget> guard(window);
    const QRect full = window->geometry();
    const int pause = PulseMilliseconds / PulseSteps;
    // Decided once, so a collapse is matched by the growing half even if the window's visibility
    // changes in between.
    const bool animate = AnimationsEnabled() && window->isVisible();
    if (animate)
        for (int i = 1; i <= PulseSteps && guard; ++i)
            PulseFrame(window, CollapseStep(full, i, PulseSteps), pause);
    if (!guard)
        return;
    // Above the others without taking the focus from whoever has it.
    window->raise();
    if (animate) {
        // Starts one step below the collapsed frame, which is already on screen, and ends with
        // step 0, the full rectangle, where no pause is needed.
        for (int i = PulseSteps - 1; i >= 0 && guard; --i)
            PulseFrame(window, CollapseStep(full, i, PulseSteps), i == 0 ? 0 : pause);
    }
    if (guard && window->geometry() != full)
        window->setGeometry(full);
}

// ---- StickAlarmView ----------------------------------------------------------

AlarmStickerState StickAlarmView::AlarmState() const
{
    // A copy of the moment: alarm fields and status come from the sticker's record, the rest from
    // the live window. Later setter calls do not change a state already handed out.
    AlarmStickerState s;
    const TfrmStick *t = Sticker;
    const NoteRecord note = t->Record();
    s.AlarmEnabled = note.Alarm.AlarmEnabled;
    s.AlarmTime = note.Alarm.AlarmTime;
    s.ExpiredTime = note.Alarm.ExpiredTime;
    s.NoticeCount = note.Alarm.NoticeCount;
    s.NoticesShown = t->NoticesShown;
    s.PlaySound = note.Alarm.PlaySound;
    s.SoundFile = note.Alarm.SoundFile;
    s.ScreenCenter = note.Alarm.ScreenCenter;
    s.BlinkIcon = note.Alarm.BlinkIcon;
    s.Visible = t->isVisible();
    s.FormStatus = note.FormStatus;
    s.PosStatus = note.PosStatus;
    s.StayOnTop = t->StayOnTop();
    s.HasAlarmWindow = !t->AlarmWindow.isNull();
    s.Width = t->width();
    return s;
}

void StickAlarmView::SetVisibleStatus(int state) { Sticker->SetVisibleStatus(state); }
void StickAlarmView::SetPosStatus(int state) { Sticker->SetPosStatus(state); }
void StickAlarmView::SetFormStatus(int state) { Sticker->SetFormStatus(state); }
void StickAlarmView::SetAlarmEnabled(bool flag) { Sticker->SetAlarmEnabled(flag); }
void StickAlarmView::SetSavedLeft(int left) { Sticker->SavedLeft = left; }
void StickAlarmView::SetNoticesShown(quint16 count) { Sticker->NoticesShown = count; }
void StickAlarmView::AlarmPulse() { pv::AlarmPulse(Sticker); }

void StickAlarmView::GlideToScreenCenter()
{
    MoveToScreenCenter(Sticker, Sticker->BodyBitmap.width(), Sticker->BodyBitmap.height(), 10, 10);
}

void StickAlarmView::SetStayOnTop() { Sticker->SetStayOnTop(true); }
void StickAlarmView::BringWindowToTop() { Sticker->raise(); }

// ---- StickerListAlarmHost ----------------------------------------------------------

std::vector<AlarmStickerKey> StickerListAlarmHost::StickerKeys()
{
    // Keys of an earlier walk lose their meaning here, since they index the snapshot being
    // replaced.
    m_snapshot.clear();
    std::vector<AlarmStickerKey> keys;
    if (!Stickers)
        return keys;
    keys.reserve(static_cast<size_t>(Stickers->size()));
    m_snapshot.reserve(static_cast<size_t>(Stickers->size()));
    for (TfrmStick *s : *Stickers) {
        // Taken before the append, so the key equals the index of the pointer added next.
        keys.push_back(m_snapshot.size());
        m_snapshot.emplace_back(s);
    }
    return keys;
}

AlarmSticker *StickerListAlarmHost::StickerFor(AlarmStickerKey key)
{
    if (!Stickers || key >= m_snapshot.size())
        return nullptr;
    TfrmStick *s = m_snapshot[key].data();
    // Closed, or taken out of the list (a closing sticker leaves it first).
    if (!s || !Stickers->contains(s))
        return nullptr;
    // The same view is handed out each time, so a pointer from an earlier call now drives this
    // sticker. Finish with one sticker before asking for the next.
    m_view.Sticker = s;
    return &m_view;
}

TDateTime StickerListAlarmHost::CurrentTime() { return Clock ? Clock() : Now(); }

int StickerListAlarmHost::ScreenWidth() const { return ScreenSize().width(); }

void StickerListAlarmHost::PlaySoundFile(const QString &fileName)
{
    if (PlaySound)
        PlaySound(pv::AlarmSoundToPlay(fileName, DefaultSound ? DefaultSound() : QString()));
}

void StickerListAlarmHost::RefreshManager()
{
    if (Refresh)
        Refresh();
}

void StickerListAlarmHost::ProcessEvents() { QCoreApplication::processEvents(); }

void StickerListAlarmHost::SetTrayBlinking(bool blink)
{
    if (Blink)
        Blink(blink);
}

// ---- TrayIconBlinker ----------------------------------------------------------------

TrayIconBlinker::TrayIconBlinker(QSystemTrayIcon *tray, QObject *parent)
    : QObject(parent), m_tray(tray), m_timer(new QTimer(this))
{
    m_timer->setInterval(Interval);
    connect(m_timer, &QTimer::timeout, this, &TrayIconBlinker::Step);
}

bool TrayIconBlinker::Animate() const { return m_timer->isActive(); }

void TrayIconBlinker::SetAnimate(bool animate)
{
    if (animate) {
        // Already blinking: keep the rhythm rather than restarting it every tick.
        if (!m_timer->isActive())
            m_timer->start();
        return;
    }
    m_timer->stop();
    // Index 0 means picture 0 is already showing, so repeated calls to switch off leave the tray
    // icon alone.
    if (m_iconIndex != 0) {
        m_iconIndex = 0;
        if (m_tray)
            m_tray->setIcon(TrayIcon(0));
    }
}

void TrayIconBlinker::Step()
{
    m_iconIndex = (m_iconIndex + 1) % TrayIconCount();
    if (m_tray)
        m_tray->setIcon(TrayIcon(m_iconIndex));
}

} // namespace pv
