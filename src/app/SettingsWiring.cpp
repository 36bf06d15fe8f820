// The main form's side of the settings dialog: what the dialog may use, the
// hot keys let go while a hot-key field records, the warning about a hot key
// another program holds, and the restart that a changed shadow setting asks for.
#include "app/MainForm.h"

#include "common/Dialogs.h"
#include "core/Globals.h"
#include "core/PeerKeys.h"
#include "platform/GlobalHotKeys.h"
#include "platform/SingleInstance.h"

#include <QMessageBox>
#include <QTimer>

void TfrmStickerMain::ShowHotKeyFailure(const QString &message)
{
    if (ErrorBox) {
        ErrorBox(message);
        return;
    }
    pv::ShowMessage(nullptr, QMessageBox::Warning, message);
}

void TfrmStickerMain::SuspendHotKeys(bool suspend)
{
    if (suspend) {
        HotKeys->Unregister(HotKeyNewNote);
        HotKeys->Unregister(HotKeyManager);
        return;
    }
    RegisterGlobalHotKey(HotKeyNewNote, Settings.HotKey);
    RegisterGlobalHotKey(HotKeyManager, Settings.ManagerHotKey);
}

pv::SettingsContext TfrmStickerMain::SettingsDialogContext()
{
    pv::SettingsContext c;
    c.Window = &m_settings;
    c.Settings = [this]() -> const TSettingsRec & { return Settings; };
    c.Stickers = &StickerContext();
    c.ApplySettings = [this](const TSettingsRec &record) { ApplySettings(record); };
    c.SaveConfiguration = [this] { return SaveConfiguration(); };
    c.PlaySoundFile = [this](const QString &file) { PlaySoundFile(file); };
    c.StopSound = [this] { m_board.StopSound(); };
    // After the dialog's own handler has returned: the dialog goes with the program.
    c.Restart = [this] { QTimer::singleShot(0, this, [this] { RestartProgram(); }); };
    c.SuspendHotKeys = [this](bool suspend) { SuspendHotKeys(suspend); };
    c.HotKeysWork = [this] { return HotKeysWork(); };
    c.KeyFingerprint = [this] {
        if (Settings.NetworkEnabled)
            m_network->LoadIdentity();
        return m_network->Identity ? pv::net::GroupedFingerprint(m_network->Identity->Fingerprint) : QString();
    };
    c.KeyProblem = [this] { return m_network->IdentityError; };
    return c;
}

void TfrmStickerMain::RestartProgram()
{
    // The new copy must not find this one still guarding.
    if (Instance)
        Instance->StopListening();
    m_restarting = true;
    close();
    if (!m_ended && !m_closePending) {
        // The notes could not be saved: this copy goes on holding them.
        m_restarting = false;
        if (Instance)
            Instance->Start();
    }
}
