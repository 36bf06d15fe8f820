#pragma once
// Decisions of the sticker's commands that need no window: which command a
// key press means, and which menu items are enabled (and how "On Top" /
// "Normal" reads) just before the sticker menu opens.
#include <QString>
#include <QStringList>
#include <Qt>

namespace pv {

// What the sticker's key handler does.
enum class StickerKeyCommand
{
    None,
    Slide,      // toggle PosStatus between 1 and 2
    Alarm,      // OpenAlarmWindow
    RollUpDown, // toggle FormStatus between 1 and 2
    Edit,       // SetFormStatus(1), SetEditState(1) unless slid
    Hide,       // SetVisibleStatus(1)
    LiftUp,     // LiftUp
    Close,      // close the sticker
    Menu,       // pop up the sticker menu at btnSys (Alt+Space, Shift+F10, the Menu key)
    NextNote,   // ShowNextNote
    Send,       // SendSticker
    Help,       // help topic 130
};

// The command of a key. The modifier set must match exactly (Ctrl alone,
// Alt alone; Shift, Ctrl, Alt and Meta count, the keypad flag does not), so
// Ctrl+Shift+S is no command. F9 sends with any modifier set; F1 alone is help.
StickerKeyCommand StickerKeyCommandFor(int key, Qt::KeyboardModifiers modifiers);

// Whether a key is one of the text editor's standard editing keys (select
// all, undo, cut, copy, paste, delete a word, move or select by word, line
// or document) as the desktop binds them. While a note is being edited these
// go to the editor before the sticker's own keys: Ctrl+A selects the text
// rather than opening the alarm, Ctrl+Del deletes a word rather than the note.
bool IsEditorStandardKey(int key, Qt::KeyboardModifiers modifiers);

// The captions of one menu, each with a keyboard mnemonic ("&") of its own
// where one can be found: the first letter of the caption if it is free,
// else the first free initial of another word, else any free letter or
// digit, case not counting; where a caption finds none free, earlier ones
// move to other letters of theirs if that makes room. A caption that has one already keeps it (and
// its letter is taken); "&&" is a plain ampersand. Separators (empty
// captions) stay empty.
QStringList WithMnemonics(const QStringList &captions);

// Help topic of F1 on a sticker; the menu's "Help..." opens the main topic.
inline constexpr int StickerHelpTopic = 130;

// What the menu's enabling depends on.
struct StickerMenuInputs
{
    bool slid = false;            // PosStatus 2
    bool editing = false;         // EditState 1
    bool stayOnTop = true;        // the form style
    bool alphaBlend = true;       // the sticker's AlphaBlend
    bool osShadowCapable = true;  // OsShadowCapable
    int stickerCount = 1;         // entries of Stickers
    bool networkEnabled = false;  // NetworkEnabled
    // Whether the send dialog and the attachments window exist in this build
    // of the program; without them their commands stay greyed.
    bool sendAvailable = false;
    bool attachmentsAvailable = false;
};

struct StickerMenuEnabling
{
    bool edit = true;
    bool transparentEnabled = true;
    bool transparentChecked = false;
    bool next = false;
    bool send = false;
    bool showAttachments = false;
    // miStick: "On Top" with image 4 on a normal sticker, "Normal" with image 3 on top.
    QString stickCaption;
    int stickImage = 3;

    bool operator==(const StickerMenuEnabling &) const = default;
};

StickerMenuEnabling StickerMenuEnablingFor(const StickerMenuInputs &in);

} // namespace pv
