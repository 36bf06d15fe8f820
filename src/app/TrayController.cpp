/*
 * Owns the tray icon with its menu and blinker, and routes messages either to the icon's balloon
 * or to a notifier. Until StartWatch has been called the balloon is used; after that, each message
 * asks anew whether a tray is there.
 */
#include "app/TrayController.h"

#include "app/AlarmWiring.h"
#include "app/TrayMenu.h"
#include "core/Globals.h"
#include "platform/Notifier.h"
#include "sticker/StickerPictures.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace pv {

TrayController::TrayController(QWidget *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("TrayController"));
    m_menu = new TrayMenu(owner);

    m_icon = new QSystemTrayIcon(NoteIcon(), this);
    m_icon->setObjectName(QStringLiteral("RzTrayIcon1"));
    m_icon->setToolTip(ProductTitle());
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            emit doubleClicked();
    });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &TrayController::messageClicked);
    m_icon->show();

    // Without a tray the balloons go to the desktop's notification service.
    m_notifier = new DesktopNotifier(this);
    m_blinker = new TrayIconBlinker(m_icon, this);
}

// m_menu is a QPointer, so when the owner widget has already deleted the menu, this deletes null
// and does nothing.
TrayController::~TrayController()
{
    // The menu goes before the icon that shows it.
    delete m_menu;
}

QIcon TrayController::NoteIcon()
{
    return TrayIcon(0);
}

void TrayController::SetHint(QString hint)
{
    // The tool tip breaks lines at the line feed alone, and draws the
    // carriage return that follows as a blank.
    hint.remove(QLatin1Char('\r'));
    m_icon->setToolTip(hint);
}

// onClick is used only on the notifier path; a click on a balloon arrives through messageClicked
// instead. The warning flag affects only the balloon's icon.
void TrayController::ShowMessage(const QString &text, bool warning, std::function<void()> onClick)
{
    if (WithoutTray()) {
        if (m_notifier)
            m_notifier->Notify(ProductTitle(), text, std::move(onClick));
        return;
    }
    m_icon->showMessage(ProductTitle(), text, warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information,
                        10000);
}

void TrayController::SetNotifier(Notifier *notifier)
{
    // Without this, passing the current notifier again would delete it and then keep the dangling
    // pointer.
    if (m_notifier == notifier)
        return;
    delete m_notifier;
    m_notifier = notifier;
    if (m_notifier)
        m_notifier->setParent(this);
}

void TrayController::StartWatch()
{
    if (m_watched)
        return;
    m_watched = true;
    // A check set before this call is kept. GraceMs is read just below, so it too must be set
    // beforehand.
    if (!TrayAvailable)
        TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    QTimer::singleShot(GraceMs, this, [this] {
        m_graceOver = true;
        emit graceOver();
    });
}

// Does not wait for the grace time, so it can be true while a tray host is still starting, and
// turns false once one appears.
bool TrayController::WithoutTray() const
{
    return m_watched && TrayAvailable && !TrayAvailable();
}

} // namespace pv
