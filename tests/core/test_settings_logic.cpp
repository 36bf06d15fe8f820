// The settings dialog's decisions without a window: controls from and to the
// settings record, "Defaults...", the enabling rules, the size field's keys,
// the hot-key field's keys and moving a hot key that may be taken.
#include "core/SettingsLogic.h"

#include "core/Colour.h"
#include "core/Utils.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pv;

namespace {

// Most values differ from those DefaultsApplied puts in, such as port 7001 against 6090 and
// transparency 150 against 220, so a setting dropped on the way shows up as a mismatch.
// RunAtStartup is not set here because ControlValuesFrom takes it as a separate argument.
TSettingsRec Unusual()
{
    TSettingsRec s;
    s.HotKey = Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_F5;
    s.ManagerHotKey = Qt::AltModifier | Qt::Key_Q;
    s.Font = NoteFont(QStringLiteral("DejaVu Serif"), 3, 14);
    s.FontColor = QColor(10, 20, 30);
    s.Transparent = false;
    s.TransparentValue = 150;
    s.DefaultWAV = QStringLiteral("/tmp/bell.wav");
    s.Shadow = true;
    s.AutoSave = false;
    s.MultiColor = false;
    s.ExitProc = false;
    s.CloseAllNotesConfirm = false;
    s.CloseNoteWithAlarm = true;
    s.CloseNoteWithAttach = false;
    s.NetworkEnabled = true;
    s.IncomingConnections = true;
    s.AllowAttachments = true;
    s.DefaultPort = 7001;
    s.MaxFileSize = 1234;
    s.FilesCount = 42;
    return s;
}

} // namespace

TEST(SettingsValues, ControlsTakeEverySettingAndGiveItBackUnchanged)
{
    const TSettingsRec s = Unusual();
    const SettingsControlValues v = ControlValuesFrom(s, true);
    EXPECT_EQ(v.FontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(v.StyleIndex, 3);
    EXPECT_EQ(v.FontSizeText, QStringLiteral("14"));
    EXPECT_TRUE(v.RunAtStartup);
    EXPECT_EQ(v.Port, 7001);

    // The second argument is a plain default record, so where a value of s differs from the
    // default, a match below can only have travelled through the control values.
    const std::optional<TSettingsRec> r = SettingsRecordFrom(v, TSettingsRec());
    // This has to be an ASSERT: the lines below dereference the optional, which is undefined when
    // it is empty.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->HotKey, s.HotKey);
    EXPECT_EQ(r->ManagerHotKey, s.ManagerHotKey);
    EXPECT_EQ(r->Font.family(), s.Font.family());
    EXPECT_EQ(r->Font.pointSize(), 14);
    // NoteFont turned style index 3 into a bold italic font. Reading the index back from the font
    // checks both directions of that mapping.
    EXPECT_EQ(IndexFromStyle(r->Font), 3);
    EXPECT_EQ(r->FontColor, s.FontColor);
    EXPECT_EQ(r->Transparent, s.Transparent);
    EXPECT_EQ(r->TransparentValue, s.TransparentValue);
    EXPECT_EQ(r->DefaultWAV, s.DefaultWAV);
    EXPECT_TRUE(r->RunAtStartup);
    EXPECT_EQ(r->Shadow, s.Shadow);
    EXPECT_EQ(r->AutoSave, s.AutoSave);
    EXPECT_EQ(r->MultiColor, s.MultiColor);
    EXPECT_EQ(r->ExitProc, s.ExitProc);
    EXPECT_EQ(r->CloseAllNotesConfirm, s.CloseAllNotesConfirm);
    EXPECT_EQ(r->CloseNoteWithAlarm, s.CloseNoteWithAlarm);
    EXPECT_EQ(r->CloseNoteWithAttach, s.CloseNoteWithAttach);
    EXPECT_EQ(r->NetworkEnabled, s.NetworkEnabled);
    EXPECT_EQ(r->IncomingConnections, s.IncomingConnections);
    EXPECT_EQ(r->AllowAttachments, s.AllowAttachments);
    EXPECT_EQ(r->DefaultPort, s.DefaultPort);
    EXPECT_EQ(r->MaxFileSize, s.MaxFileSize);
    EXPECT_EQ(r->FilesCount, s.FilesCount);
}

TEST(SettingsValues, StoredValuesOutsideTheControlsRangesAreBroughtIntoThem)
{
    TSettingsRec s;
    s.DefaultPort = 65535;  // the port edit stops at 65000
    s.MaxFileSize = 500000; // the limit edit at 99999
    s.FilesCount = 0;       // and at least 1
    // Limiting happens on the way from the record to the controls, and a stored value out of range
    // is moved to the nearest limit instead of being refused. 65535 becomes 65000, 500000 becomes
    // 99999 and 0 files becomes 1.
    const SettingsControlValues v = ControlValuesFrom(s, false);
    EXPECT_EQ(v.Port, MaxPort);
    EXPECT_EQ(v.MaxFileSize, MaxFileSizeLimit);
    EXPECT_EQ(v.FilesCount, MinFilesCountLimit);
}

TEST(SettingsValues, FontSizeMustBeAWholeNumberOfAtLeastOne)
{
    // Texts such as "1." and ".5" consist of characters the size field lets through, so the parser
    // has to refuse them itself. "00" is made of digits only but fails because its value is below
    // 1.
    const struct {
        const char *text;
        std::optional<int> size;
    } cases[] = {
        {"10", 10}, {"7", 7}, {"99", 99}, {"1", 1}, {"", std::nullopt}, {"1.", std::nullopt},
        {".5", std::nullopt}, {"0", std::nullopt}, {"00", std::nullopt}, {"a", std::nullopt},
        {"-3", std::nullopt}, {" 9", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FontSizeFromText(QString::fromLatin1(c.text)), c.size) << c.text;
        // The other control values come from a default record and are acceptable, so the size text
        // alone decides whether SettingsRecordFrom returns a record.
        SettingsControlValues v = ControlValuesFrom(TSettingsRec(), false);
        v.FontSizeText = QString::fromLatin1(c.text);
        EXPECT_EQ(SettingsRecordFrom(v, TSettingsRec()).has_value(), c.size.has_value()) << c.text;
    }
}

TEST(SettingsValues, ContradictoryOrSenselessValuesAreRefusedByName)
{
    const TShortCut ctrlAltN = TextToShortCut(QStringLiteral("Ctrl+Alt+N"));
    const TShortCut ctrlAltM = TextToShortCut(QStringLiteral("Ctrl+Alt+M"));
    // An empty field means that no problem is expected. Two empty hot keys are equal yet do not
    // clash, so the comparison must leave out the case of no key. The last row is wrong in both
    // ways and pins the order of the checks, as only one problem is reported.
    const struct {
        const char *name;
        TShortCut hotKey;
        TShortCut managerHotKey;
        const char *size;
        std::optional<SettingsField> field;
        const char *message;
    } cases[] = {
        {"different keys", ctrlAltN, ctrlAltM, "10", std::nullopt, ""},
        {"no keys at all", TShortCut(), TShortCut(), "10", std::nullopt, ""},
        {"one key only", ctrlAltN, TShortCut(), "10", std::nullopt, ""},
        {"the same key", ctrlAltN, ctrlAltN, "10", SettingsField::ManagerHotKey,
         "The new note hot key and the manager hot key are both Ctrl+Alt+N. Choose another key for one of them."},
        {"size 0", ctrlAltN, ctrlAltM, "0", SettingsField::FontSize,
         "The font size \"0\" is not a size. Type a whole number of at least 1."},
        {"size 1.", ctrlAltN, ctrlAltM, "1.", SettingsField::FontSize,
         "The font size \"1.\" is not a size. Type a whole number of at least 1."},
        {"no size", ctrlAltN, ctrlAltM, "", SettingsField::FontSize,
         "The font size is empty. Type a whole number of at least 1."},
        // The keys are looked at first.
        {"both wrong", ctrlAltN, ctrlAltN, "0", SettingsField::ManagerHotKey,
         "The new note hot key and the manager hot key are both Ctrl+Alt+N. Choose another key for one of them."},
    };
    for (const auto &c : cases) {
        SettingsControlValues v = ControlValuesFrom(TSettingsRec(), false);
        v.HotKey = c.hotKey;
        v.ManagerHotKey = c.managerHotKey;
        v.FontSizeText = QString::fromLatin1(c.size);
        const std::optional<SettingsProblem> problem = SettingsValuesProblem(v);
        // Once this holds, the problem and the expected field are either both present or both
        // empty. The test for an empty problem below therefore also covers the dereference of
        // c.field.
        ASSERT_EQ(problem.has_value(), c.field.has_value()) << c.name;
        if (!problem)
            continue;
        EXPECT_EQ(problem->Field, *c.field) << c.name;
        // The page goes with the field, so the dialog can turn to it: 0 for the hot keys and 1 for
        // the font size.
        EXPECT_EQ(problem->Page, *c.field == SettingsField::ManagerHotKey ? 0 : 1) << c.name;
        EXPECT_EQ(problem->Message, QString::fromLatin1(c.message)) << c.name;
    }
}

TEST(SettingsValues, SizeListRowsRunFromSevenToEighteen)
{
    EXPECT_EQ(FontSizeNames().first(), QStringLiteral("7"));
    EXPECT_EQ(FontSizeNames().last(), QStringLiteral("18"));
    // For a listed size the row is the size minus 7, so 10 gives 3 and 18 gives 11. A size outside
    // the list gives -1, which callers must not use as a row.
    EXPECT_EQ(FontSizeRow(7), 0);
    EXPECT_EQ(FontSizeRow(10), 3);
    EXPECT_EQ(FontSizeRow(18), 11);
    EXPECT_EQ(FontSizeRow(6), -1);
    EXPECT_EQ(FontSizeRow(19), -1);
    // The order carries meaning: italic adds one to the position and bold adds two, which puts
    // Bold Italic at 3, the style index used in Unusual.
    EXPECT_EQ(FontStyleNames(),
              QStringList({QStringLiteral("Regular"), QStringLiteral("Italic"), QStringLiteral("Bold"),
                           QStringLiteral("Bold Italic")}));
}

// The parameter is the layerByHand argument of DefaultsApplied. It changes only what is expected
// for transparency; the other expectations are the same for both values.
class DefaultsOnLayering : public ::testing::TestWithParam<bool>
{
};

TEST_P(DefaultsOnLayering, PutBackTheDefaultsAndKeepSoundAndNetwork)
{
    const bool layerByHand = GetParam();
    // Startup is passed as false, so finding RunAtStartup true afterwards shows that the defaults
    // switched it on.
    const SettingsControlValues before = ControlValuesFrom(Unusual(), false);
    const SettingsControlValues after = DefaultsApplied(before, layerByHand);

    EXPECT_EQ(ShortCutToText(after.HotKey), QStringLiteral("Ctrl+Alt+N"));
    EXPECT_EQ(ShortCutToText(after.ManagerHotKey), QStringLiteral("Ctrl+Alt+M"));
    EXPECT_EQ(after.FontName, QStringLiteral("Comic Sans MS"));
    EXPECT_EQ(after.StyleIndex, 0);
    EXPECT_EQ(after.FontSizeText, QStringLiteral("10"));
    // The number is 0x820049 with red in the lowest byte, that is red 73, green 0 and blue 130.
    EXPECT_EQ(FromQColor(after.FontColor), 8519753u);
    EXPECT_TRUE(after.RunAtStartup);
    EXPECT_TRUE(after.AutoSave);
    EXPECT_TRUE(after.MultiColor);
    EXPECT_FALSE(after.Shadow);
    EXPECT_TRUE(after.ExitProc && after.CloseAllNotesConfirm && after.CloseNoteWithAlarm && after.CloseNoteWithAttach);
    EXPECT_EQ(after.Port, 6090);
    // Layered by hand: transparency off and the track bar where it was.
    EXPECT_EQ(after.Transparent, !layerByHand);
    // Unusual starts from transparency off at 150. Layered by hand, the 150 must survive;
    // otherwise transparency is switched on and the value becomes 220.
    EXPECT_EQ(after.TransparentValue, layerByHand ? before.TransparentValue : 220);

    // Kept: the sound file, the three network boxes and the two limits.
    EXPECT_EQ(after.DefaultWAV, before.DefaultWAV);
    // Unusual has the three network boxes ticked, the size limit at 1234 and the file count at 42.
    // The port is not among the kept values: it went from 7001 back to 6090 above.
    EXPECT_EQ(after.NetworkEnabled, before.NetworkEnabled);
    EXPECT_EQ(after.IncomingConnections, before.IncomingConnections);
    EXPECT_EQ(after.AllowAttachments, before.AllowAttachments);
    EXPECT_EQ(after.MaxFileSize, before.MaxFileSize);
    EXPECT_EQ(after.FilesCount, before.FilesCount);
}

INSTANTIATE_TEST_SUITE_P(Layering, DefaultsOnLayering, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             // GoogleTest appends this to the test name, so it has to be unique
                             // for each parameter and may hold only letters, digits and
                             // underscores.
                             return std::string(info.param ? "ByHand" : "BySystem");
                         });

TEST(SettingsRules, NetworkPageEnabling)
{
    // The conditions build on one another. The first two flags follow enabled, the third also
    // needs incoming, and the fourth needs attachments on top. The second row shows that ticked
    // lower boxes count for nothing while the network is off.
    const struct {
        bool enabled, incoming, attachments;
        NetworkEnabling expected;
    } cases[] = {
        {false, false, false, {false, false, false, false}},
        {false, true, true, {false, false, false, false}},
        {true, false, false, {true, true, false, false}},
        {true, false, true, {true, true, false, false}},
        {true, true, false, {true, true, true, false}},
        {true, true, true, {true, true, true, true}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NetworkEnablingFor(c.enabled, c.incoming, c.attachments), c.expected)
            << c.enabled << c.incoming << c.attachments;
}

TEST(SettingsRules, ScreenPageEnabling)
{
    // The first argument rules the whole group: when it is false nothing is enabled, whatever the
    // second says. The second argument affects only the middle flag.
    EXPECT_EQ(ScreenEnablingFor(true, true), (ScreenEnabling{true, true, true}));
    EXPECT_EQ(ScreenEnablingFor(true, false), (ScreenEnabling{true, false, true}));
    EXPECT_EQ(ScreenEnablingFor(false, true), (ScreenEnabling{false, false, false}));
}

TEST(SettingsRules, SizeFieldTakesDigitsPointAndBackspaceOnly)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // The key code alone does not decide. Key_A is refused when it types "a" or "A" but accepted
    // when Ctrl turns its text into the control character 1, so shortcuts keep working in the
    // field. Tab passes likewise, although its text is not empty.
    const struct {
        int key;
        const char *text;
        Qt::KeyboardModifiers modifiers;
        bool accepted;
    } cases[] = {
        {Qt::Key_1, "1", none, true},
        {Qt::Key_0, "0", none, true},
        {Qt::Key_Period, ".", none, true},
        {Qt::Key_Backspace, "\b", none, true},
        {Qt::Key_A, "a", none, false},
        {Qt::Key_A, "A", Qt::ShiftModifier, false},
        {Qt::Key_Comma, ",", none, false},
        {Qt::Key_Minus, "-", none, false},
        {Qt::Key_Space, " ", none, false},
        {Qt::Key_Exclam, "!", Qt::ShiftModifier, false},
        // Keys that type nothing keep working.
        {Qt::Key_Left, "", none, true},
        {Qt::Key_Delete, "", none, true},
        {Qt::Key_Tab, "\t", none, true},
        {Qt::Key_A, "\x01", Qt::ControlModifier, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FontSizeKeyAccepted(c.key, QString::fromLatin1(c.text), c.modifiers), c.accepted)
            << "key " << c.key << " text '" << c.text << "'";
}

TEST(SettingsRules, SizeFieldTakesDigitsAndPointsOnlyAndShowsALongerStoredSizeWhole)
{
    // This check looks only at the characters, so the empty text and "1." pass although neither is
    // a size. SettingsValuesProblem still has to judge the finished text.
    const struct {
        const char *text;
        bool accepted;
    } texts[] = {
        {"", true}, {"12", true}, {"1.", true}, {"120", true},
        {"ab", false}, {"1a", false}, {" 12", false}, {"-5", false}, {"12\n", false},
    };
    for (const auto &c : texts)
        EXPECT_EQ(FontSizeTextAccepted(QString::fromLatin1(c.text)), c.accepted) << c.text;

    // The length is two characters, or that of the shown text if it is longer. A stored 120 gives
    // 3, so the field does not cut it to 12.
    const struct {
        const char *shown;
        int length;
    } lengths[] = {{"", 2}, {"7", 2}, {"10", 2}, {"120", 3}, {"1000", 4}};
    for (const auto &c : lengths)
        EXPECT_EQ(FontSizeFieldLength(QString::fromLatin1(c.shown)), c.length) << c.shown;
}

TEST(SettingsRules, HotKeyFieldRecordsClearsAndPasses)
{
    using A = HotKeyEditAction;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // A function key can be recorded alone or with Shift, while a letter needs Ctrl, Alt or Meta
    // and is otherwise Partial. Delete clears only without modifiers; with Ctrl+Alt it is
    // recorded. Tab and Backtab pass even with Ctrl, so focus can still leave the field.
    const struct {
        QKeyCombination combination;
        A action;
    } cases[] = {
        {ctrlAlt | Qt::Key_K, A::Record},
        {Qt::ControlModifier | Qt::Key_F12, A::Record},
        {Qt::MetaModifier | Qt::Key_N, A::Record},
        {QKeyCombination(Qt::Key_F9), A::Record},
        {Qt::ShiftModifier | Qt::Key_F2, A::Record},
        {QKeyCombination(Qt::Key_Backspace), A::Clear},
        {QKeyCombination(Qt::Key_Delete), A::Clear},
        {QKeyCombination(Qt::Key_Tab), A::Pass},
        {QKeyCombination(Qt::Key_Escape), A::Pass},
        {QKeyCombination(Qt::Key_Return), A::Pass},
        {Qt::ShiftModifier | Qt::Key_Backtab, A::Pass},
        {Qt::ControlModifier | Qt::Key_Tab, A::Pass},
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Backtab, A::Pass},
        {ctrlAlt | Qt::Key_Delete, A::Record},
        {QKeyCombination(Qt::Key_A), A::Partial},
        {Qt::ShiftModifier | Qt::Key_A, A::Partial},
        {Qt::ControlModifier | Qt::Key_Control, A::Partial},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HotKeyEditActionFor(c.combination), c.action) << ShortCutToText(c.combination).toStdString();
    // The text ends in a plus sign because the key itself is still to come. TextToShortCut would
    // read such a text as no shortcut, so it is fit for display only.
    EXPECT_EQ(PartialHotKeyText(Qt::ControlModifier | Qt::AltModifier), QStringLiteral("Ctrl+Alt+"));
}

TEST(SettingsRules, PreviewHangsAtTheDialogsRightEdge)
{
    // x is 100 + 351 = 451, the first column beyond the dialog, and y is 50 + 20 = 70.
    // QRect::right() would give 450, one less, because it names the last column inside.
    EXPECT_EQ(PreviewPosition(QRect(100, 50, 351, 320), 20), QPoint(451, 70));
}

TEST(SettingsTexts, QuestionsAndHelpTopics)
{
    EXPECT_EQ(ShadowRestartQuestion(QStringLiteral("Pinvale")),
              QStringLiteral("You need to restart Pinvale to take \"Shadow\" effect. Restart now?"));
    EXPECT_EQ(DefaultsQuestion, QStringLiteral("Reset to default settings?"));
    // Pages 0 to 3 have topics of their own, and the numbers follow no order that could be
    // computed from the page. Index 4 gives 0.
    EXPECT_EQ(SettingsPageHelpTopic(0), 100);
    EXPECT_EQ(SettingsPageHelpTopic(1), 90);
    EXPECT_EQ(SettingsPageHelpTopic(2), 150);
    EXPECT_EQ(SettingsPageHelpTopic(3), 80);
    EXPECT_EQ(SettingsPageHelpTopic(4), 0);
}

// ---- Moving a hot key --------------------------------------------------------------------

namespace {

// The grabs of one id as a key server would keep them: another program holds
// some combinations.
struct FakeGrabs
{
    QList<QKeyCombination> heldElsewhere;
    QKeyCombination grabbed;
    QList<QKeyCombination> asked;
    bool Grab(QKeyCombination c)
    {
        // Refused requests are noted too, so a test can check both the order of the attempts and
        // that the old key was asked for again.
        asked.append(c);
        // The old grab is dropped before the new one is tried, so a refused request leaves nothing
        // grabbed. MoveHotKey must therefore grab the old combination again itself; remembering it
        // is not enough.
        grabbed = QKeyCombination();
        if (IsEmptyShortCut(c) || heldElsewhere.contains(c))
            return false;
        grabbed = c;
        return true;
    }
};

const QKeyCombination kN = Qt::ControlModifier | Qt::AltModifier | Qt::Key_N;
const QKeyCombination kK = Qt::ControlModifier | Qt::AltModifier | Qt::Key_K;

} // namespace

TEST(HotKeyMove, AFreeCombinationIsTaken)
{
    FakeGrabs x;
    // The third argument says that grabs are available. The result and the fake are checked
    // separately, because inForce could name a key that was not really grabbed.
    const HotKeyMoveResult r = MoveHotKey(kN, kK, true, [&](QKeyCombination c) { return x.Grab(c); });
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.inForce, kK);
    EXPECT_EQ(x.grabbed, kK);
}

TEST(HotKeyMove, ACombinationHeldElsewhereFailsAndTheOldOneStaysGrabbed)
{
    FakeGrabs x;
    x.heldElsewhere = {kK};
    const HotKeyMoveResult r = MoveHotKey(kN, kK, true, [&](QKeyCombination c) { return x.Grab(c); });
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.inForce, kN);
    EXPECT_EQ(x.grabbed, kN);
    // The order shows the recovery: kK is asked for and refused, which also loses kN, and then kN
    // is asked for once more and granted.
    EXPECT_EQ(x.asked, (QList<QKeyCombination>{kK, kN}));

    const QString message = HotKeyFailureMessage(kK, r.inForce);
    EXPECT_TRUE(message.contains(QStringLiteral("Ctrl+Alt+K"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Ctrl+Alt+N"))) << message.toStdString();
}

TEST(HotKeyMove, NoHotKeyAndNoKeyGrabsAreNoFailure)
{
    FakeGrabs cleared;
    // The fake answers false for an empty combination, so MoveHotKey must not take that answer for
    // a failure: clearing the key is a valid wish.
    const HotKeyMoveResult none =
        MoveHotKey(kN, QKeyCombination(), true, [&](QKeyCombination c) { return cleared.Grab(c); });
    EXPECT_FALSE(none.failed);
    EXPECT_EQ(none.inForce, QKeyCombination());

    // Without an X server nothing is grabbed: the setting is still taken.
    FakeGrabs unavailable;
    unavailable.heldElsewhere = {kK};
    // With grabs unavailable, kK is reported as in force even though this fake would refuse it, so
    // its refusal must not reach the result.
    const HotKeyMoveResult r = MoveHotKey(kN, kK, false, [&](QKeyCombination c) { return unavailable.Grab(c); });
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.inForce, kK);
}
