#pragma once
// What a sticker window is given when it is made: the host services of the
// program around it, the openers of the windows a sticker opens, and the
// decisions taken once at start. The main form fills one in and hands it to
// every sticker it makes; tests fill in their own.
#include <QString>

#include <functional>

class QWidget;
class TfrmStick;

namespace pv {

class StickerHost;

// Windows of other parts of the program that a sticker opens. A member left
// empty means that window is not part of the program: its menu item stays
// greyed (where it has one), and its key, icon and command do nothing.
struct StickerWindowOpeners
{
    // Makes and shows the alarm window of the sticker (the sticker keeps it
    // as AlarmWindow).
    std::function<QWidget *(TfrmStick *sticker)> OpenAlarm;
    // Makes and shows the attachments window of the sticker (the sticker
    // keeps it as AttachWindow).
    std::function<QWidget *(TfrmStick *sticker)> OpenAttachments;
    // A file was stored while the sticker's attachments window is open: the
    // window lists it.
    std::function<void(QWidget *attachWindow, const QString &file)> AttachmentAdded;
    // Runs the send dialog for the sticker, modally.
    std::function<void(TfrmStick *sticker)> RunSendDialog;
};

struct StickerContext
{
    explicit StickerContext(StickerHost &host) : Host(host) {}

    StickerHost &Host;
    StickerWindowOpeners Windows;
    // Whether sticker windows ask for a drop shadow: decided once at start,
    // from the platform and the settings read then, for the whole run.
    bool Shadow = false;
};

// A sticker's attachments window as other windows keep it up to date (the
// send dialog adds and removes files too).
class StickerAttachmentsView
{
public:
    virtual ~StickerAttachmentsView() = default;
    // Lists a file just stored.
    virtual void AddFileRow(const QString &path) = 0;
    // Drops the row of a file just removed; false when there is none.
    virtual bool DeleteRowByCaption(const QString &caption) = 0;
};

// A window of the sticker that keeps its place beside it (the alarm window):
// the sticker's move handler tells it to follow.
class StickerFollower
{
public:
    virtual ~StickerFollower() = default;
    virtual void FollowSticker() = 0;
};

} // namespace pv
