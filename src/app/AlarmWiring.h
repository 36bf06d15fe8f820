#pragma once
// The alarm scheduler's view of the running program: the main form's sticker
// list as an AlarmHost, each TfrmStick as an AlarmSticker, the centre pulse
// and the blinking tray icon.
#include "core/AlarmScheduler.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <vector>

class QSystemTrayIcon;
class QTimer;
class TfrmStick;

namespace pv {

// The rectangle of a window collapsing to its centre: step 0 is `full`,
// step `steps` an empty rectangle at the centre.
QRect CollapseStep(const QRect &full, int step, int steps);
inline constexpr int PulseSteps = 5;
inline constexpr int PulseMilliseconds = 50;

// The alarm pulse: the window collapses to its centre over 50 ms, is raised
// without being activated, and grows back over 50 ms. Synchronous; it ends
// at the geometry it started from. Without animations only the raise is left.
void AlarmPulse(QWidget *window);

// A TfrmStick as the scheduler drives it. One object serves every sticker
// in turn: `Sticker` is set before each use.
class StickAlarmView : public AlarmSticker
{
public:
    TfrmStick *Sticker = nullptr;

    AlarmStickerState AlarmState() const override;
    void SetVisibleStatus(int state) override;
    void SetPosStatus(int state) override;
    void SetFormStatus(int state) override;
    void SetAlarmEnabled(bool flag) override;
    void SetSavedLeft(int left) override;
    void SetNoticesShown(quint16 count) override;
    void AlarmPulse() override;
    void GlideToScreenCenter() override;
    void SetStayOnTop() override;
    void BringWindowToTop() override;
};

// The sticker list as the scheduler walks it. Keys are indexes into a
// snapshot of guarded pointers, so a sticker closed while the walk yields
// comes back as null instead of a dangling pointer.
class StickerListAlarmHost : public AlarmHost
{
public:
    // `stickers` is the main form's list; null means there is none yet.
    explicit StickerListAlarmHost(QList<TfrmStick *> *stickers = nullptr) : Stickers(stickers) {}

    QList<TfrmStick *> *Stickers = nullptr;
    // The program's services; an empty member falls back to: Now(), no sound,
    // no manager, processEvents, no tray.
    std::function<TDateTime()> Clock;
    std::function<void(const QString &)> PlaySound;
    // The sound of an alarm whose own file is not given or not found
    // (pv::DefaultSoundFile). Empty: the alarm's own name is played as it is.
    std::function<QString()> DefaultSound;
    std::function<void()> Refresh;
    std::function<void(bool)> Blink;

    bool HasStickerList() const override { return Stickers != nullptr; }
    std::vector<AlarmStickerKey> StickerKeys() override;
    AlarmSticker *StickerFor(AlarmStickerKey key) override;
    TDateTime CurrentTime() override;
    int ScreenWidth() const override;
    void PlaySoundFile(const QString &fileName) override;
    void RefreshManager() override;
    void ProcessEvents() override;
    void SetTrayBlinking(bool blink) override;

private:
    std::vector<QPointer<TfrmStick>> m_snapshot;
    StickAlarmView m_view;
};

// The tray icon's animation: while on, the icon alternates between tray
// pictures 0 and 1 every 400 ms; switched off it shows picture 0 again.
class TrayIconBlinker : public QObject
{
    Q_OBJECT
public:
    explicit TrayIconBlinker(QSystemTrayIcon *tray, QObject *parent = nullptr);

    void SetAnimate(bool animate);
    bool Animate() const;
    int IconIndex() const { return m_iconIndex; }

    static constexpr int Interval = 400;

private:
    void Step();

    QPointer<QSystemTrayIcon> m_tray;
    QTimer *m_timer = nullptr;
    int m_iconIndex = 0;
};

} // namespace pv
