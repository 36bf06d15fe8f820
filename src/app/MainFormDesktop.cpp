// The main form on the desktops people run: command-line actions, desktops
// without a tray (notifications instead of balloons, the manager on a new
// start) and global shortcuts through the desktop portal.
#include "app/MainForm.h"
#include "app/StoreKeeper.h"

#include "core/Configuration.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/ShortCut.h"
#include "core/StickerLayout.h"
#include "platform/GlobalHotKeys.h"
#include "platform/Notifier.h"
#include "platform/PortalShortcuts.h"
#include "platform/Session.h"
#include "sticker/StickForm.h"

#include <QMutexLocker>
#include <QSystemTrayIcon>
#include <QTimer>

void TfrmStickerMain::RunStartRequest(const pv::StartRequest &request)
{
    if (m_board.IsClosing())
        return;
    switch (request.action) {
    case pv::StartAction::None:
        ComeForward();
        break;
    case pv::StartAction::NewNote: {
        TfrmStick *sticker = NewSticker(StickerContext(), pv::TrayPoint(pv::ScreenSize()));
        if (sticker && !request.text.isEmpty()) {
            sticker->SetNote(request.text);
            // The new note opens in its editor, which must hold the text too:
            // ending the edit (Enter, Esc, rolling up) keeps what the editor has.
            if (sticker->EditState == 1 && sticker->Memo1) {
                QString text = request.text;
                text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                sticker->SetEditorText(text);
                sticker->Memo1->SetSelStart(int(sticker->Memo1->toPlainText().size()));
            }
            // A note that arrives with its text is kept at once.
            if (StoreKeeper())
                StoreKeeper()->CheckNow();
        }
        break;
    }
    case pv::StartAction::Manager:
        ShowManager();
        break;
    case pv::StartAction::Settings:
        Settings1Click();
        break;
    case pv::StartAction::ShowHidden:
        m_board.ShowHiddenNotes();
        break;
    case pv::StartAction::HideAll:
        m_board.HideAllNotes();
        break;
    case pv::StartAction::Exit:
        Exit1Click();
        break;
    }
}

void TfrmStickerMain::TrayGraceOver()
{
    if (m_board.IsClosing())
        return;
    if (m_startupHintPending) {
        m_startupHintPending = false;
        ShowStartupMessage();
    }
    if (!m_tray->WithoutTray())
        return;
    const IniFile ini(m_paths.IniPath);
    if (ini.ReadBool(pv::ConfigurationSection, NoTrayHintShownKey, false))
        return;
    m_tray->ShowMessage(NoTrayHintText(Settings.ManagerHotKey));
    // Said once; a store that cannot be written only means it is said again.
    const QMutexLocker lock(&IniFile::WriteMutex());
    IniFile update(m_paths.IniPath);
    update.WriteBool(pv::ConfigurationSection, NoTrayHintShownKey, true);
    update.Save(nullptr);
}

QString TfrmStickerMain::NoTrayHintText(QKeyCombination managerShortcut)
{
    const QString title = ProductTitle();
    QString text = title + QStringLiteral(" runs without a tray icon on this desktop. Its commands are in the manager: ");
    if (!IsEmptyShortCut(managerShortcut))
        text += QStringLiteral("press ") + ShortCutToText(managerShortcut) + QStringLiteral(" or ");
    text += QStringLiteral("start ") + title + QStringLiteral(" again to open it.");
    return text;
}

void TfrmStickerMain::UsePortalShortcuts(pv::PortalShortcuts *portal)
{
    delete Portal;
    Portal = portal;
    if (!Portal)
        return;
    Portal->setParent(this);
    Portal->SetShortcut(HotKeyNewNote, Settings.HotKey);
    Portal->SetShortcut(HotKeyManager, Settings.ManagerHotKey);
    connect(Portal, &pv::PortalShortcuts::activated, this, &TfrmStickerMain::WMHotKey);
    connect(Portal, &pv::PortalShortcuts::stateChanged, this, [this](pv::PortalShortcuts::State state) {
        if (state != pv::PortalShortcuts::State::Active)
            return;
        // The compositor delivers the keys now; a grab as well would make
        // two notes when one of the program's windows has the focus.
        HotKeys->Unregister(HotKeyNewNote);
        HotKeys->Unregister(HotKeyManager);
    });
    Portal->Start();
}

bool TfrmStickerMain::HotKeysWork() const
{
    if (Portal && Portal->IsActive())
        return true;
    return HotKeys && HotKeys->IsAvailable() && !pv::IsWaylandSession();
}
