// The main form on the desktops people run: command-line actions, desktops
// without a tray (notifications instead of balloons, the manager on a new
// start) and global shortcuts through the desktop portal.
#include "app/MainForm.h"

#include "sticker/StickForm.h"
#include "sticker/StickerLayout.h"

void TfrmStickerMain::RunStartRequest(const pv::StartRequest &request)
{
    if (Closing)
        return;
    switch (request.action) {
    case pv::StartAction::None:
        ComeForward();
        break;
    case pv::StartAction::NewNote: {
        TfrmStick *sticker = NewSticker(pv::TrayPoint(pv::ScreenSize()));
        if (sticker && !request.text.isEmpty()) {
            sticker->SetNote(request.text);
            // A note that arrives with its text is kept at once, as a received one is.
            SaveNotes(false);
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
        ShowHiddenNotes();
        break;
    case pv::StartAction::HideAll:
        HideAllNotes();
        break;
    case pv::StartAction::Exit:
        Exit1Click();
        break;
    }
}
