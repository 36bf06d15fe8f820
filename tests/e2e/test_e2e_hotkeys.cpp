// Global hot keys against a real X server: a small tool holds them and
// reports each press, the harness presses keys with xdotool and inspects the
// grabs from a second X connection.
#include "DesktopTest.h"

#include "platform/GlobalHotKeys.h"

using namespace pv::e2e;

namespace {

const QKeyCombination kCtrlAltN = Qt::ControlModifier | Qt::AltModifier | Qt::Key_N;
const QKeyCombination kCtrlAltJ = Qt::ControlModifier | Qt::AltModifier | Qt::Key_J;

class HotKeysOnX11 : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_probe = &NewChild();
        ASSERT_TRUE(m_probe->Start(QStringLiteral(PV_HOTKEY_PROBE_PATH), {}, desktop().ProgramEnvironment(),
                                   m_artifacts + QStringLiteral("/probe.log"), true));
        ASSERT_EQ(m_probe->ReadLine(), QStringLiteral("ready 1"));
    }

    std::optional<QString> Ask(const QString &command)
    {
        if (!m_probe->Write(command.toUtf8() + '\n'))
            return std::nullopt;
        return m_probe->ReadLine();
    }

    bool Register(int id, const QString &shortcut)
    {
        return Ask(QStringLiteral("register %1 %2").arg(id).arg(shortcut))
               == QStringLiteral("registered %1 1").arg(id);
    }

    // Presses the keys; the answer is the next report of the tool.
    std::optional<QString> Press(const QString &keys)
    {
        if (!desktop().SendKeys(keys))
            return std::nullopt;
        return m_probe->ReadLine(10000);
    }

    ChildProcess *m_probe = nullptr;
};

} // namespace

TEST_F(HotKeysOnX11, PressReportsItsIdWhateverNumLockAndCapsLockSay)
{
    ASSERT_TRUE(Register(1, QStringLiteral("Ctrl+Alt+N")));
    ASSERT_TRUE(Register(2, QStringLiteral("Ctrl+Alt+M")));
    EXPECT_EQ(Press(QStringLiteral("ctrl+alt+n")), QStringLiteral("hotkey 1"));
    EXPECT_EQ(Press(QStringLiteral("ctrl+alt+m")), QStringLiteral("hotkey 2"));

    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Num_Lock")));
    ASSERT_TRUE(desktop().X().ModifierState() & pv::X11Mod2Mask) << "Num Lock did not switch on";
    EXPECT_EQ(Press(QStringLiteral("ctrl+alt+n")), QStringLiteral("hotkey 1"));

    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Caps_Lock")));
    ASSERT_TRUE(desktop().X().ModifierState() & pv::X11LockMask) << "Caps Lock did not switch on";
    EXPECT_EQ(Press(QStringLiteral("ctrl+alt+m")), QStringLiteral("hotkey 2"));

    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("Num_Lock")));
    EXPECT_EQ(Press(QStringLiteral("ctrl+alt+n")), QStringLiteral("hotkey 1"));

    // An extra modifier is another combination: nothing is reported for it,
    // so the next report belongs to the key pressed after it.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+shift+n")));
    EXPECT_EQ(Press(QStringLiteral("ctrl+alt+m")), QStringLiteral("hotkey 2"));
}

TEST_F(HotKeysOnX11, GrabsCoverEveryLockVariantAndEndWithUnregister)
{
    ASSERT_TRUE(Register(1, QStringLiteral("Ctrl+Alt+N")));
    EXPECT_EQ(desktop().X().GrabbedVariants(kCtrlAltN), 4);
    EXPECT_EQ(Ask(QStringLiteral("unregister 1")), QStringLiteral("unregistered 1"));
    EXPECT_EQ(desktop().X().GrabbedVariants(kCtrlAltN), 0);
}

TEST_F(HotKeysOnX11, RegisteringAnIdAgainMovesItToTheNewCombination)
{
    ASSERT_TRUE(Register(1, QStringLiteral("Ctrl+Alt+N")));
    ASSERT_TRUE(Register(2, QStringLiteral("Ctrl+Alt+M")));
    ASSERT_TRUE(Register(1, QStringLiteral("Ctrl+Alt+K")));
    EXPECT_EQ(desktop().X().GrabbedVariants(kCtrlAltN), 0) << "the old combination is still grabbed";

    // Ctrl+Alt+N now does nothing: the next report is the manager key's.
    ASSERT_TRUE(desktop().SendKeys(QStringLiteral("ctrl+alt+n")));
    EXPECT_EQ(Press(QStringLiteral("ctrl+alt+m")), QStringLiteral("hotkey 2"));
    EXPECT_EQ(Press(QStringLiteral("ctrl+alt+k")), QStringLiteral("hotkey 1"));
}

TEST_F(HotKeysOnX11, CombinationHeldByAnotherProgramFailsAndLeavesNothingGrabbed)
{
    XClient other(desktop().Display());
    // The other program holds only the Num Lock variant: the registration
    // must fail as a whole, not keep the three variants it could get.
    ASSERT_TRUE(other.Grab(kCtrlAltJ, {pv::X11Mod2Mask}));
    EXPECT_EQ(Ask(QStringLiteral("register 3 Ctrl+Alt+J")), QStringLiteral("registered 3 0"));
    EXPECT_EQ(desktop().X().GrabbedVariants(kCtrlAltJ), 1) << "only the other program's grab may remain";

    other.Release();
    EXPECT_TRUE(Register(3, QStringLiteral("Ctrl+Alt+J")));
    EXPECT_EQ(Press(QStringLiteral("ctrl+alt+j")), QStringLiteral("hotkey 3"));
}
