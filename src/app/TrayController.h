#pragma once
// The tray icon and everything shown through it: its menu, its hint, the
// balloons (notifications on a desktop without a tray), the watch for a
// missing tray host and the blinking of a due alarm.
#include "app/TrayMenu.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QSystemTrayIcon;
class QWidget;

namespace pv {

class Notifier;
class TrayIconBlinker;

class TrayController : public QObject
{
    Q_OBJECT
public:
    // The menu is a child of the owner widget (it needs a widget parent);
    // it goes before the icon.
    explicit TrayController(QWidget *owner);
    ~TrayController() override;

    // The generated tray picture.
    static QIcon NoteIcon();

    QSystemTrayIcon *Icon() const { return m_icon; }
    TrayMenu *Menu() const { return m_menu; }
    // Cycles the icon while a due alarm asks for blinking.
    TrayIconBlinker *Blinker() const { return m_blinker; }

    // Puts this hint on the icon.
    void SetHint(QString hint);

    // A balloon of the tray icon, or without a tray a notification; with
    // onClick, clicking the notification calls it.
    void ShowMessage(const QString &text, bool warning = false, std::function<void()> onClick = {});
    // Where notifications go without a tray (default: the desktop's
    // notification service). The controller owns it.
    void SetNotifier(Notifier *notifier);
    Notifier *CurrentNotifier() const { return m_notifier; }

    // Starts watching whether a tray host is there (the real program; the
    // in-process tests leave it off). A tray may come some seconds after
    // the program: only after GraceMs does "no tray" count (graceOver).
    void StartWatch();
    // The watch runs and no tray host is there now.
    bool WithoutTray() const;
    bool GraceOver() const { return m_graceOver; }
    int GraceMs = 8000;
    // Default: QSystemTrayIcon::isSystemTrayAvailable (tests hand in their own).
    std::function<bool()> TrayAvailable;

signals:
    void doubleClicked();
    void messageClicked();
    // The watch's grace time is over.
    void graceOver();

private:
    QPointer<TrayMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr;
    TrayIconBlinker *m_blinker = nullptr;
    Notifier *m_notifier = nullptr;
    bool m_watched = false;
    bool m_graceOver = false;
};

} // namespace pv
