// Start-up of the main form: data folders, the configuration, welcome notes
// of the first run, the start-up hint, new notes from the hot key and the
// tray, and the settings passed on to the open stickers.
#include "app/MainForm.h"

#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/StickerLayout.h"
#include "platform/Autostart.h"
#include "platform/DataFolders.h"
#include "sticker/StickForm.h"
#include "sticker/WindowEffects.h"
#include "support/ProgramStateGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test builds its own TfrmStickerMain after SetUp, so whatever lies at IniPath at that moment
// decides what kind of start it sees: nothing there gives a first run with three welcome notes, an
// ini gives a later start with an empty board.
class StartUp : public ::testing::Test
{
protected:
    // Every program-wide value the test changes comes back when it ends.
    pv::test::ProgramStateGuard m_state;

    void SetUp() override
    {
        pv::SetAnimationsEnabled(false);
        // Comes before the removals below, which need IniPath to be settled.
        ChooseDataFolders();
        // A leftover ini would turn the next first-run test into a later start, without the
        // welcome notes it counts.
        QFile::remove(IniPath);
        QFile::remove(pv::AutostartFilePath());
    }

    void TearDown() override
    {
        // No event loop runs between tests, so deletions still queued by closed stickers are
        // delivered here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(IniPath);
        QFile::remove(pv::AutostartFilePath());
        // The failed-save test leaves a folder at IniPath, which QFile::remove cannot delete.
        // After an ordinary test nothing is left here and the call does nothing.
        QDir(IniPath).removeRecursively();
    }

    // Call it before the form is made, since the constructor reads the ini. The file is flushed
    // and closed when the helper returns. A failed ASSERT_TRUE leaves only this helper: the test
    // is marked as failed but carries on with its next line.
    static void WriteIni(const QByteArray &text)
    {
        QFile file(IniPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(StartUp, DataFoldersAreChosenAndTheIniLivesInTheUserFolder)
{
    TfrmStickerMain form;
    EXPECT_FALSE(UserDataFolder.isEmpty());
    EXPECT_TRUE(QFileInfo(UserDataFolder).isDir());
    EXPECT_TRUE(QFileInfo(DocumentsDataFolder).isDir());
    // The file name is joined without a separator, so UserDataFolder has to end in a slash.
    EXPECT_EQ(IniPath, UserDataFolder + QStringLiteral("sticker.ini"));
    EXPECT_TRUE(UserDataFolder.endsWith(QStringLiteral("/Pinvale Files/")));
}

TEST_F(StartUp, FirstRunMakesTheThreeWelcomeNotes)
{
    TfrmStickerMain form;
    EXPECT_TRUE(form.FirstRun);
    ASSERT_EQ(form.Board().StickerList().size(), 3);

    // One entry for each note in board order. The same index, written in decimal, must also begin
    // the note's ID, for example "180" for the first.
    const int colours[] = {180, 85, 5};
    const bool translucent[] = {true, true, false};
    const QSize screen = pv::ScreenSize();
    for (int i = 0; i < 3; ++i) {
        TfrmStick *s = form.Board().StickerList()[i];
        EXPECT_EQ(s->ColorIndex, colours[i]);
        EXPECT_EQ(s->AlphaBlend(), translucent[i]);
        EXPECT_TRUE(s->ID.startsWith(QString::number(colours[i])));
        EXPECT_EQ(s->FormStatus, 1);
        EXPECT_EQ(s->PosStatus, 1);
        // 0 means shown; the hot key test below sets 1 to hide a note.
        EXPECT_EQ(s->VisibleStatus, 0);
        EXPECT_EQ(s->ExpIndex, 0);
        EXPECT_FALSE(s->AlarmEnabled);
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(s->size(), QSize(225, 160));
        EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(s->geometry())) << i;
        // Created is the date and long time of now.
        EXPECT_NEAR(StrToDateTimeDef(s->Created(), 0), Now(), 2.0 / 86400) << s->Created().toStdString();
        EXPECT_EQ(s->windowTitle(), s->Created());
    }
    // WelcomeNotes marks the line breaks of this text with "^^"; by the time it is a sticker's
    // note each pair has become one newline.
    EXPECT_EQ(form.Board().StickerList()[0]->Note(), "Pinvale Hot Keys:\nCtrl+Alt+N - Create new note\nCtrl+Alt+M - Open Manager window");
    EXPECT_EQ(form.Board().StickerList()[1]->Note(),
              "Ostrega thanks you for choosing this product and hopes that Pinvale will become your effective assistant!");
    EXPECT_EQ(form.Board().StickerList()[2]->Note(), "Pinvale Manager will help you work with your notes more effectively...");
    // The tooltip leaves out a count of zero: there is no line for hidden notes here, and no
    // counts at all when the board is empty.
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 3");
}

TEST_F(StartUp, LaterStartReadsTheConfigurationAndMakesNoWelcomeNotes)
{
    WriteIni("[Configuration]\nHotKey=Ctrl+Alt+K\nManagerHotKey=Shift+F9\nFontName=DejaVu Serif\nFontSize=14\n"
             "FontStyle=1\nMultiColor=0\nTransparentValue=150\nDefaultPort=70000\n");
    TfrmStickerMain form;
    EXPECT_FALSE(form.FirstRun);
    EXPECT_TRUE(form.Board().StickerList().isEmpty());
    EXPECT_EQ(form.Settings.HotKey, Qt::ControlModifier | Qt::AltModifier | Qt::Key_K);
    EXPECT_EQ(form.Settings.ManagerHotKey, Qt::ShiftModifier | Qt::Key_F9);
    EXPECT_EQ(form.Settings.Font.family(), "DejaVu Serif");
    EXPECT_EQ(form.Settings.Font.pointSize(), 14);
    EXPECT_TRUE(form.Settings.Font.italic());
    EXPECT_FALSE(form.Settings.MultiColor);
    EXPECT_EQ(form.Settings.TransparentValue, 150);
    // 70000 does not fit a 16-bit port, and the setting holds what remains after the wrap: 70000 -
    // 65536 = 4464.
    EXPECT_EQ(form.Settings.DefaultPort, 4464);
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale");

    // New notes take the configuration.
    form.WMHotKey(HotKeyNewNote);
    ASSERT_EQ(form.Board().StickerList().size(), 1);
    // MultiColor=0 gives a new note colour 0 in place of a drawn one.
    EXPECT_EQ(form.Board().StickerList()[0]->ColorIndex, 0);
    EXPECT_EQ(form.Board().StickerList()[0]->Label1->font().family(), "DejaVu Serif");
}

TEST_F(StartUp, StartUpHintFiresOnceAfterHalfASecondQuotingTheShortcut)
{
    WriteIni("[Configuration]\nHotKey=Ctrl+Alt+K\n");
    TfrmStickerMain form;
    ASSERT_NE(form.Timer2, nullptr);
    EXPECT_TRUE(form.Timer2->isActive());
    EXPECT_EQ(form.Timer2->interval(), 500);
    // The handler is called directly rather than after waiting 500 ms. It stops the timer itself,
    // and that is what keeps the hint from coming again.
    form.Timer2Timer();
    EXPECT_FALSE(form.Timer2->isActive());
    EXPECT_EQ(pv::StartupHintText(form.Settings.HotKey),
              "Double-click on the icon or press \n'Ctrl+Alt+K' to create new note...");
}

TEST_F(StartUp, NewNoteHotKeyAndTrayDoubleClickMakeStickersNearTheTopRight)
{
    // An empty section is enough to count as a later start, so the board holds just the notes made
    // below.
    WriteIni("[Configuration]\n");
    TfrmStickerMain form;
    // Every draw is 40, so both notes want the same place near the top right
    // and the second steps down and to the left of the first.
    pv::SetRandomSource([](int) { return 40; });
    form.WMHotKey(HotKeyNewNote);
    emit form.Tray().Icon()->activated(QSystemTrayIcon::DoubleClick);
    emit form.Tray().Icon()->activated(QSystemTrayIcon::Trigger); // a single click makes nothing
    ASSERT_EQ(form.Board().StickerList().size(), 2);
    const QSize screen = pv::ScreenSize();
    // On a screen 1920 wide, a note 225 wide would land at x = 1920 - 225 - 40 - 5 = 1650 and y =
    // 40 + 1 = 41.
    const QPoint wanted(screen.width() - form.Board().StickerList()[0]->width() - 40 - 5, 40 + 1);
    EXPECT_EQ(form.Board().StickerList()[0]->pos(), wanted);
    EXPECT_EQ(form.Board().StickerList()[1]->pos(), wanted + QPoint(-pv::NewNoteStep, pv::NewNoteStep));
    for (TfrmStick *s : form.Board().StickerList()) {
        EXPECT_EQ(s->FormStatus, 0);
        // A note the user asks for opens ready for typing.
        EXPECT_EQ(s->EditState, 1);
        EXPECT_EQ(s->ColorIndex % 5, 0);
    }
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 2");
    // Hiding one counts it as hidden.
    form.Board().StickerList()[0]->SetVisibleStatus(1);
    // The hidden note stays on the board and moves from one count to the other. The tooltip
    // follows without a call from the test.
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 1\nhidden notes: 1");
}

TEST_F(StartUp, ApplySettingsReblendsOnlyWhenTranslucencyChanged)
{
    TfrmStickerMain form;
    ASSERT_EQ(form.Board().StickerList().size(), 3);
    TfrmStick *opaque = form.Board().StickerList()[2];
    EXPECT_FALSE(opaque->AlphaBlend());

    // Shadow and AutoSave alone leave the stickers as they are.
    TSettingsRec changed = form.Settings;
    // The same record is carried through the whole test, so each ApplySettings call differs from
    // form.Settings only in the fields set just before it.
    changed.Shadow = true;
    changed.AutoSave = false;
    form.ApplySettings(changed);
    EXPECT_TRUE(form.Settings.Shadow);
    EXPECT_FALSE(form.Settings.AutoSave);
    EXPECT_FALSE(opaque->AlphaBlend());
    // The alpha value is kept even while blending is off.
    EXPECT_EQ(opaque->AlphaBlendValue(), 220);

    // A new alpha re-blends every sticker, the opaque one included.
    changed.TransparentValue = 180;
    form.ApplySettings(changed);
    for (TfrmStick *s : form.Board().StickerList()) {
        EXPECT_TRUE(s->AlphaBlend());
        EXPECT_EQ(s->AlphaBlendValue(), 180);
    }
    changed.Transparent = false;
    form.ApplySettings(changed);
    for (TfrmStick *s : form.Board().StickerList())
        EXPECT_FALSE(s->AlphaBlend());

    // The font goes to every sticker; the hot keys to the settings.
    changed.Font = pv::NoteFont(QStringLiteral("DejaVu Serif"), 2, 12);
    changed.FontColor = Qt::darkGreen;
    changed.HotKey = Qt::ControlModifier | Qt::AltModifier | Qt::Key_K;
    changed.DefaultPort = 7001;
    form.ApplySettings(changed);
    EXPECT_EQ(form.Settings.HotKey, changed.HotKey);
    EXPECT_EQ(form.Settings.DefaultPort, 7001);
    for (TfrmStick *s : form.Board().StickerList()) {
        EXPECT_EQ(s->Label1->font().family(), "DejaVu Serif");
        // The 2 given to NoteFont is what makes the font bold.
        EXPECT_TRUE(s->Label1->font().bold());
        EXPECT_EQ(s->Label1->palette().color(QPalette::WindowText), QColor(Qt::darkGreen));
    }
}

TEST_F(StartUp, ApplySettingsWithLayeringByHandLeavesBlendingAlone)
{
    TfrmStickerMain form;
    // Set only after the form exists, so the welcome notes are built with normal blending and
    // start from 220.
    OsLayerByHand = true;
    TSettingsRec changed = form.Settings;
    changed.TransparentValue = 120;
    form.ApplySettings(changed);
    OsLayerByHand = false;
    // Without the flag the new alpha would show here as 120, and the opaque third note would have
    // started to blend, as in the test before.
    EXPECT_EQ(form.Board().StickerList()[0]->AlphaBlendValue(), 220);
    EXPECT_FALSE(form.Board().StickerList()[2]->AlphaBlend());
}

TEST_F(StartUp, SaveConfigurationWritesTheKeysAndTheAutostartEntry)
{
    TfrmStickerMain form;
    form.Settings.HotKey = Qt::ControlModifier | Qt::AltModifier | Qt::Key_J;
    form.Settings.RunAtStartup = true;
    ASSERT_TRUE(form.SaveConfiguration());
    {
        const IniFile ini(IniPath);
        EXPECT_EQ(ini.ReadString("Configuration", "HotKey", ""), "Ctrl+Alt+J");
        // The test never sets a port, so this shows that untouched settings are written with their
        // defaults too.
        EXPECT_EQ(ini.ReadString("Configuration", "DefaultPort", ""), "6090");
        // Autostart has no key in the ini: the entry file alone records it, so the two cannot
        // disagree.
        EXPECT_FALSE(ini.ValueExists("Configuration", "RunAtStartup"));
    }
    EXPECT_TRUE(QFileInfo::exists(pv::AutostartFilePath()));
    EXPECT_TRUE(IsRunAtStartup());

    form.Settings.RunAtStartup = false;
    ASSERT_TRUE(form.SaveConfiguration());
    EXPECT_FALSE(QFileInfo::exists(pv::AutostartFilePath()));
    // Switching it off again with no entry is nothing to do.
    EXPECT_TRUE(form.SaveConfiguration());
}

TEST_F(StartUp, SaveConfigurationFailureShowsTheErrorAndStops)
{
    TfrmStickerMain form;
    // mkpath cannot make a folder where a file already stands.
    QFile::remove(IniPath);
    ASSERT_TRUE(QDir().mkpath(IniPath)); // a folder where the file should be
    QStringList errors;
    // Collects the message in place of the form's own error display.
    form.ErrorBox = [&](const QString &message) { errors << message; };
    form.Settings.RunAtStartup = true;
    EXPECT_FALSE(form.SaveConfiguration());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Unable to write to"))) << errors[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(pv::AutostartFilePath())) << "the autostart entry comes after the file";
}

TEST_F(StartUp, DontAskAgainAnswersAreWrittenAtOnce)
{
    TfrmStickerMain form;
    form.Board().WriteConfigurationBool(QStringLiteral("CloseNoteWithAlarm"), false);
    // Opened after the call, so it reads what is on disk. SaveConfiguration is not called in
    // between.
    const IniFile ini(IniPath);
    EXPECT_EQ(ini.ReadString("Configuration", "CloseNoteWithAlarm", ""), "0");
}

TEST_F(StartUp, StickersStillOpenGoWithTheMainForm)
{
    // Declared outside the block to outlive the form; a QPointer turns null when its object is
    // destroyed.
    QList<QPointer<TfrmStick>> stickers;
    {
        TfrmStickerMain form;
        for (TfrmStick *s : form.Board().StickerList())
            stickers << s;
        // Without this an empty board would let the loop below pass with nothing checked.
        ASSERT_EQ(stickers.size(), 3);
    }
    for (const QPointer<TfrmStick> &s : stickers)
        EXPECT_TRUE(s.isNull());
}

TEST_F(StartUp, ClosedStickerLeavesTheListAndTheHint)
{
    TfrmStickerMain form;
    QPointer<TfrmStick> first = form.Board().StickerList()[0];
    first->close();
    // Closing only queues the deletion, so the pointer turns null once the deferred deletes are
    // delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(form.Board().StickerList().size(), 2);
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 2");
}

// Needs no fixture: the texts come from a plain function, and the short title "T" shows where the
// title is put in.
TEST(WelcomeNotes, TextsColoursAndTranslucency)
{
    const QList<pv::WelcomeNote> notes = pv::WelcomeNotes(QStringLiteral("T"));
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0].text, "T Hot Keys:^^Ctrl+Alt+N - Create new note^^Ctrl+Alt+M - Open Manager window");
    EXPECT_EQ(notes[1].text, "Ostrega thanks you for choosing this product and hopes that T will become your effective assistant!");
    EXPECT_EQ(notes[2].text, "T Manager will help you work with your notes more effectively...");
    // The first-run test expects these indexes and the translucency below in the same order, so a
    // change here has to be made there too.
    EXPECT_EQ(notes[0].colorIndex, 180);
    EXPECT_EQ(notes[1].colorIndex, 85);
    EXPECT_EQ(notes[2].colorIndex, 5);
    EXPECT_TRUE(notes[0].alphaBlend);
    EXPECT_TRUE(notes[1].alphaBlend);
    EXPECT_FALSE(notes[2].alphaBlend);
}

} // namespace
