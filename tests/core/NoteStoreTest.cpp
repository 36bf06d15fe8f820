/*
 * Checks how a list of StoredNote is turned into the Winlist section of an ini file and back. Most
 * tests use the fixture: they write a store with SaveNoteStore or lay down raw text with
 * writeFile, then read it with LoadNoteStore and compare whole notes. The first tests fix the file
 * layout and the stored form of texts, the middle ones the reading of missing, damaged or older
 * values and of dates under different locales. The last ones make a save fail or kill the process
 * doing it, and require that a complete store is left. The order of the tests does not matter, as
 * each fixture has its own folder.
 */
#include "core/NoteStore.h"

#include "NoteStoreSamples.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>

using pv::StoredNote;

namespace {

// The locale decides how a date's text is read: 3/4/2025 is 4 March under en_US and 3 April under
// en_GB. Tests that compare texts or dates therefore pass a locale explicitly or rely on the
// German default of load().
const QLocale German(QStringLiteral("de_DE"));
const QLocale American(QStringLiteral("en_US"));
QLocale British()
{
    return QLocale(QStringLiteral("en_GB"));
}

// GoogleTest builds a new fixture for each test, so each gets an empty temporary folder that is
// removed with the fixture. The file at path does not exist until the test writes or saves it.
class NoteStoreFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a path
        // in a folder that could not be made.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("sticker.ini"));
    }

    // Replaces the whole file, since WriteOnly truncates it. The file is opened without text
    // translation, so the bytes land exactly as given, and the QFile destructor closes it before
    // the test reads it back. ASSERT_TRUE needs the void return type.
    void writeFile(const QByteArray &text) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Returns an empty array both for an empty file and for one that cannot be opened, so compare
    // the result with content that is not empty.
    QByteArray readFile() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QList<StoredNote> load(const QLocale &locale = German) const { return pv::LoadNoteStore(path, locale); }

    QTemporaryDir dir;
    QString path;
};

// A note as it comes back: its text exactly but without CRs, and a new
// note's FormStatus is 1.
StoredNote asReadBack(StoredNote n)
{
    // Only the note text is adjusted: "a\r\nb" becomes "a\nb". Line breaks in the sender or date
    // fields are cut by the store but not here, so pass only notes where those fields are a single
    // line.
    n.Note.remove(u'\r');
    if (n.FormStatus == 0)
        n.FormStatus = 1;
    return n;
}

// A local note without an alarm. Its CR LF text and FormStatus 0 are the two things that change on
// the way through the store, so it must be compared through asReadBack.
StoredNote slidNewNote()
{
    StoredNote n;
    n.Note = QStringLiteral("a\r\nb");
    n.FormStatus = 0;
    n.PosStatus = 2;
    n.VisibleStatus = 0;
    n.Left = 300; // the left edge before sliding, as the caller hands it over
    n.Top = 40;
    n.Created = QStringLiteral("14.12.2024 (17:14)");
    n.ColorIndex = 35;
    n.ID = QStringLiteral("35141224171405");
    n.AlphaBlend = true;
    return n;
}

// Has both a sender and an enabled alarm, so saving it writes both optional key groups, a
// combination that SampleNotes does not produce.
StoredNote receivedNoteWithAlarm()
{
    StoredNote n;
    n.Note = QStringLiteral("x\ny");
    n.FormStatus = 2;
    n.PosStatus = 1;
    n.VisibleStatus = 1;
    n.Left = 10;
    n.Top = 20;
    n.Created = QStringLiteral("01.01.2025 (09:00)");
    n.ColorIndex = 180;
    n.ID = QStringLiteral("10.0.0.5180010125090000");
    n.AlphaBlend = false;
    n.Alarm.AlarmEnabled = true;
    n.Alarm.AlarmTime = EncodeDateTime(QDate(2025, 3, 15), QTime(14, 30, 0));
    // Zero is a real value for the writer: it comes out as 30.12.1899, day zero of TDateTime, and
    // must read back as 0.
    n.Alarm.ExpiredTime = 0;
    n.Alarm.NoticeCount = 3;
    n.Alarm.PlaySound = true;
    n.Alarm.SoundFile = QStringLiteral("sounds/ring.wav");
    n.Alarm.ScreenCenter = true;
    n.Alarm.BlinkIcon = true;
    n.ExpIndex = 2;
    n.RemoteIP = QStringLiteral("10.0.0.5");
    n.FromUser = QStringLiteral("bob");
    return n;
}

TEST_F(NoteStoreFile, WritesTheGroupsInKeyOrderAndKeepsTheOtherSections)
{
    // The old section sits in the middle and holds a Note4 that the new list of two does not
    // reach. Saving must drop the old section as a whole, or stale groups would stay behind and be
    // read once the count grows again.
    writeFile("[Configuration]\nHotKey=Ctrl+Alt+N\nwincount=5\n\n"
              "[Winlist]\nNote0=old\nNote4=stale\n\n"
              "[frmManager]\nLeft=10\n");

    QString error;
    ASSERT_TRUE(pv::SaveNoteStore(path, {slidNewNote(), receivedNoteWithAlarm()}, true, &error, German)) << error.toStdString();

    // Comparing the whole file fixes the order of keys and sections as well as the values.
    // wincount changes from 5 to 2 in its place, while Winlist moves to the end. FormStatus0 is
    // already 1 in the file, so the change from 0 happens on writing. The alarm has its time
    // twice, as German text and in ISO form, and the expiry text has no time part because it is
    // midnight.
    EXPECT_EQ(readFile().toStdString(),
              "[Configuration]\nHotKey=Ctrl+Alt+N\nwincount=2\n\n"
              "[frmManager]\nLeft=10\n\n"
              "[Winlist]\n"
              "Note0=a^^b\nFormStatus0=1\nPosStatus0=2\nVisibleStatus0=0\nLeft0=300\nTop0=40\n"
              "Created0=14.12.2024 (17:14)\nColorIndex0=35\nID0=35141224171405\nAlphaBlend0=1\n"
              "AlarmEnabled0=0\nPlaySound0=0\nSoundFile0=\nScreenCenter0=0\nBlinkIcon0=0\n"
              "Note1=x^^y\nFormStatus1=2\nPosStatus1=1\nVisibleStatus1=1\nLeft1=10\nTop1=20\n"
              "Created1=01.01.2025 (09:00)\nColorIndex1=180\nID1=10.0.0.5180010125090000\nAlphaBlend1=0\n"
              "AlarmEnabled1=1\nRemoteIP1=10.0.0.5\nFromUser1=bob\n"
              "AlarmTime1=15.03.2025 14:30:00\nAlarmTimeISO1=2025-03-15T14:30:00.000\n"
              "ExpiredTime1=30.12.1899\nExpiredTimeISO1=1899-12-30T00:00:00.000\nNoticeCount1=3\nExpIndex1=2\n"
              "PlaySound1=1\nSoundFile1=sounds/ring.wav\nScreenCenter1=1\nBlinkIcon1=1\n");

    const QList<StoredNote> back = load();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0], asReadBack(slidNewNote()));
    EXPECT_EQ(back[0].Note, QStringLiteral("a\nb"));
    EXPECT_EQ(back[0].Left, 300);
    EXPECT_EQ(back[1], asReadBack(receivedNoteWithAlarm()));
    EXPECT_EQ(back[1].Note, QStringLiteral("x\ny"));
}

TEST(NoteStore, OptionalKeysAreWrittenOnlyUnderTheirConditions)
{
    // The keys written for each note come in two runs, because the sender and alarm keys go
    // between them. ReadSection returns the keys in file order and QStringList compares in order,
    // so a key in the wrong place fails like a missing one.
    const QStringList always1 = {"Note0", "FormStatus0", "PosStatus0", "VisibleStatus0", "Left0", "Top0",
                                 "Created0", "ColorIndex0", "ID0", "AlphaBlend0", "AlarmEnabled0"};
    const QStringList always2 = {"PlaySound0", "SoundFile0", "ScreenCenter0", "BlinkIcon0"};
    const QStringList sender = {"RemoteIP0", "FromUser0"};
    const QStringList alarm = {"AlarmTime0", "AlarmTimeISO0", "ExpiredTime0", "ExpiredTimeISO0", "NoticeCount0",
                               "ExpIndex0"};

    struct Case
    {
        const char *name;
        std::function<void(StoredNote &)> change;
        QStringList keys;
    };
    // The address alone decides whether the sender keys are written: with RemoteIP set and
    // FromUser empty both keys appear, and with only FromUser set neither does. In the case with
    // an exact text, always1.mid(1) leaves out Note0 because NoteText0 has to stand between it and
    // FormStatus0.
    const Case cases[] = {
        {"local note without alarm", [](StoredNote &) {}, always1 + always2},
        {"alarm values without AlarmEnabled stay out",
         [](StoredNote &n) {
             n.Alarm.AlarmTime = 45000;
             n.Alarm.NoticeCount = 4;
             n.ExpIndex = 3;
         },
         always1 + always2},
        {"received note", [](StoredNote &n) { n.RemoteIP = "10.1.2.3", n.FromUser = "ann"; }, always1 + sender + always2},
        {"received note with an empty sender text", [](StoredNote &n) { n.RemoteIP = "10.1.2.3"; },
         always1 + sender + always2},
        {"sender text without an address is a local note", [](StoredNote &n) { n.FromUser = "ann"; }, always1 + always2},
        {"enabled alarm", [](StoredNote &n) { n.Alarm.AlarmEnabled = true; }, always1 + alarm + always2},
        {"a text its line form cannot give back has its exact form next to it",
         [](StoredNote &n) { n.Note = "C^^D"; }, QStringList{"Note0", "NoteText0"} + always1.mid(1) + always2},
        {"received note with alarm",
         [](StoredNote &n) {
             n.Alarm.AlarmEnabled = true;
             n.RemoteIP = "10.1.2.3";
         },
         always1 + sender + alarm + always2},
        {"a note not on top says so last", [](StoredNote &n) { n.StayOnTop = false; },
         always1 + always2 + QStringList{"StayOnTop0"}},
        {"received normal note with alarm",
         [](StoredNote &n) {
             n.StayOnTop = false;
             n.Alarm.AlarmEnabled = true;
             n.RemoteIP = "10.1.2.3";
         },
         always1 + sender + alarm + always2 + QStringList{"StayOnTop0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a default note, so the keys seen follow from its own change alone.
        StoredNote n;
        c.change(n);
        IniFile ini(QString{}); // memory only
        pv::WriteNoteStore(ini, {n}, true, German);
        EXPECT_EQ(ini.ReadSection("Winlist"), c.keys);
    }
}

TEST_F(NoteStoreFile, NoteTextsComeBackThroughTheirStoredForm)
{
    // Far beyond the old private-profile cut of 2,047 characters.
    const QString longText = QString(300000, u'x') + "\n" + QString(300000, u'y');
    // The line break directly after a caret forces the exact form, so this text tests the length
    // of NoteText0 as the one above tests that of Note0.
    const QString longCarets = QString(300000, u'^') + "\n";
    struct Case
    {
        const char *name;
        QString text;
        QString stored; // Note0, what older copies read
        QString exact;  // NoteText0; "-" when not written
        QString back;
    };
    // NoteText0 is expected just where Note0 alone would not give the text back. Reading pairs
    // carets from the left, so "a^\nb", stored as a^^^b, would come back as a, a line break and
    // ^b; the exact form a^%0Ab avoids that. Blanks at either end are trimmed from an ini value,
    // so the outermost one on each side is encoded: two spaces become %20 and a plain space. In
    // the exact form a percent sign becomes %25, or it would be taken for the start of a code. A
    // dropped CR does not call for an exact form.
    const Case cases[] = {
        {"line feed", "a\nb", "a^^b", "-", "a\nb"},
        {"CR LF", "a\r\nb", "a^^b", "-", "a\nb"},
        {"lone CR is dropped", "a\rb", "ab", "-", "ab"},
        {"typed ^^ comes back as typed", "C^^D", "C^^D", "C^^D", "C^^D"},
        {"typed ^^ on a line of its own", "x\n^^\ny", "x^^^^^^y", "x%0A^^%0Ay", "x\n^^\ny"},
        {"a ^ before a line break", "a^\nb", "a^^^b", "a^%0Ab", "a^\nb"},
        {"a trailing ^", "end^", "end^", "-", "end^"},
        {"three carets", "a^^^b", "a^^^b", "a^^^b", "a^^^b"},
        {"a single caret and a percent stay as they are", "50% ^ up", "50% ^ up", "-", "50% ^ up"},
        {"percent in an exact form", "^^ 100%\n", "^^ 100%^^", "^^ 100%25%0A", "^^ 100%\n"},
        {"empty line", "a\n\nb", "a^^^^b", "-", "a\n\nb"},
        {"tabs inside", "a\tb\tc", "a\tb\tc", "-", "a\tb\tc"},
        {"blanks around the text", "  a b\t", "a b", "%20 a b%09", "  a b\t"},
        {"a tab before a line break at the end", "a\t\n", "a\t^^", "-", "a\t\n"},
        {"blanks only", " ", "", "%20", " "},
        {"non-Latin text", QString::fromUtf8("Привет\n日本"), QString::fromUtf8("Привет^^日本"), "-",
         QString::fromUtf8("Привет\n日本")},
        {"a long note comes back whole", longText, QString(300000, u'x') + "^^" + QString(300000, u'y'), "-",
         longText},
        {"a long exact form comes back whole", longCarets, QString(300000, u'^') + "^^",
         QString(300000, u'^') + "%0A", longCarets},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StoredNote n;
        n.Note = c.text;
        ASSERT_TRUE(pv::SaveNoteStore(path, {n}, true, nullptr, German));
        const IniFile ini(path);
        // The raw keys are read past LoadNoteStore, so an error in writing cannot be hidden by a
        // matching one in reading. The defaults "?" and "-" tell a missing key from an empty
        // value, such as the Note0 of a text of blanks only.
        EXPECT_EQ(ini.ReadString("Winlist", "Note0", "?"), c.stored);
        EXPECT_EQ(ini.ReadString("Winlist", "NoteText0", "-"), c.exact);
        const QList<StoredNote> back = load();
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0].Note, c.back);
    }
}

TEST_F(NoteStoreFile, StoresOfOlderCopiesReadEveryCaretPairAsALineBreak)
{
    // Written by a copy without exact forms: "^^" was always a line break.
    writeFile("[Configuration]\nwincount=3\n\n[Winlist]\n"
              "Note0=C^^D\nNote1=a^^^b\nNote2=  spaced^^\n"
              "Note3=unused\nNoteText3=unused\n");
    // Carets pair up from the left, so a^^^b gives a line break followed by ^b. The leading blanks
    // of Note2 are lost to trimming, as there is no NoteText2 to keep them. Note3 lies outside a
    // count of 3, which covers groups 0 to 2.
    const QList<StoredNote> back = load();
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].Note, "C\nD");
    EXPECT_EQ(back[1].Note, "a\n^b");
    EXPECT_EQ(back[2].Note, "spaced\n");

    // The exact form wins over the line form, in any letter case of its key.
    writeFile("[Configuration]\nwincount=1\n\n[Winlist]\nNote0=C^^D\nnotetext0=C^^D\n");
    ASSERT_EQ(load().size(), 1);
    EXPECT_EQ(load()[0].Note, "C^^D");
}

TEST_F(NoteStoreFile, EveryFieldSurvivesARoundTripUnderEachLocale)
{
    // Forty notes reach each branch of SampleNotes: alarms with and without an expiry, senders,
    // and notes not on top. The sample text holds both line breaks and a typed ^^, so each of them
    // also needs its exact form.
    const QList<StoredNote> notes = pv::test::SampleNotes(40, "R");
    QList<StoredNote> expected;
    for (const StoredNote &n : notes)
        expected.append(asReadBack(n));
    for (const QLocale &locale : {German, American, QLocale::c(), QLocale(QStringLiteral("ja_JP"))}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Saving and loading use the same locale within a pass, while the expected list is shared
        // by all passes: the locale may change the text in the file but not the notes that come
        // back.
        ASSERT_TRUE(pv::SaveNoteStore(path, notes, true, nullptr, locale));
        EXPECT_EQ(pv::LoadNoteStore(path, locale), expected);
    }
}

TEST_F(NoteStoreFile, SenderTextCannotAddKeysToTheStore)
{
    // Each of these fields is one line in the file, so a line break inside a value would begin a
    // new line that reads as a key or a section header. The value has to end at its first CR or
    // LF: the sender text is stored as "mallory" and the rest is dropped.
    StoredNote n;
    n.RemoteIP = QStringLiteral("10.0.0.9\n[Configuration]");
    n.FromUser = QStringLiteral("mallory\r\nwincount=500\nNote1=forged");
    // Created0 is written before AlarmEnabled0 and the first line with a key answers, so a line
    // carried over from here would take the place of the real alarm flag.
    n.Created = QStringLiteral("today\nAlarmEnabled0=1");
    ASSERT_TRUE(pv::SaveNoteStore(path, {n}, true, nullptr, German));

    const IniFile ini(path);
    EXPECT_EQ(ini.ReadSections(), QStringList({"Configuration", "Winlist"}));
    // The default of -1 differs from the expected 1, so a missing count cannot pass as a correct
    // one.
    EXPECT_EQ(ini.ReadInteger("Configuration", "wincount", -1), 1);
    const QList<StoredNote> back = load();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].RemoteIP, "10.0.0.9");
    EXPECT_EQ(back[0].FromUser, "mallory");
    EXPECT_EQ(back[0].Created, "today");
    EXPECT_FALSE(back[0].Alarm.AlarmEnabled);
}

TEST_F(NoteStoreFile, AutoSaveOffEmptiesTheStore)
{
    writeFile("[Configuration]\nAutoSave=0\nwincount=2\n\n[Winlist]\nNote0=a\nNote1=b\n\n[Recipients]\nx=1\n");
    // With false as the third argument the three notes passed in are not written: the Winlist
    // section goes and the count becomes 0. The AutoSave key and the other sections stay as they
    // were.
    ASSERT_TRUE(pv::SaveNoteStore(path, pv::test::SampleNotes(3, "A"), false, nullptr, German));
    EXPECT_EQ(readFile().toStdString(), "[Configuration]\nAutoSave=0\nwincount=0\n\n[Recipients]\nx=1\n");
    EXPECT_TRUE(load().isEmpty());

    // With AutoSave on, an empty list also leaves no Winlist section behind.
    ASSERT_TRUE(pv::SaveNoteStore(path, {}, true, nullptr, German));
    EXPECT_EQ(IniFile(path).ReadInteger("Configuration", "wincount", -1), 0);
    EXPECT_FALSE(IniFile(path).SectionExists("Winlist"));
}

TEST_F(NoteStoreFile, MissingKeysReadAsTheirDefaults)
{
    writeFile("[Configuration]\nwincount=1\n[Winlist]\nID0=abc\n");
    // The expected note is a default StoredNote, so the reader's fallback for a missing key must
    // agree with the initial value of that member. Change both together. The literal checks below
    // also notice when both move to another value.
    StoredNote expected;
    expected.ID = "abc";
    const QList<StoredNote> back = load();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0], expected);
    EXPECT_EQ(back[0].FormStatus, 1);
    EXPECT_EQ(back[0].PosStatus, 1);
    EXPECT_EQ(back[0].Left, -1);
    EXPECT_EQ(back[0].Top, -1);
    EXPECT_TRUE(back[0].AlphaBlend);
    EXPECT_EQ(back[0].ExpIndex, 0);
}

// "Normal" (not on top) is kept in a key of its own, written only for such a
// note: stores without it (older copies, notes on top) read as on top.
TEST_F(NoteStoreFile, ANoteThatIsNotOnTopStaysSo)
{
    StoredNote normal = slidNewNote();
    normal.StayOnTop = false;
    ASSERT_TRUE(pv::SaveNoteStore(path, {normal, receivedNoteWithAlarm()}, true, nullptr, German));
    const QByteArray text = readFile();
    // StayOnTop0 has to be the last key of its group, directly before Note1, and the note on top
    // must have no such key at all.
    EXPECT_TRUE(text.contains("BlinkIcon0=0\nStayOnTop0=0\nNote1=")) << text.toStdString();
    EXPECT_FALSE(text.contains("StayOnTop1"));
    const QList<StoredNote> back = load();
    ASSERT_EQ(back.size(), 2);
    EXPECT_FALSE(back[0].StayOnTop);
    EXPECT_EQ(back[0], asReadBack(normal));
    EXPECT_TRUE(back[1].StayOnTop);

    // Only a value that reads as the number 0 takes the note off the top. An absent key, an empty
    // value and a text such as "maybe" all fall back to on top, while the letter case of the key
    // makes no difference.
    const struct
    {
        const char *line;
        bool onTop;
    } values[] = {{"", true}, {"StayOnTop0=0\n", false}, {"StayOnTop0=1\n", true},
                  {"stayontop0=0\n", false}, {"StayOnTop0=maybe\n", true}, {"StayOnTop0=\n", true}};
    for (const auto &v : values) {
        SCOPED_TRACE(v.line);
        writeFile(QByteArray("[Configuration]\nwincount=1\n[Winlist]\nNote0=n\n") + v.line);
        const QList<StoredNote> read = load();
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read[0].StayOnTop, v.onTop);
        EXPECT_EQ(read[0].Note, "n");
    }
}

TEST_F(NoteStoreFile, KeysAreFoundInAnyCaseAndTheFirstLineAnswers)
{
    // Blanks around a key and its value are ignored, so " Top1 = 9 " counts as Top1. A key must
    // match in full: Left01 is not Left1 and Notes1 is not Note1, so the second note keeps its
    // default position and an empty text.
    writeFile("[Configuration]\nwincount=2\n[WINLIST]\nNOTE0=first\nnote0=second\nformstatus0=2\n Top1 = 9 \n"
              "Left01=5\nNotes1=x\n[Winlist]\nTop0=5\n");
    const QList<StoredNote> back = load();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].Note, "first");
    EXPECT_EQ(back[0].FormStatus, 2);
    EXPECT_EQ(back[0].Top, -1); // a second section of the same name is not read
    EXPECT_EQ(back[1].Top, 9);
    EXPECT_EQ(back[1].Left, -1);
    EXPECT_EQ(back[1].Note, "");
}

TEST_F(NoteStoreFile, AlarmTimesAndCountAreReadOnlyWithAnEnabledAlarm)
{
    // The three groups hold an enabled alarm, one switched off with its keys still there, and one
    // without the AlarmEnabled key. A time or count carried over from one note to the next would
    // show in the second group.
    writeFile("[Configuration]\nwincount=3\n[Winlist]\n"
              "AlarmEnabled0=1\nAlarmTime0=15.03.2025 14:30:00\nExpiredTime0=16.03.2025\nNoticeCount0=4\nExpIndex0=3\n"
              "AlarmEnabled1=0\nAlarmTime1=15.03.2025 14:30:00\nExpiredTime1=16.03.2025\nNoticeCount1=9\nExpIndex1=5\n"
              "PlaySound1=1\nSoundFile1=a.wav\nScreenCenter1=1\nBlinkIcon1=1\n"
              "AlarmTime2=15.03.2025 14:30:00\nNoticeCount2=9\n");
    const QList<StoredNote> back = load();
    ASSERT_EQ(back.size(), 3);

    EXPECT_TRUE(back[0].Alarm.AlarmEnabled);
    EXPECT_EQ(back[0].Alarm.AlarmTime, EncodeDateTime(QDate(2025, 3, 15), QTime(14, 30)));
    // A date without a time means midnight, which is what EncodeDateTime gives when it gets only a
    // date.
    EXPECT_EQ(back[0].Alarm.ExpiredTime, EncodeDateTime(QDate(2025, 3, 16)));
    EXPECT_EQ(back[0].Alarm.NoticeCount, 4);
    EXPECT_EQ(back[0].ExpIndex, 3);

    // The note after an alarmed one has zero times, though its keys are there;
    // ExpIndex and the other alarm options are always read.
    EXPECT_FALSE(back[1].Alarm.AlarmEnabled);
    EXPECT_EQ(back[1].Alarm.AlarmTime, 0);
    EXPECT_EQ(back[1].Alarm.ExpiredTime, 0);
    EXPECT_EQ(back[1].Alarm.NoticeCount, 0);
    EXPECT_EQ(back[1].ExpIndex, 5);
    EXPECT_TRUE(back[1].Alarm.PlaySound);
    EXPECT_EQ(back[1].Alarm.SoundFile, "a.wav");
    EXPECT_TRUE(back[1].Alarm.ScreenCenter);
    EXPECT_TRUE(back[1].Alarm.BlinkIcon);

    // A missing AlarmEnabled2 counts as off, so the two alarm keys of this group are ignored and a
    // plain default note remains.
    EXPECT_EQ(back[2], StoredNote{});
}

TEST_F(NoteStoreFile, UnreadableValuesFallBackWithoutTouchingTheRest)
{
    struct Case
    {
        const char *name;
        const char *line;
        std::function<void(StoredNote &)> expect; // change from the base note
    };
    // Text that is no number or date gives the default of its own field, and the other fields must
    // keep their base values. A notice count is cut to 16 bits: 70000 - 65536 = 4464. Numbers with
    // a 0x prefix are read as hexadecimal, so 0x10 is 16.
    const Case cases[] = {
        {"alarm time that is no date", "AlarmTime0=tomorrow", [](StoredNote &n) { n.Alarm.AlarmTime = 0; }},
        {"impossible date", "ExpiredTime0=31.02.2025 10:00:00", [](StoredNote &n) { n.Alarm.ExpiredTime = 0; }},
        {"non-numeric left", "Left0=abc", [](StoredNote &n) { n.Left = -1; }},
        {"empty form status", "FormStatus0=", [](StoredNote &n) { n.FormStatus = 1; }},
        {"notice count wraps at 16 bits", "NoticeCount0=70000", [](StoredNote &n) { n.Alarm.NoticeCount = 4464; }},
        {"hexadecimal colour", "ColorIndex0=0x10", [](StoredNote &n) { n.ColorIndex = 16; }},
        {"any non-zero flag is on", "AlphaBlend0=2", [](StoredNote &n) { n.AlphaBlend = true; }},
    };
    // The values here differ from the defaults, such as Left 50 against -1 and FormStatus 2
    // against 1, so that a fallback can be told from a line that was not looked at.
    const QByteArray base = "[Configuration]\nwincount=1\n[Winlist]\n"
                            "Note0=keep^^me\nLeft0=50\nFormStatus0=2\nColorIndex0=90\nAlphaBlend0=0\n"
                            "AlarmEnabled0=1\nAlarmTime0=15.03.2025 14:30:00\nExpiredTime0=16.03.2025\nNoticeCount0=4\n";
    StoredNote baseNote;
    baseNote.Note = "keep\nme";
    baseNote.Left = 50;
    baseNote.FormStatus = 2;
    baseNote.ColorIndex = 90;
    baseNote.AlphaBlend = false;
    baseNote.Alarm.AlarmEnabled = true;
    baseNote.Alarm.AlarmTime = EncodeDateTime(QDate(2025, 3, 15), QTime(14, 30));
    baseNote.Alarm.ExpiredTime = EncodeDateTime(QDate(2025, 3, 16));
    baseNote.Alarm.NoticeCount = 4;
    {
        // The base text must read as baseNote before any case changes it; otherwise each case
        // would fail for a reason that is not its own.
        writeFile(base);
        const QList<StoredNote> back = load();
        ASSERT_EQ(back.size(), 1);
        ASSERT_EQ(back[0], baseNote);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case's line comes first, so it is the one the read finds.
        QByteArray text = base;
        // The base line with the same key stays further down, if there is one. An unreadable first
        // line must still lead to the default and not to a search for the next one: Left0=abc
        // gives -1, although Left0=50 follows.
        text.replace("[Winlist]\n", "[Winlist]\n" + QByteArray(c.line) + "\n");
        writeFile(text);
        StoredNote expected = baseNote;
        c.expect(expected);
        const QList<StoredNote> back = load();
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0], expected);
    }
}

TEST_F(NoteStoreFile, AlarmSurvivesARestartUnderAnotherLocaleAndBack)
{
    // A day that reads as another date under a locale that puts the day first.
    StoredNote n = receivedNoteWithAlarm();
    // The 250 milliseconds do not fit into the locale's text, which ends at 2:30:15 PM. They can
    // come back only through the ISO form, so the comparisons below also show that it is the one
    // used.
    n.Alarm.AlarmTime = EncodeDateTime(QDate(2025, 3, 4), QTime(14, 30, 15, 250));
    n.Alarm.ExpiredTime = EncodeDateTime(QDate(2025, 4, 1), QTime(8, 0));
    ASSERT_TRUE(pv::SaveNoteStore(path, {n}, true, nullptr, American));
    ASSERT_EQ(IniFile(path).ReadString("Winlist", "AlarmTime0", ""), "3/4/2025 2:30:15 PM");

    // Each step is a restart under the next locale that saves what it read.
    for (const QLocale &locale : {German, British(), QLocale::c(), American}) {
        SCOPED_TRACE(locale.name().toStdString());
        // The first pass reads American text under the German locale, the next reads German text
        // under the British one, and the last is back at American. Each result is compared with
        // the first note, so a small shift on one step cannot add up unseen.
        const QList<StoredNote> back = pv::LoadNoteStore(path, locale);
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0], asReadBack(n));
        ASSERT_TRUE(pv::SaveNoteStore(path, back, true, nullptr, locale));
    }
}

TEST_F(NoteStoreFile, AlarmOfAnOlderCopyIsReadUnderAnyLocaleItCouldHaveBeenWrittenIn)
{
    // Stores of older copies hold only the locale's text.
    const struct
    {
        // Apart from the two that name no real date, these texts have 15 as the day, which cannot
        // be a month. Each of them therefore has one meaning whatever the order of day and month.
        const char *alarmTime;
        TDateTime expected;
    } cases[] = {
        {"3/15/2025 2:30:00 PM", EncodeDateTime(QDate(2025, 3, 15), QTime(14, 30))},  // en_US
        {"15.03.2025 14:30:00", EncodeDateTime(QDate(2025, 3, 15), QTime(14, 30))},   // de_DE
        {"2025/03/15 14:30:00", EncodeDateTime(QDate(2025, 3, 15), QTime(14, 30))},   // ja_JP
        {"15/03/2025", EncodeDateTime(QDate(2025, 3, 15))},                           // a midnight, en_GB
        {"tomorrow", 0},
        {"31.02.2025 10:00:00", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alarmTime);
        writeFile(QByteArray("[Configuration]\nwincount=1\n[Winlist]\nNote0=x\nAlarmEnabled0=1\nAlarmTime0=")
                  + c.alarmTime + "\n");
        // The answer must not depend on the locale in use: the German one has to understand the
        // American text, and the other way round.
        for (const QLocale &locale : {German, American}) {
            const QList<StoredNote> back = load(locale);
            ASSERT_EQ(back.size(), 1);
            EXPECT_EQ(back[0].Alarm.AlarmTime, c.expected) << locale.name().toStdString();
        }
    }
}

TEST_F(NoteStoreFile, ExactFormWinsOverTheLocaleTextAndADamagedOneFallsBack)
{
    // These are the two readings of 3/4/2025. Since they differ, each result shows whether the
    // exact form or the locale's text was used.
    const TDateTime march4 = EncodeDateTime(QDate(2025, 3, 4), QTime(9, 0));
    const TDateTime april3 = EncodeDateTime(QDate(2025, 4, 3), QTime(9, 0));
    const struct
    {
        const char *name;
        const char *lines;
        TDateTime expected;
    } cases[] = {
        // Written under en_US, read under en_GB: the text alone would say 3 April.
        {"exact form", "AlarmTime0=3/4/2025 9:00:00 AM\nAlarmTimeISO0=2025-03-04T09:00:00.000\n", march4},
        {"without milliseconds", "AlarmTime0=3/4/2025 9:00:00 AM\nAlarmTimeISO0=2025-03-04T09:00:00\n", march4},
        {"damaged exact form", "AlarmTime0=03/04/2025 09:00:00\nAlarmTimeISO0=2025-13-04T09:00:00.000\n", april3},
        {"empty exact form", "AlarmTime0=03/04/2025 09:00:00\nAlarmTimeISO0=\n", april3},
        {"exact form alone", "AlarmTimeISO0=2025-03-04T09:00:00.000\n", march4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QByteArray("[Configuration]\nwincount=1\n[Winlist]\nNote0=x\nAlarmEnabled0=1\n") + c.lines);
        // Under the British locale the text alone gives 3 April. The damaged form has month 13, so
        // it is passed over and 03/04/2025 is read as that day.
        const QList<StoredNote> back = load(British());
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0].Alarm.AlarmTime, c.expected);
    }
}

TEST_F(NoteStoreFile, NoteCountIsBoundedAndMissingGroupsComeBackEmpty)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        int notes;
        std::function<void(const QList<StoredNote> &)> check;
    };
    // The loop below calls check for every case, and calling an empty std::function throws, so
    // cases with nothing more to check pass this one.
    const auto noCheck = [](const QList<StoredNote> &) {};
    // A count that is missing, unreadable, zero or negative gives no notes. Otherwise groups with
    // keys are read and missing ones come back as default notes, but only up to
    // MaxEmptyStoredNotes of them, so a count of 2147483647 cannot make a list of that length.
    // Past that number missing groups are skipped and later real ones still follow, so a place in
    // the list need not equal the group number: note150 comes last in a list of 2 +
    // MaxEmptyStoredNotes. Group numbers stop at 9999, whatever the count says.
    const Case cases[] = {
        {"no count", "[Winlist]\nNote0=a\n", 0, noCheck},
        {"no file content", "", 0, noCheck},
        {"zero", "[Configuration]\nwincount=0\n[Winlist]\nNote0=a\n", 0, noCheck},
        {"negative", "[Configuration]\nwincount=-3\n[Winlist]\nNote0=a\n", 0, noCheck},
        {"not a number", "[Configuration]\nwincount=many\n[Winlist]\nNote0=a\n", 0, noCheck},
        {"three promised, one written", "[Configuration]\nwincount=3\n[Winlist]\nNote0=first\n", 3,
         [](const QList<StoredNote> &n) {
             EXPECT_EQ(n[0].Note, "first");
             EXPECT_EQ(n[1], StoredNote{});
             EXPECT_EQ(n[2], StoredNote{});
         }},
        {"groups beyond the count are not read", "[Configuration]\nwincount=2\n[Winlist]\nNote0=a\nNote1=b\nNote2=c\n", 2,
         [](const QList<StoredNote> &n) { EXPECT_EQ(n[1].Note, "b"); }},
        {"a gap keeps the order", "[Configuration]\nwincount=5\n[Winlist]\nNote0=a\nTop4=7\nNote4=e\n", 5,
         [](const QList<StoredNote> &n) {
             EXPECT_EQ(n[3], StoredNote{});
             EXPECT_EQ(n[4].Note, "e");
             EXPECT_EQ(n[4].Top, 7);
         }},
        {"huge count over two groups", "[Configuration]\nwincount=2147483647\n[Winlist]\nNote0=a\nID1=b\n",
         2 + pv::MaxEmptyStoredNotes,
         [](const QList<StoredNote> &n) {
             EXPECT_EQ(n[1].ID, "b");
             EXPECT_EQ(n.last(), StoredNote{});
         }},
        {"huge count, no groups", "[Configuration]\nwincount=0x7fffffff\n", pv::MaxEmptyStoredNotes, noCheck},
        {"a group found after many missing ones is still read",
         "[Configuration]\nwincount=1000000\n[Winlist]\nNote0=a\nnote150=far\n", 2 + pv::MaxEmptyStoredNotes,
         [](const QList<StoredNote> &n) { EXPECT_EQ(n.last().Note, "far"); }},
        {"a number with a leading zero names no group",
         "[Configuration]\nwincount=1000000\n[Winlist]\nNote0=a\nNote0150=far\n", 1 + pv::MaxEmptyStoredNotes,
         [](const QList<StoredNote> &n) { EXPECT_EQ(n.last(), StoredNote{}); }},
        {"groups past the limit are not read",
         "[Configuration]\nwincount=1000000\n[Winlist]\nNote0=a\nNote10000=past\nNote9999=last\n",
         2 + pv::MaxEmptyStoredNotes, [](const QList<StoredNote> &n) { EXPECT_EQ(n.last().Note, "last"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file);
        const QList<StoredNote> back = load();
        // The size must be a fatal check, because the functions called next index into the list,
        // as far as n[4].
        ASSERT_EQ(back.size(), c.notes);
        c.check(back);
    }
}

TEST_F(NoteStoreFile, FailedSaveReportsTheFileAndLeavesNoTrace)
{
    // A regular file where the folder should be: no user, root included, can write there.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString target = blocker + QStringLiteral("/sticker.ini");
    QString error;
    EXPECT_FALSE(pv::SaveNoteStore(target, pv::test::SampleNotes(2, "A"), true, &error, German));
    // The message must name the path exactly as the caller passed it, not that of a helper file
    // used on the way.
    EXPECT_EQ(error, QStringLiteral("Unable to write to %1").arg(target));

    // A folder in place of the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sticker.ini")));
    error.clear();
    EXPECT_FALSE(pv::SaveNoteStore(path, pv::test::SampleNotes(2, "A"), true, &error, German));
    EXPECT_EQ(error, QStringLiteral("Unable to write to %1").arg(path));
    // A save that cannot replace what stands at the path must leave it there, so the folder has to
    // survive.
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(NoteStoreFile, WriteThatRunsOutOfSpaceLeavesThePreviousStoreComplete)
{
    ASSERT_TRUE(pv::SaveNoteStore(path, pv::test::SampleNotes(3, "old"), true, nullptr, German));
    const QByteArray before = readFile();

    // A file size limit fails the write part-way, like a full disk; it binds root too.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write goes past the limit. Ignored, it lets the
    // write fail with an error that the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The limit leaves room for the old store plus 1,024 bytes, which the 500 new notes exceed
    // many times over. Only the soft limit is lowered, so the process may raise it again without
    // special rights.
    small.rlim_cur = rlim_t(before.size()) + 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved500 = pv::SaveNoteStore(path, pv::test::SampleNotes(500, "new"), true, &error, German);
    // The limit and the handler apply to the whole test process, so both are put back before
    // anything is checked. That is why the result of the save is kept in a variable: a check in
    // between could write output under the limit or return early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved500);
    EXPECT_EQ(error, QStringLiteral("Unable to write to %1").arg(path));
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(load().size(), 3);
    // Hidden files are listed too, so that a temporary file left behind by the failed save would
    // be found, whatever its name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sticker.ini"});
}

#ifdef PV_NOTE_STORE_SAVER
// Built only when PV_NOTE_STORE_SAVER is defined, as a string literal naming the helper program to
// start. Helper and test must agree on the tags A and B, the count and the C locale, since the
// file is compared byte by byte.
TEST_F(NoteStoreFile, KilledWhileSavingLeavesTheOldOrTheNewStore)
{
    const QByteArray initial = "[Configuration]\nHotKey=Ctrl+Alt+N\n";
    constexpr int Notes = 500;

    // Every complete state the file can be in: the start, then A and B by turns.
    QSet<QByteArray> complete{initial};
    {
        QTemporaryDir scratch;
        const QString copy = scratch.filePath(QStringLiteral("sticker.ini"));
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(initial);
        f.close();
        // Saves A, B, A, B over the same file. The repeated saves must give the same bytes as the
        // first ones, so only three states remain in the set: the initial text, A and B.
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(pv::SaveNoteStore(copy, pv::test::SampleNotes(Notes, i % 2 ? "B" : "A"), true, nullptr,
                                          QLocale::c()));
            QFile r(copy);
            ASSERT_TRUE(r.open(QIODevice::ReadOnly));
            complete.insert(r.readAll());
        }
    }
    ASSERT_EQ(complete.size(), 3); // the layout is stable from one save to the next

    writeFile(initial);
    // The fixed seed gives the same delays on each run, though where a kill lands still depends on
    // the speed of the machine.
    std::mt19937 random(20240521);
    int killedInSave = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        QProcess saver;
        saver.start(QStringLiteral(PV_NOTE_STORE_SAVER), {path, QString::number(Notes)});
        ASSERT_TRUE(saver.waitForStarted(30000));
        // The helper flushes after each line, so "ready" arrives as soon as its first save is
        // done. Waiting for it ensures that the file holds 500 notes before the kill. If the
        // helper ends early or stays silent for a minute, its error output is shown.
        while (!saver.canReadLine())
            ASSERT_TRUE(saver.waitForReadyRead(60000)) << saver.readAllStandardError().toStdString();
        EXPECT_EQ(saver.readLine(), "ready\n");
        QThread::msleep(std::uniform_int_distribution<int>(5, 60)(random));
        // On Unix this sends SIGKILL, which cannot be caught, so the helper gets no chance to
        // finish or tidy up.
        saver.kill();
        ASSERT_TRUE(saver.waitForFinished(30000));
        // The helper loops until it is killed and returns 1 by itself only when a save fails. A
        // normal exit here therefore means a failed save, and its message is printed.
        ASSERT_EQ(saver.exitStatus(), QProcess::CrashExit) << saver.readAllStandardError().toStdString();
        // The output ends with a line feed, so split leaves an empty last element and the last
        // full line is the one before it. "saving\nsaved\nsaving\n" gives four elements, and index
        // 2 is "saving": a save had begun and its end was not reported. Without any output after
        // "ready" there is one element, hence the size check.
        const QList<QByteArray> said = saver.readAllStandardOutput().split('\n');
        if (said.size() >= 2 && said[said.size() - 2] == "saving")
            ++killedInSave;

        const QByteArray now = readFile();
        EXPECT_TRUE(complete.contains(now)) << "broken store of " << now.size() << " bytes";
        // The initial text is in the set of complete states but holds no notes. The helper had
        // already reported its first store, so falling back that far must fail here.
        EXPECT_EQ(load(QLocale::c()).size(), Notes);
    }
    // Most kills land inside a save, which takes far longer than the rest of the loop.
    EXPECT_GT(killedInSave, 0);
}
#endif

} // namespace
