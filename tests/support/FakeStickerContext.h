#pragma once
// The program around a sticker, for tests that make stickers, alarm and
// attachment windows without a main form: a host with default settings
// (changeable) and its own list, hiding without animation, configuration
// writes to IniPath; and the context the stickers are made with, its
// window openers empty until a test fills them in.
#include "core/Globals.h"
#include "core/IniFile.h"
#include "sticker/StickForm.h"
#include "sticker/StickerContext.h"
#include "sticker/StickerHost.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace pv::test {

class StandaloneStickerHost : public StickerHost
{
public:
    TSettingsRec &StickerSettings() override { return Settings; }
    QList<TfrmStick *> &StickerList() override { return Stickers; }
    void StickersChanged() override { ++ChangeCount; }
    void RefreshManager() override { ++ManagerRefreshCount; }
    void HideNoteToTray(TfrmStick *sticker) override
    {
        if (sticker && sticker->isVisible()) {
            sticker->hide();
            StickersChanged();
        }
    }
    bool IsClosing() const override { return Closing; }
    void StopSound() override { ++StopSoundCount; }
    void WriteConfigurationBool(const QString &key, bool value) override
    {
        IniFile ini(IniPath);
        ini.WriteBool(ConfigurationSection, key, value);
        ini.Save();
    }
    void ShowNextNote(TfrmStick *sticker) override { NextNoteCalls.append(sticker); }
    // The scripted dialog when set, otherwise the real one.
    QStringList ChooseAttachFiles(QWidget *parent) override
    {
        return AttachFiles ? AttachFiles() : StickerHost::ChooseAttachFiles(parent);
    }

    TSettingsRec Settings;
    QList<TfrmStick *> Stickers;
    bool Closing = false;
    int ChangeCount = 0;
    int ManagerRefreshCount = 0;
    int StopSoundCount = 0;
    QList<TfrmStick *> NextNoteCalls;
    std::function<QStringList()> AttachFiles;
};

// One per fixture: the host and the context every sticker of the test is
// made with. Stickers still open when it goes are closed first, so none
// outlives the context it refers to.
class FakeStickerContext
{
public:
    FakeStickerContext() = default;
    FakeStickerContext(const FakeStickerContext &) = delete;
    FakeStickerContext &operator=(const FakeStickerContext &) = delete;
    ~FakeStickerContext() { DeleteStickers(); }

    // Deletes the stickers still in the list (and any made outside it are the test's).
    void DeleteStickers()
    {
        const QList<TfrmStick *> left = Host.Stickers;
        Host.Stickers.clear();
        qDeleteAll(left);
    }

    operator StickerContext &() { return Context; }

    StandaloneStickerHost Host;
    StickerContext Context{Host};
};

} // namespace pv::test
