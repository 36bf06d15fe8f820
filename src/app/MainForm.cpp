#include "app/MainForm.h"

#include "app/Collection.h"

#include "platform/Autostart.h"
#include "platform/DataFolders.h"
#include "platform/DateTime.h"
#include "platform/GlobalHotKeys.h"
#include "platform/Globals.h"
#include "platform/IniFile.h"
#include "platform/ShortCut.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"
#include "sticker/StickForm.h"
#include "sticker/StickerLayout.h"
#include "sticker/StickerPictures.h"
#include "sticker/WindowEffects.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>

TfrmStickerMain *frmStickerMain = nullptr;

namespace pv {

QString StartupHintText(QKeyCombination newNoteShortcut)
{
    // The line break between the two parts is the platform's: a line feed.
    return QStringLiteral("Double-click on the icon or press \n'") + ShortCutToText(newNoteShortcut)
           + QStringLiteral("' to create new note...");
}

QList<WelcomeNote> WelcomeNotes(const QString &title)
{
    return {
        {title + QStringLiteral(" Hot Keys:^^Ctrl+Alt+N - Create new note^^")
             + QStringLiteral("Ctrl+Alt+M - Open Manager window"),
         180, true},
        {QStringLiteral("Ostrega thanks you for choosing this product and hopes that ") + title
             + QStringLiteral(" will become your effective assistant!"),
         85, true},
        {title + QStringLiteral(" Manager will help you work with your notes more effectively..."), 5, false},
    };
}

} // namespace pv

TfrmStickerMain::TfrmStickerMain(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmStickerMain"));
    frmStickerMain = this;
    FormCreate();
}

TfrmStickerMain::~TfrmStickerMain()
{
    FormDestroy();
}

QIcon TfrmStickerMain::NoteIcon()
{
    return pv::TrayIcon(0);
}

void TfrmStickerMain::FormCreate()
{
    // The file-type icons of the attachment views come from the icon
    // provider when those views are made; the address book arrives with the
    // network windows.
    setWindowTitle(ProductTitle());
    setWindowIcon(NoteIcon());
    TickCount = 0;
    Closing = false;
    EndingSession = false;
    ComputerName = GetLocalComputerName();
    pv::SeedRandom(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    pv::InstallFontSubstitutions();
    // The form itself is never shown, so it needs no tool-window or topmost style.

    Stickers.clear();
    pv::SetStickerHost(this);
    Player = new pv::SoundPlayer(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Exit1 = PopupMenu1->addAction(QStringLiteral("Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Exit1, &QAction::triggered, this, &TfrmStickerMain::Exit1Click);

    RzTrayIcon1 = new QSystemTrayIcon(NoteIcon(), this);
    RzTrayIcon1->setObjectName(QStringLiteral("RzTrayIcon1"));
    RzTrayIcon1->setToolTip(ProductTitle());
    RzTrayIcon1->setContextMenu(PopupMenu1);
    connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            RzTrayIcon1LButtonDblClick();
    });
    RzTrayIcon1->show();

    HotKeys = new pv::GlobalHotKeys(this);
    connect(HotKeys, &pv::GlobalHotKeys::hotKey, this, &TfrmStickerMain::WMHotKey);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, &TfrmStickerMain::Timer2Timer);

    // The data folders, then whether this is the very first run.
    ChooseDataFolders();
    FirstRun = !QFileInfo::exists(IniPath);

    ReadConfigurationSection();

    // The receiving server starts here once the network part exists.

    Timer2->start();

    if (FirstRun)
        CreateWelcomeNotes();

    // The saved notes and the address book load here once their parts exist.

    // The desktop session ending saves like a signal does: no exit question.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { WMEndSession(); });
}

void TfrmStickerMain::ReadConfigurationSection()
{
    const IniFile ini(IniPath);
    pv::ReadConfiguration(ini, Settings);
    SetMenuShortCuts();
    RegisterGlobalHotKey(HotKeyNewNote, Settings.HotKey);
    RegisterGlobalHotKey(HotKeyManager, Settings.ManagerHotKey);
}

void TfrmStickerMain::SetMenuShortCuts()
{
    if (miNewSticker)
        miNewSticker->setShortcut(QKeySequence(Settings.HotKey));
    if (miManager)
        miManager->setShortcut(QKeySequence(Settings.ManagerHotKey));
}

void TfrmStickerMain::CreateWelcomeNotes()
{
    const QString created = DateTimeToStr(Now());
    for (const pv::WelcomeNote &note : pv::WelcomeNotes(ProductTitle())) {
        RestoreSticker(note.text, 1, 1, 0, -1, -1, created, 0, note.colorIndex, QString(), note.alphaBlend,
                       LoadAlarm, QString(), QString());
    }
    RefreshTrayHint();
}

void TfrmStickerMain::FormDestroy()
{
    // The stickers still open go with the program.
    const QList<TfrmStick *> remaining = Stickers;
    Stickers.clear();
    pv::SetStickerHost(nullptr);
    qDeleteAll(remaining);
    if (frmStickerMain == this)
        frmStickerMain = nullptr;
}

bool TfrmStickerMain::RegisterGlobalHotKey(int id, QKeyCombination shortcut)
{
    if (IsEmptyShortCut(shortcut)) {
        HotKeys->Unregister(id);
        return false;
    }
    return HotKeys->RegisterGlobalHotKey(id, shortcut);
}

void TfrmStickerMain::ApplySettings(const TSettingsRec &n)
{
    Settings.Font = n.Font;
    Settings.FontColor = n.FontColor;
    const bool transparencyChanged =
        n.Transparent != Settings.Transparent || n.TransparentValue != Settings.TransparentValue;
    Settings.Transparent = n.Transparent;
    Settings.TransparentValue = n.TransparentValue;
    if (n.HotKey != Settings.HotKey) {
        Settings.HotKey = n.HotKey;
        SetMenuShortCuts();
        RegisterGlobalHotKey(HotKeyNewNote, Settings.HotKey);
    }
    if (n.ManagerHotKey != Settings.ManagerHotKey) {
        Settings.ManagerHotKey = n.ManagerHotKey;
        RegisterGlobalHotKey(HotKeyManager, Settings.ManagerHotKey);
        SetMenuShortCuts();
    }
    Settings.AutoSave = n.AutoSave;
    Settings.DefaultWAV = n.DefaultWAV;
    Settings.RunAtStartup = n.RunAtStartup;
    Settings.MultiColor = n.MultiColor;
    Settings.ExitProc = n.ExitProc;
    Settings.CloseAllNotesConfirm = n.CloseAllNotesConfirm;
    Settings.CloseNoteWithAlarm = n.CloseNoteWithAlarm;
    Settings.CloseNoteWithAttach = n.CloseNoteWithAttach;
    Settings.Shadow = n.Shadow;
    Settings.DefaultPort = n.DefaultPort;
    Settings.NetworkEnabled = n.NetworkEnabled;
    Settings.IncomingConnections = n.IncomingConnections;
    Settings.AllowAttachments = n.AllowAttachments;
    Settings.MaxFileSize = n.MaxFileSize;
    Settings.FilesCount = n.FilesCount;

    // Starting or stopping the receiving server joins here with the network part.

    for (TfrmStick *sticker : Stickers) {
        sticker->SetNoteFont(Settings.Font, Settings.FontColor);
        if (transparencyChanged && !OsLayerByHand) {
            sticker->SetAlphaBlend(Settings.Transparent);
            sticker->SetAlphaBlendValue(Settings.TransparentValue & 0xFF);
        }
    }
}

bool TfrmStickerMain::SaveConfiguration()
{
    IniFile ini(IniPath);
    pv::WriteConfiguration(ini, Settings);
    QString error;
    if (!ini.Save(&error)) {
        ShowError(error);
        return false;
    }
    if (!SetRunAtStartup(Settings.RunAtStartup, &error)) {
        ShowError(error);
        return false;
    }
    return true;
}

void TfrmStickerMain::WriteConfigurationBool(const QString &key, bool value)
{
    IniFile ini(IniPath);
    ini.WriteBool(pv::ConfigurationSection, key, value);
    QString error;
    if (!ini.Save(&error))
        ShowError(error);
}

void TfrmStickerMain::ShowError(const QString &message)
{
    if (ErrorBox)
        ErrorBox(message);
    else
        QMessageBox::critical(nullptr, ProductTitle(), message);
}

QString TfrmStickerMain::BuildTrayHint() const
{
    int shown = 0;
    int hidden = 0;
    for (const TfrmStick *sticker : Stickers)
        (sticker->isVisible() ? shown : hidden)++;
    return pv::BuildTrayHint(ProductTitle(), shown, hidden, Closing);
}

void TfrmStickerMain::RefreshTrayHint()
{
    if (Closing || !RzTrayIcon1)
        return;
    // A tool tip breaks lines at the line feed alone.
    QString hint = BuildTrayHint();
    hint.remove(QLatin1Char('\r'));
    RzTrayIcon1->setToolTip(hint);
}

void TfrmStickerMain::StickersChanged()
{
    RefreshTrayHint();
    RefreshManager();
}

void TfrmStickerMain::HideNoteToTray(TfrmStick *sticker)
{
    if (!sticker || !sticker->isVisible())
        return;
    const QRect from = sticker->geometry();
    sticker->hide();
    pv::DrawAnimatedRects(from, QRect(pv::TrayPoint(pv::ScreenSize()), QSize(0, 0)));
    StickersChanged();
}

void TfrmStickerMain::StopSound()
{
    Player->Stop();
}

void TfrmStickerMain::WMHotKey(int id)
{
    switch (id) {
    case HotKeyNewNote:
        NewSticker(pv::TrayPoint(pv::ScreenSize()));
        break;
    case HotKeyManager:
        HotKeyManagerPressed();
        break;
    default:
        break;
    }
}

void TfrmStickerMain::HotKeyManagerPressed()
{
    // Opens the manager window once it exists.
}

void TfrmStickerMain::RzTrayIcon1LButtonDblClick()
{
    NewSticker(pv::TrayPoint(pv::ScreenSize()));
}

void TfrmStickerMain::Timer2Timer()
{
    Timer2->stop();
    if (Stickers.isEmpty())
        RzTrayIcon1->showMessage(ProductTitle(), pv::StartupHintText(Settings.HotKey), QSystemTrayIcon::Information,
                                 10000);
}

void TfrmStickerMain::ComeForward()
{
    // The form itself is never shown: the visible notes come to the front.
    for (TfrmStick *sticker : Stickers) {
        if (sticker->isVisible())
            sticker->raise();
    }
}

void TfrmStickerMain::Exit1Click()
{
    close();
}

void TfrmStickerMain::WMEndSession()
{
    EndingSession = true;
    close();
}

void TfrmStickerMain::closeEvent(QCloseEvent *event)
{
    bool closeAllowed = true;
    FormClose(closeAllowed);
    if (!closeAllowed) {
        event->ignore();
        return;
    }
    event->accept();
    emit programEnded();
}

void TfrmStickerMain::FormClose(bool &closeAllowed)
{
    // The exit question (skipped when EndingSession is set), saving the notes and
    // stopping the server join here as those parts arrive.
    Closing = true;
    closeAllowed = true;
}
