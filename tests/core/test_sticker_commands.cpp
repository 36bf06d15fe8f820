// The sticker's key bindings and the menu's enabling rules, as tables.
#include "core/StickerCommands.h"

#include <QKeySequence>
#include <QSet>
#include <gtest/gtest.h>

#include <vector>

namespace {

using pv::StickerKeyCommand;

// These short names are whole flag sets, so a table can write Ctrl | Keypad and still have a
// Qt::KeyboardModifiers without a cast. The modifier set None and the command
// StickerKeyCommand::None are different things that can meet in one row, so the command keeps its
// qualifier.
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Meta = Qt::MetaModifier;
// Qt adds this flag to keys pressed on the numeric keypad, so Del there arrives as Ctrl | Keypad
// and not as Ctrl. The binding table lists Delete and End both with and without it, because a
// lookup that compared the raw set with Ctrl or Alt would miss the keypad's keys.
constexpr Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;

// One row of the binding table. An expected StickerKeyCommand::None means that the combination
// must not trigger anything.
struct KeyCase
{
    int key;
    Qt::KeyboardModifiers modifiers;
    StickerKeyCommand expected;
};

// The editor's standard keys that share a combination with a sticker key take
// it while a note is edited; the sticker's other keys stay the sticker's.
TEST(StickerKeys, EditorStandardKeysAreTheDesktopsEditingBindings)
{
    // Ctrl+A and Ctrl+Delete stand here as the editor's and in the next table as Alarm and Close.
    // Neither function is told whether a note is being edited, so that choice falls to the caller:
    // during an edit this answer has to come before the sticker's lookup. False does not mean that
    // the key is a sticker command, as the rows for plain A and Return show.
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool editor;
    } cases[] = {
        {Qt::Key_A, Ctrl, true},              // select all, not "Alarm..."
        {Qt::Key_Delete, Ctrl, true},         // delete the next word, not "Close"
        {Qt::Key_Delete, Ctrl | Keypad, true},
        {Qt::Key_Backspace, Ctrl, true},      // delete the previous word
        {Qt::Key_Z, Ctrl, true},
        {Qt::Key_C, Ctrl, true},
        {Qt::Key_V, Ctrl, true},
        {Qt::Key_X, Ctrl, true},
        {Qt::Key_Home, Ctrl, true},
        {Qt::Key_End, Ctrl | Shift, true},
        {Qt::Key_Right, Ctrl, true},
        {Qt::Key_S, Ctrl, false},             // the sticker's keys
        {Qt::Key_R, Ctrl, false},
        {Qt::Key_E, Ctrl, false},
        {Qt::Key_H, Ctrl, false},
        {Qt::Key_T, Ctrl, false},
        {Qt::Key_Space, Alt, false},
        {Qt::Key_End, Alt, false},
        {Qt::Key_F9, None, false},
        {Qt::Key_F1, None, false},
        {Qt::Key_Return, None, false},        // the editor's Enter ends the edit
        {Qt::Key_Return, Shift, false},
        {Qt::Key_Escape, None, false},
        {Qt::Key_A, None, false},             // plain typing
    };
    // A failing row is reported as the combination's written form, such as Ctrl+A. The key is
    // stored as an int, so it has to be cast back to Qt::Key to build that text.
    for (const auto &c : cases)
        EXPECT_EQ(pv::IsEditorStandardKey(c.key, c.modifiers), c.editor)
            << QKeySequence(QKeyCombination(c.modifiers, Qt::Key(c.key))).toString().toStdString();
}

// The modifier set must match as a whole: Ctrl+S slides, while the same key with Shift, Alt or
// Meta added gives no command. The rows with an extra modifier are there to catch a lookup that
// only asks whether Ctrl is among the modifiers. The keypad flag on Delete and End, and the
// modifiers held with F9, are the exceptions.
TEST(StickerKeys, EachBindingWithItsExactModifierSet)
{
    const std::vector<KeyCase> cases = {
        // Ctrl alone.
        {Qt::Key_S, Ctrl, StickerKeyCommand::Slide},
        {Qt::Key_A, Ctrl, StickerKeyCommand::Alarm},
        {Qt::Key_R, Ctrl, StickerKeyCommand::RollUpDown},
        {Qt::Key_E, Ctrl, StickerKeyCommand::Edit},
        {Qt::Key_H, Ctrl, StickerKeyCommand::Hide},
        {Qt::Key_T, Ctrl, StickerKeyCommand::LiftUp},
        {Qt::Key_Delete, Ctrl, StickerKeyCommand::Close},
        {Qt::Key_Delete, Ctrl | Keypad, StickerKeyCommand::Close}, // the keypad's Del
        // Alt alone.
        {Qt::Key_Space, Alt, StickerKeyCommand::Menu},
        {Qt::Key_End, Alt, StickerKeyCommand::NextNote},
        {Qt::Key_End, Alt | Keypad, StickerKeyCommand::NextNote},
        // The desktop's context-menu keys open the menu too.
        {Qt::Key_F10, Shift, StickerKeyCommand::Menu},
        {Qt::Key_Menu, None, StickerKeyCommand::Menu},
        {Qt::Key_F10, None, StickerKeyCommand::None},
        {Qt::Key_F10, Ctrl | Shift, StickerKeyCommand::None},
        {Qt::Key_Menu, Ctrl, StickerKeyCommand::None},
        // F9 sends with any modifier set.
        {Qt::Key_F9, None, StickerKeyCommand::Send},
        {Qt::Key_F9, Shift, StickerKeyCommand::Send},
        {Qt::Key_F9, Ctrl, StickerKeyCommand::Send},
        {Qt::Key_F9, Ctrl | Alt | Shift, StickerKeyCommand::Send},
        // F1 alone is the window's help.
        {Qt::Key_F1, None, StickerKeyCommand::Help},
        {Qt::Key_F1, Shift, StickerKeyCommand::None},
        // Any other modifier set is no command.
        {Qt::Key_S, Ctrl | Shift, StickerKeyCommand::None},
        {Qt::Key_S, Ctrl | Alt, StickerKeyCommand::None},
        {Qt::Key_S, Ctrl | Meta, StickerKeyCommand::None},
        {Qt::Key_S, None, StickerKeyCommand::None},
        {Qt::Key_S, Alt, StickerKeyCommand::None},
        {Qt::Key_R, Shift, StickerKeyCommand::None},
        {Qt::Key_H, Ctrl | Shift, StickerKeyCommand::None},
        {Qt::Key_Delete, None, StickerKeyCommand::None},
        {Qt::Key_Delete, Ctrl | Shift, StickerKeyCommand::None},
        {Qt::Key_Space, Ctrl, StickerKeyCommand::None},
        {Qt::Key_Space, Alt | Shift, StickerKeyCommand::None},
        {Qt::Key_End, None, StickerKeyCommand::None},
        {Qt::Key_End, Ctrl, StickerKeyCommand::None},
        // Keys no binding uses.
        {Qt::Key_B, Ctrl, StickerKeyCommand::None},
        {Qt::Key_Home, Alt, StickerKeyCommand::None},
        {Qt::Key_Return, Ctrl, StickerKeyCommand::None},
    };
    // std::hex stays in force for the rest of the stream, so the modifiers are printed in
    // hexadecimal as well as the key.
    for (const KeyCase &c : cases)
        EXPECT_EQ(pv::StickerKeyCommandFor(c.key, c.modifiers), c.expected)
            << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt();
}

// One row of the menu table: the state of the sticker and the program, and the complete set of
// menu flags that must follow from it.
struct MenuCase
{
    const char *name;
    pv::StickerMenuInputs in;
    pv::StickerMenuEnabling expected;
};

// Builds an expected result from positional flags. Six of the seven are copied; the last sets both
// the caption and the image of the on-top item, so a row cannot pair one state's caption with the
// other's image. All are bool, so two swapped arguments still compile.
pv::StickerMenuEnabling Enabling(bool edit, bool transparentEnabled, bool transparentChecked, bool next, bool send,
                                 bool showAttachments, bool onTop)
{
    pv::StickerMenuEnabling e;
    e.edit = edit;
    e.transparentEnabled = transparentEnabled;
    e.transparentChecked = transparentChecked;
    e.next = next;
    e.send = send;
    e.showAttachments = showAttachments;
    // The caption names the state the item would switch to, not the present one: a sticker that
    // stays on top reads "Normal" with image 3, the other reads "On Top" with image 4.
    e.stickCaption = onTop ? QStringLiteral("Normal") : QStringLiteral("On Top");
    e.stickImage = onTop ? 3 : 4;
    return e;
}

// Builds the inputs of a row. The last two flags default to true, so a row names them only when it
// is about a part the program does not have. To turn off attachments alone, sendAvailable must be
// spelled out before it.
pv::StickerMenuInputs Inputs(bool slid, bool editing, bool stayOnTop, bool alphaBlend, bool shadowCapable,
                             int count, bool network, bool sendAvailable = true, bool attachAvailable = true)
{
    pv::StickerMenuInputs in;
    in.slid = slid;
    in.editing = editing;
    in.stayOnTop = stayOnTop;
    in.alphaBlend = alphaBlend;
    in.osShadowCapable = shadowCapable;
    in.stickerCount = count;
    in.networkEnabled = network;
    in.sendAvailable = sendAvailable;
    in.attachmentsAvailable = attachAvailable;
    return in;
}

// The rows fix these rules. Edit needs a sticker that is neither slid nor being edited.
// Transparent is enabled by shadow capability, and checked only if alpha blending is on too. Next
// Note needs at least two stickers: counts 0 and 1 leave it off, 2 and 3 turn it on. Send needs
// both the network and a send dialog. Show Attachments depends on the attachments window alone.
TEST(StickerMenu, EnablingRules)
{
    const std::vector<MenuCase> cases = {
        {"plain sticker, alone, network off", Inputs(false, false, true, true, true, 1, false),
         Enabling(true, true, true, false, false, true, true)},
        {"slid: no Edit", Inputs(true, false, true, true, true, 2, true),
         Enabling(false, true, true, true, true, true, true)},
        {"editing: no Edit", Inputs(false, true, true, true, true, 2, true),
         Enabling(false, true, true, true, true, true, true)},
        {"normal form style reads On Top with image 4", Inputs(false, false, false, true, true, 3, false),
         Enabling(true, true, true, true, false, true, false)},
        {"opaque: Transparent unchecked", Inputs(false, false, true, false, true, 1, false),
         Enabling(true, true, false, false, false, true, true)},
        {"no shadow-capable system: Transparent greyed and unchecked",
         Inputs(false, false, true, true, false, 1, false), Enabling(true, false, false, false, false, true, true)},
        {"two stickers: Next Note", Inputs(false, false, true, true, true, 2, false),
         Enabling(true, true, true, true, false, true, true)},
        {"no stickers listed (not yet appended)", Inputs(false, false, true, true, true, 0, false),
         Enabling(true, true, true, false, false, true, true)},
        {"network on: Send", Inputs(false, false, true, true, true, 1, true),
         Enabling(true, true, true, false, true, true, true)},
        {"no send dialog in the program: Send greyed even with the network",
         Inputs(false, false, true, true, true, 1, true, false, true),
         Enabling(true, true, true, false, false, true, true)},
        {"no attachments window in the program: Show Attachments greyed",
         Inputs(false, false, true, true, true, 1, false, true, false),
         Enabling(true, true, true, false, false, false, true)},
    };
    // Each row compares the whole result, so a rule that also disturbs an item its title does not
    // mention fails here too.
    for (const MenuCase &c : cases)
        EXPECT_EQ(pv::StickerMenuEnablingFor(c.in), c.expected) << c.name;
}

} // namespace

// Mnemonics are shared out over the whole list, not caption by caption. With "open", "Other" and
// "O", the last has no letter but O, so the other two move on to P and T. A mnemonic already given
// counts before any free choice: "Cut" loses C to the later "&Copy" and takes U. Captions without
// a letter or digit come back unchanged.
TEST(StickerCommands, MenusGetAMnemonicEachWithoutClashes)
{
    const struct
    {
        const char *name;
        QStringList captions;
        QStringList expected;
    } cases[] = {
        {"first letters where free",
         {"Alarm...", "Send...", "", "Edit"},
         {"&Alarm...", "&Send...", "", "&Edit"}},
        {"then another word's initial, then any letter",
         {"Show", "Send", "Show Attachments", "Slide"},
         {"&Show", "S&end", "Show &Attachments", "S&lide"}},
        {"case does not count, and an earlier caption makes room",
         {"open", "Other", "O"},
         {"o&pen", "O&ther", "&O"}},
        {"a given mnemonic is kept and its letter taken",
         {"Cut", "&Copy", "Close"},
         {"C&ut", "&Copy", "C&lose"}},
        {"a plain ampersand is no mnemonic",
         {"Tom && Jerry", "Jam"},
         {"&Tom && Jerry", "&Jam"}},
        {"digits and no letters",
         {"?", "2 Up", "...", "2"},
         {"?", "2 &Up", "...", "&2"}},
        {"the sticker menu, both ways of its on-top item",
         {"Alarm...", "Send...", "", "Attach...", "Show Attachments", "", "Edit", "Hide", "Next Note", "Slide",
          "Roll up/Down", "Top Screen", "Normal", "Transparent", "", "Help...", "", "Close"},
         // "Help..." finds no free letter until "Show Attachments" and "Send..." move on.
         {"&Alarm...", "S&end...", "", "A&ttach...", "&Show Attachments", "", "E&dit", "H&ide", "&Next Note",
          "S&lide", "&Roll up/Down", "T&op Screen", "Nor&mal", "Trans&parent", "", "&Help...", "", "&Close"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pv::WithMnemonics(c.captions), c.expected) << c.name;

    // With "On Top" in place of "Normal" every item still gets a letter of its own.
    const QStringList onTop = pv::WithMnemonics({"Alarm...", "Send...", "Attach...", "Show Attachments", "Edit", "Hide",
                                                 "Next Note", "Slide", "Roll up/Down", "Top Screen", "On Top",
                                                 "Transparent", "Help...", "Close"});
    // Here only distinctness matters, so the letters are collected in a set and no particular
    // choice is expected.
    QSet<QChar> letters;
    for (const QString &caption : onTop) {
        // The first ampersand is the mnemonic's, because none of these captions contains a literal
        // "&&".
        const qsizetype amp = caption.indexOf(u'&');
        // This has to stop the test: with amp at -1 the next line would read the caption's first
        // letter and count it as a mnemonic.
        ASSERT_GE(amp, 0) << caption.toStdString();
        // Lower case makes S and s the same letter, as they are to someone pressing Alt with it.
        letters.insert(caption.at(amp + 1).toLower());
    }
    // A set drops duplicates, so two items sharing a letter would leave it smaller than the list
    // of captions.
    EXPECT_EQ(letters.size(), onTop.size());
}
