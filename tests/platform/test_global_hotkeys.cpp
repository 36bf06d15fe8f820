/*
 * Checks how a Qt key combination becomes an X11 key symbol and modifier mask, which masks have to
 * be grabbed for it, and how a key event's state is compared with it. These three steps are plain
 * functions, tested from tables without a display. The last test builds the real GlobalHotKeys
 * object where X11 is not available and expects it to refuse politely.
 */
#include "platform/GlobalHotKeys.h"

#include <gtest/gtest.h>

using namespace pv;

namespace {

struct MappingCase {
    QKeyCombination combination;
    quint32 keysym;
    quint16 modifiers;
};

// Alt is expected as Mod1, and Meta, in the cases below, as Mod4.
constexpr quint16 kCtrlAlt = X11ControlMask | X11Mod1Mask;

} // namespace

TEST(GlobalHotKeysMapping, CombinationsBecomeKeySymAndModifiers)
{
    // Letters use the small symbol, 0x20 above the capital: N is 0x4e and becomes 0x6e. Function
    // keys count up from F1 at 0xffbe, so F12 is 0xffbe + 11 = 0xffc9. The multiplication sign,
    // 0xd7, lies among the Latin-1 capitals, but adding 0x20 would give the division sign, so it
    // stays unchanged.
    const MappingCase cases[] = {
        {Qt::ControlModifier | Qt::AltModifier | Qt::Key_N, 0x6e, kCtrlAlt}, // plain 'n', not 'N'
        {Qt::ControlModifier | Qt::AltModifier | Qt::Key_M, 0x6d, kCtrlAlt},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::Key_F12, 0xffc9,
         X11ShiftMask | kCtrlAlt},
        {Qt::MetaModifier | Qt::Key_Space, 0x20, X11Mod4Mask},
        {Qt::AltModifier | Qt::Key_1, 0x31, X11Mod1Mask},
        {Qt::ControlModifier | Qt::Key_Slash, 0x2f, X11ControlMask},
        {QKeyCombination(Qt::Key_F1), 0xffbe, 0},
        {QKeyCombination(Qt::Key_F35), 0xffe0, 0},
        {Qt::ControlModifier | Qt::Key_Escape, 0xff1b, X11ControlMask},
        {Qt::ControlModifier | Qt::Key_Delete, 0xffff, X11ControlMask},
        {Qt::ControlModifier | Qt::Key_PageDown, 0xff56, X11ControlMask},
        {Qt::ControlModifier | Qt::Key_Return, 0xff0d, X11ControlMask},
        // Latin-1 letters go to their small form; the multiplication sign has none.
        {Qt::ControlModifier | Qt::Key_Agrave, 0xe0, X11ControlMask},
        {Qt::ControlModifier | Qt::Key_multiply, 0xd7, X11ControlMask},
        // The keypad flag picks the keypad symbol and is no X modifier.
        {Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_5, 0xffb5, X11ControlMask},
        {Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus, 0xffab, X11ControlMask},
        {Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Enter, 0xff8d, X11ControlMask},
        {Qt::ControlModifier | Qt::Key_5, 0x35, X11ControlMask},
    };
    for (const MappingCase &c : cases) {
        SCOPED_TRACE(c.combination.toCombined());
        const std::optional<X11KeyCombination> mapped = X11KeyCombinationFor(c.combination);
        // Stops here when there is no mapping, since the next lines read through the optional.
        ASSERT_TRUE(mapped.has_value());
        EXPECT_EQ(mapped->keysym, c.keysym);
        EXPECT_EQ(mapped->modifiers, c.modifiers);
    }
}

// Modifier and lock keys, unknown keys and key 0 give an empty optional, not a symbol of 0, so a
// caller has to test it before use.
TEST(GlobalHotKeysMapping, KeysWithoutSymbolCannotBeGrabbed)
{
    const QKeyCombination cases[] = {
        Qt::ControlModifier | Qt::AltModifier | Qt::Key_Control,
        Qt::ControlModifier | Qt::Key_Alt,
        Qt::ControlModifier | Qt::Key_CapsLock,
        Qt::ControlModifier | Qt::Key_unknown,
        Qt::ControlModifier | Qt::Key_VolumeUp,
        Qt::ControlModifier | Qt::Key(0),
    };
    for (const QKeyCombination &c : cases) {
        SCOPED_TRACE(c.toCombined());
        EXPECT_FALSE(X11KeyCombinationFor(c).has_value());
    }
}

TEST(GlobalHotKeysMapping, GrabVariantsCoverNumLockAndCapsLock)
{
    // X11 matches a grab's modifiers exactly, so a grab for Ctrl+Alt alone stays silent while Num
    // Lock or Caps Lock is on. Two locks give four masks, with the plain one first.
    EXPECT_EQ(X11GrabVariants(kCtrlAlt),
              (QList<quint16>{kCtrlAlt, kCtrlAlt | X11LockMask, kCtrlAlt | X11Mod2Mask,
                              kCtrlAlt | X11LockMask | X11Mod2Mask}));
    // Lock bits in the request do not multiply the variants.
    EXPECT_EQ(X11GrabVariants(kCtrlAlt | X11Mod2Mask), X11GrabVariants(kCtrlAlt));
    EXPECT_EQ(X11GrabVariants(0).first(), 0);
}

TEST(GlobalHotKeysMapping, EventStateMatchesIgnoringLocksAndButtons)
{
    struct Case {
        // The state as a key event would report it, compared below with a grab of Ctrl+Alt.
        quint16 state;
        bool matches;
    };
    const Case cases[] = {
        {kCtrlAlt, true},
        {kCtrlAlt | X11LockMask, true},
        {kCtrlAlt | X11Mod2Mask, true},
        {kCtrlAlt | X11LockMask | X11Mod2Mask, true},
        {kCtrlAlt | 0x0100, true},            // mouse button 1 held
        {kCtrlAlt | X11ShiftMask, false},     // an extra modifier is another combination
        {kCtrlAlt | X11Mod4Mask, false},
        {kCtrlAlt | 0x0080, false},           // Mod5 (AltGr on many layouts)
        {X11ControlMask, false},
        {0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(X11StateMatches(c.state, kCtrlAlt), c.matches);
    }
    // With no modifiers asked for, a lock bit is still ignored, but Shift still makes it another
    // combination.
    EXPECT_TRUE(X11StateMatches(X11Mod2Mask, 0));
    EXPECT_FALSE(X11StateMatches(X11ShiftMask, 0));
}

TEST(GlobalHotKeys, WithoutX11NothingIsGrabbedAndNothingBreaks)
{
    GlobalHotKeys hotKeys;
    // Holds when the tests run without an X11 display connection.
    EXPECT_FALSE(hotKeys.IsAvailable());
    EXPECT_FALSE(hotKeys.RegisterGlobalHotKey(1, Qt::ControlModifier | Qt::AltModifier | Qt::Key_N));
    EXPECT_FALSE(hotKeys.IsRegistered(1));
    // Undoing a refused registration, and one that was never asked for (42), must both do nothing.
    hotKeys.Unregister(1);
    hotKeys.Unregister(42);
}
