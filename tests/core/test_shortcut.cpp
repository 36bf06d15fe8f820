/*
 * Checks the conversion of a key combination to text and back, through ShortCutToText and
 * TextToShortCut. Two table tests treat the directions apart: writing has one fixed form, while
 * reading accepts several spellings of it. A third test requires that text which does not parse
 * gives the empty shortcut. The last one feeds the writer's output to the reader for many keys and
 * modifier sets and expects the same combination back. The tests share no state and can run in any
 * order.
 */
#include "core/ShortCut.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TShortCut sc(Qt::KeyboardModifiers mods, Qt::Key key)
{
    return QKeyCombination(mods, key);
}

TEST(ShortCut, WritesPrefixesInShiftCtrlAltOrder)
{
    // Meta is written after Ctrl, and the keypad modifier is dropped, so keypad 5 with Ctrl reads
    // "Ctrl+5". Without a usable key the text is empty, even when modifiers are set.
    const struct
    {
        TShortCut shortCut;
        const char *text;
    } cases[] = {
        {sc(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N), "Ctrl+Alt+N"},
        {sc(Qt::ControlModifier | Qt::AltModifier, Qt::Key_M), "Ctrl+Alt+M"},
        {sc(Qt::ShiftModifier, Qt::Key_F9), "Shift+F9"},
        {sc(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Delete), "Ctrl+Alt+Del"},
        {sc(Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_A), "Shift+Ctrl+Alt+A"},
        {sc(Qt::ControlModifier, Qt::Key_Plus), "Ctrl++"},
        {sc(Qt::AltModifier, Qt::Key_Comma), "Alt+,"},
        {sc(Qt::NoModifier, Qt::Key_F12), "F12"},
        {sc(Qt::ControlModifier, Qt::Key_Space), "Ctrl+Space"},
        {sc(Qt::MetaModifier | Qt::ControlModifier, Qt::Key_K), "Ctrl+Meta+K"},
        {sc(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_5), "Ctrl+5"},
        {TShortCut(), ""},
        {sc(Qt::ControlModifier, Qt::Key_unknown), ""},
        {sc(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Control), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortCutToText(c.shortCut), QString::fromLatin1(c.text)) << c.text;
}

TEST(ShortCut, ReadsPrefixesInAnyOrderAndCase)
{
    const TShortCut ctrlAltN = sc(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N);
    // A repeated prefix does no harm, because setting the same modifier flag twice changes
    // nothing.
    for (const char *text : {"Ctrl+Alt+N", "Alt+Ctrl+N", "ctrl+alt+n", "ALT+CTRL+N", "  Ctrl+Alt+N  ",
                             "Ctrl+Ctrl+Alt+N"})
        EXPECT_EQ(TextToShortCut(QString::fromLatin1(text)), ctrlAltN) << text;
    EXPECT_EQ(TextToShortCut("ctrl+alt+del"), sc(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Delete));
    // The last plus sign is the key and not a separator, so the text cannot simply be split at
    // each plus.
    EXPECT_EQ(TextToShortCut("Ctrl++"), sc(Qt::ControlModifier, Qt::Key_Plus));
    EXPECT_EQ(TextToShortCut("+"), sc(Qt::NoModifier, Qt::Key_Plus));
    EXPECT_EQ(TextToShortCut("Shift+f9"), sc(Qt::ShiftModifier, Qt::Key_F9));
}

TEST(ShortCut, TextThatDoesNotParseIsNoShortcut)
{
    // A modifier name can't stand as the key, nor can a prefix follow it. The last text repeats a
    // prefix that is harmless when doubled, but at 5001 characters it is refused.
    const QString cases[] = {
        QString(),
        QStringLiteral("Ctrl+"),
        QStringLiteral("Ctrl+Alt"),
        QStringLiteral("Shift"),
        QStringLiteral("Foo+N"),
        QStringLiteral("N+Ctrl"),
        QStringLiteral("Ctrl+Alt+NN"),
        QStringLiteral("Ctrl+A, Ctrl+B"),
        QStringLiteral("Ctrl+Alt+Banana"),
        QStringLiteral("Ctrl+Num+5"),
        QStringLiteral("Ctrl+Alt+N\nCtrl+Alt+M"),
        QString(5000, u'x'),
        QString(5000, u'+'),
        QStringLiteral("Ctrl+").repeated(1000) + u'N',
    };
    for (const QString &text : cases) {
        EXPECT_TRUE(IsEmptyShortCut(TextToShortCut(text))) << text.left(40).toStdString();
        EXPECT_EQ(ShortCutToText(TextToShortCut(text)), QString());
    }
}

TEST(ShortCut, EveryPrintableAndFunctionKeyRoundTrips)
{
    std::vector<int> keys;
    // Qt's codes here equal ASCII. 0x61 to 0x7a are left out because Qt names letter keys by their
    // upper-case codes.
    for (int k = 0x20; k <= 0x60; ++k) // space, punctuation, digits, upper-case letters
        keys.push_back(k);
    for (int k = 0x7b; k <= 0x7e; ++k)
        keys.push_back(k);
    for (int k = Qt::Key_F1; k <= Qt::Key_F35; ++k)
        keys.push_back(k);
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter,
                      Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Pause, Qt::Key_Print, Qt::Key_Home, Qt::Key_End,
                      Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                      Qt::Key_Adiaeresis, Qt::Key_Odiaeresis, Qt::Key_Udiaeresis, Qt::Key_ssharp})
        keys.push_back(k);

    const Qt::KeyboardModifiers modifierSets[] = {
        Qt::NoModifier,
        Qt::ShiftModifier,
        Qt::ControlModifier,
        Qt::AltModifier,
        Qt::ControlModifier | Qt::AltModifier,
        Qt::ShiftModifier | Qt::ControlModifier,
        Qt::ShiftModifier | Qt::AltModifier,
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
    };
    for (int key : keys) {
        for (Qt::KeyboardModifiers mods : modifierSets) {
            const TShortCut original(mods, Qt::Key(key));
            const QString text = ShortCutToText(original);
            // An empty text would read back as no shortcut, so the sweep stops here and names the
            // key instead.
            ASSERT_FALSE(text.isEmpty()) << std::hex << key;
            EXPECT_EQ(TextToShortCut(text), original) << std::hex << key << " " << text.toStdString();
            EXPECT_EQ(ShortCutToText(TextToShortCut(text)), text);
        }
    }
}

} // namespace
