#pragma once
// Saves the program-wide values a test may change and puts them back when it
// goes: the sticker.ini path, the data folders, the platform flags, the
// attachment prompts, the random source and the animations. One per fixture
// (a member, or a local in a test), so a forgotten reset cannot leak into the
// next test.
#include "common/AttachmentPrompts.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/StickerLayout.h"
#include "sticker/WindowEffects.h"

#include <QString>

namespace pv::test {

class ProgramStateGuard
{
public:
    ProgramStateGuard() = default;
    ProgramStateGuard(const ProgramStateGuard &) = delete;
    ProgramStateGuard &operator=(const ProgramStateGuard &) = delete;

    ~ProgramStateGuard()
    {
        ::IniPath = m_iniPath;
        ::UserDataFolder = m_userDataFolder;
        ::CommonDataFolder = m_commonDataFolder;
        ::DocumentsDataFolder = m_documentsDataFolder;
        ::OsShadowCapable = m_osShadowCapable;
        ::OsLayerByHand = m_osLayerByHand;
        CurrentAttachPrompts() = m_attachPrompts;
        // No test keeps a random source of its own past its end.
        SetRandomSource({});
        SetAnimationsEnabled(m_animations);
    }

private:
    QString m_iniPath = ::IniPath;
    QString m_userDataFolder = ::UserDataFolder;
    QString m_commonDataFolder = ::CommonDataFolder;
    QString m_documentsDataFolder = ::DocumentsDataFolder;
    bool m_osShadowCapable = ::OsShadowCapable;
    bool m_osLayerByHand = ::OsLayerByHand;
    AttachPrompts m_attachPrompts = CurrentAttachPrompts();
    bool m_animations = AnimationsEnabled();
};

} // namespace pv::test
