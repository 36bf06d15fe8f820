// The settings dialog over a real main form: opening from the tray, loading
// the settings, the enabling rules, the example sticker, "Defaults...", "OK"
// (applied to every sticker and written as the Configuration keys), "Cancel"
// and Esc (nothing changes), the shadow restart, and the hot-key field.
#include "support/AccessibleWalk.h"
#include "app/ShellTestSupport.h"

#include "common/Help.h"
#include "core/Colour.h"
#include "platform/Autostart.h"
#include "platform/SingleInstance.h"
#include "settings/SettingsDialog.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace pv::test;

namespace {

// Every key SaveConfiguration writes, in its order.
const QStringList kConfigurationKeys = {
    QStringLiteral("HotKey"),           QStringLiteral("ManagerHotKey"),       QStringLiteral("FontName"),
    QStringLiteral("FontStyle"),        QStringLiteral("FontSize"),            QStringLiteral("FontColor"),
    QStringLiteral("AutoSave"),         QStringLiteral("Transparent"),         QStringLiteral("TransparentValue"),
    QStringLiteral("MultiColor"),       QStringLiteral("Shadow"),              QStringLiteral("DefaultWAV"),
    QStringLiteral("ExitProc"),         QStringLiteral("CloseAllNotesConfirm"), QStringLiteral("CloseNoteWithAlarm"),
    QStringLiteral("CloseNoteWithAttach"), QStringLiteral("NetworkEnabled"),   QStringLiteral("IncomingConnections"),
    QStringLiteral("AllowAttachments"), QStringLiteral("MaxFileSize"),         QStringLiteral("FilesCount"),
    QStringLiteral("DefaultPort"),
};

// Runs the dialog against a real main form, with the hooks that would block or end a test replaced
// by recorders. The usual order is to build the form, change form.Settings and then call Open,
// because the dialog fills its controls from the settings as it opens.
class SettingsDialog : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The autostart entry outlives the form and the dialog, so it is cleared both before and
        // after a test. One left behind would tick CheckBox1 in the next test.
        SetRunAtStartup(false);
        // Set anew for each test, so one that turns them round, for a system without shadows or
        // with layering by hand, does not affect the next.
        OsShadowCapable = true;
        OsLayerByHand = false;
    }
    void TearDown() override
    {
        // The dialog must go first: its hooks point at this fixture and its form.
        CloseSettings();
        SetRunAtStartup(false);
        ShellTest::TearDown();
    }

    // The main form's context with the questions, refusals, zooms and restarts
    // answered and counted here.
    pv::SettingsContext Context(TfrmStickerMain &form)
    {
        // Starts from the form's own context, so hooks not replaced below keep the form's
        // behaviour. The lambdas capture this fixture and must not be called after it is gone.
        pv::SettingsContext c = form.SettingsDialogContext();
        // The reply is read when the question comes, so a test can change answer while the dialog
        // is already open.
        c.Ask = [this](QWidget *, const QString &question) {
            questions.append(question);
            return answer;
        };
        c.ShowProblem = [this](QWidget *, const QString &message) { problems.append(message); };
        // Keeps the starting corner alone; the tests ask whether a zoom ran and from where, not
        // where it went.
        c.Zoom = [this](const QRect &from, const QRect &) { zooms.append(from.topLeft()); };
        c.Restart = [this] { ++restarts; };
        // Records each call in order, so a needless extra suspend or resume shows up in the list.
        c.SuspendHotKeys = [this](bool suspend) { suspends.append(suspend); };
        return c;
    }

    // The settings dialog's example sticker on screen, or null.
    static TfrmStick *OpenPreview()
    {
        // Looks through the application's windows instead of asking the dialog, so an example left
        // behind is found even when the dialog has gone.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *sticker = qobject_cast<TfrmStick *>(window);
            if (sticker && sticker->IsPreview())
                return sticker;
        }
        return nullptr;
    }

    // ShowSettings returns the dialog that is already open, if there is one, so a second call
    // within a test does not build another.
    TfrmSettings *Open(TfrmStickerMain &form, QPoint origin = QPoint(924, 768), bool animate = true)
    {
        return ShowSettings(origin, animate, Context(form));
    }

    // Clicks near the left edge, where a check box has its mark. The middle of a box much wider
    // than its label may lie outside the part that reacts.
    static void Click(QWidget *widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(6, widget->height() / 2));
    }

    // Sends key presses over the selected text, so the field's own filtering takes part as it does
    // for a user. If the first key is refused, the old text stays.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    QStringList questions;
    bool answer = true;
    QStringList problems;
    int restarts = 0;
    QList<QPoint> zooms;
    QList<bool> suspends;
};

} // namespace

TEST_F(SettingsDialog, TrayItemOpensOneDialogZoomingFromTheTrayOnlyTheFirstTime)
{
    TfrmStickerMain form;
    ASSERT_TRUE(form.Tray().Menu()->Settings1->isEnabled());
    // The tray item does not go through Context, so no recorder catches the zoom on this opening.
    pv::SetAnimationsEnabled(false);
    form.Tray().Menu()->Settings1->trigger();
    TfrmSettings *opened = OpenSettingsWindow();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("Pinvale Settings"));
    // The design's 345 x 294, 52 pixels taller for the Network page's key and setting.
    EXPECT_EQ(opened->size(), QSize(345, 346));
    EXPECT_TRUE(opened->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "above the notes";
    EXPECT_EQ(opened->PageControl1->currentIndex(), 0);
    QStringList pages;
    for (int i = 0; i < opened->PageControl1->count(); ++i)
        pages << opened->PageControl1->tabText(i);
    EXPECT_EQ(pages, QStringList({QStringLiteral("General"), QStringLiteral(" Font"), QStringLiteral("Screen"),
                                  QStringLiteral("Confirmations"), QStringLiteral("Network")}));
    CloseSettings();
    EXPECT_EQ(OpenSettingsWindow(), nullptr);

    // Zoom from the given point once; a second opening brings the same one forward.
    TfrmSettings *dialog = Open(form, QPoint(924, 768));
    // The opening from the tray is not in this list, because it ran without the recorders. The
    // entry is the point given to Open.
    EXPECT_EQ(zooms, QList<QPoint>{QPoint(924, 768)});
    EXPECT_EQ(Open(form), dialog);
    EXPECT_EQ(zooms.size(), 1);
    // The manager opens it without the zoom.
    CloseSettings();
    Open(form, QPoint(0, 0), false);
    // An unwanted zoom would have added a second entry, (0, 0).
    EXPECT_EQ(zooms.size(), 1);
}

TEST_F(SettingsDialog, ControlsShowTheSettingsInForce)
{
    TfrmStickerMain form;
    // A reference to the form's live settings, so what is set here is what the dialog reads when
    // it opens below.
    TSettingsRec &s = form.Settings;
    s.HotKey = Qt::ControlModifier | Qt::AltModifier | Qt::Key_K;
    s.ManagerHotKey = Qt::ShiftModifier | Qt::ControlModifier | Qt::Key_F7;
    s.Font = pv::NoteFont(QStringLiteral("DejaVu Sans"), 2, 21); // a size the list does not have
    s.FontColor = QColor(0, 128, 0);
    s.Transparent = false;
    s.TransparentValue = 150;
    s.MultiColor = false;
    s.Shadow = true;
    s.AutoSave = false;
    s.DefaultWAV = QStringLiteral("/tmp/x.wav");
    s.CloseAllNotesConfirm = false;
    s.NetworkEnabled = true;
    s.IncomingConnections = false;
    s.DefaultPort = 7000;
    s.MaxFileSize = 64;
    s.FilesCount = 3;
    // CheckBox1 is filled from the autostart entry and not from the settings record, so the entry
    // has to exist before the dialog opens.
    ASSERT_TRUE(SetRunAtStartup(true));

    TfrmSettings *d = Open(form);
    EXPECT_EQ(d->RzHotKeyEdit1->text(), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(d->RzHotKeyEdit2->text(), QStringLiteral("Shift+Ctrl+F7"));
    EXPECT_TRUE(d->CheckBox1->isChecked()) << "the autostart entry exists";
    EXPECT_FALSE(d->CheckBox2->isChecked());
    EXPECT_EQ(d->edWAVFile->text(), QStringLiteral("/tmp/x.wav"));
    EXPECT_TRUE(d->btnPlay->isEnabled());
    EXPECT_EQ(d->edFontName->text(), QStringLiteral("DejaVu Sans"));
    // Style number 2 is also the row number of Bold. Size 21 has no row, so the size list marks
    // nothing and reports -1, while the field still shows 21.
    EXPECT_EQ(d->ListBox1->currentRow(), 2);
    EXPECT_EQ(d->edFontStyle->text(), QStringLiteral("Bold"));
    EXPECT_EQ(d->edFontSize->text(), QStringLiteral("21"));
    EXPECT_EQ(d->ListBox2->currentRow(), -1);
    EXPECT_EQ(d->RzColorEdit1->Color(), QColor(0, 128, 0));
    EXPECT_FALSE(d->cbTransparency->isChecked());
    // The slider shows the stored 150 even while it is disabled, so the value is not lost when
    // transparency is off.
    EXPECT_EQ(d->RzTrackBar1->value(), 150);
    EXPECT_FALSE(d->RzTrackBar1->isEnabled()) << "transparency is off";
    EXPECT_FALSE(d->cbColored->isChecked());
    // Asks whether the picture would show if its parent did. isVisible would be false for both
    // pictures while another page is in front.
    EXPECT_FALSE(d->Image1->isVisibleTo(d->Image1->parentWidget()));
    EXPECT_TRUE(d->Image2->isVisibleTo(d->Image2->parentWidget()));
    EXPECT_TRUE(d->cbShadow->isChecked());
    EXPECT_TRUE(d->cbExitProc->isChecked());
    EXPECT_FALSE(d->cbCloseAllNotes->isChecked());
    EXPECT_TRUE(d->chbNetEnabled->isChecked());
    EXPECT_FALSE(d->chbIncoming->isChecked());
    EXPECT_EQ(d->edPort->value(), 7000);
    EXPECT_EQ(d->edFileSize->value(), 64);
    EXPECT_EQ(d->edFilesCount->value(), 3);
    // The spin edits' limits.
    EXPECT_EQ(d->edPort->minimum(), 1);
    EXPECT_EQ(d->edPort->maximum(), 65000);
    EXPECT_EQ(d->edFileSize->maximum(), 99999);
    EXPECT_EQ(d->edFilesCount->maximum(), 100);
    EXPECT_EQ(d->RzTrackBar1->minimum(), 100);
    EXPECT_EQ(d->RzTrackBar1->maximum(), 255);
}

TEST_F(SettingsDialog, RunAtStartupShowsUntickedForAnEntryOfAnotherProgram)
{
    TfrmStickerMain form;
    // The entry exists but starts another path, so its presence alone must not tick the box.
    ASSERT_TRUE(SetRunAtStartup(true, nullptr, QStringLiteral("/opt/other/sticker")));
    EXPECT_FALSE(Open(form)->CheckBox1->isChecked());
}

TEST_F(SettingsDialog, NetworkPageFollowsItsThreeBoxes)
{
    TfrmStickerMain form;
    TfrmSettings *d = Open(form);
    d->PageControl1->setCurrentIndex(4);
    // Two helpers, because "not all enabled" is weaker than "none enabled": !limits() would still
    // pass with three of the four controls on. Checks for a grey group therefore use !anyLimit().
    auto limits = [d] {
        return d->edFileSize->isEnabled() && d->edFilesCount->isEnabled() && d->lblSize->isEnabled()
               && d->lblCount->isEnabled();
    };
    auto anyLimit = [d] {
        return d->edFileSize->isEnabled() || d->edFilesCount->isEnabled() || d->lblSize->isEnabled()
               || d->lblCount->isEnabled();
    };
    // Stored: everything off. Only "Enabled" can be used.
    ASSERT_FALSE(d->chbNetEnabled->isChecked());
    EXPECT_TRUE(d->chbNetEnabled->isEnabled());
    EXPECT_FALSE(d->edPort->isEnabled() || d->lblPort->isEnabled() || d->chbIncoming->isEnabled()
                 || d->cbxAttachments->isEnabled() || anyLimit());

    // Each tick opens the next step: the network opens the port and incoming connections, incoming
    // connections open attachments, and attachments open the two limits.
    Click(d->chbNetEnabled);
    EXPECT_TRUE(d->edPort->isEnabled() && d->lblPort->isEnabled() && d->chbIncoming->isEnabled());
    EXPECT_FALSE(d->cbxAttachments->isEnabled() || anyLimit());
    Click(d->chbIncoming);
    EXPECT_TRUE(d->cbxAttachments->isEnabled());
    EXPECT_FALSE(anyLimit()) << "attachments are not ticked yet";
    Click(d->cbxAttachments);
    EXPECT_TRUE(limits());
    // Off again: everything below goes grey, the ticks stay.
    Click(d->chbNetEnabled);
    EXPECT_FALSE(d->chbIncoming->isEnabled() || d->cbxAttachments->isEnabled() || anyLimit());
    EXPECT_TRUE(d->chbIncoming->isChecked());
}

TEST_F(SettingsDialog, ScreenControlsAreOffWhereTheSystemCannotShowThem)
{
    // Set before the form and the dialog are built. Transparency and shadow both hang on this
    // flag; coloured notes do not need it and stay available.
    OsShadowCapable = false;
    TfrmStickerMain form;
    TfrmSettings *d = Open(form);
    EXPECT_FALSE(d->cbTransparency->isEnabled());
    EXPECT_FALSE(d->cbShadow->isEnabled());
    EXPECT_FALSE(d->RzTrackBar1->isEnabled());
    EXPECT_TRUE(d->cbColored->isEnabled());
}

TEST_F(SettingsDialog, ExampleStickerIsARealStickerOutsideTheListThatShowsTheChoicesAtOnce)
{
    TfrmStickerMain form;
    // One real note to compare with: the list must stay at one entry, and the note must keep its
    // look while the example changes.
    Restore(QStringLiteral("a note"));
    ASSERT_EQ(form.Board().StickerList().size(), 1);
    TfrmSettings *d = Open(form);
    TfrmStick *preview = d->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(OpenPreview(), preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Example"));
    EXPECT_TRUE(preview->IsPreview());
    EXPECT_EQ(preview->Label1->text(), QStringLiteral("Pinvale\nexample window"));
    EXPECT_FALSE(preview->btnSys->isEnabled());
    EXPECT_EQ(preview->btnSys->x(), 4);
    EXPECT_FALSE(preview->btnRoll->isVisibleTo(preview) || preview->btnTop->isVisibleTo(preview)
                 || preview->btnSlide->isVisibleTo(preview));
    EXPECT_FALSE(preview->StayOnTop());
    EXPECT_EQ(form.Board().StickerList().size(), 1) << "the example never joins the notes";
    EXPECT_FALSE(form.Board().StickerList().contains(preview));
    // The expected place comes from PreviewPosition and PreviewDrop, so a change to either moves
    // this expectation along with it.
    EXPECT_EQ(preview->pos(), pv::PreviewPosition(d->frameGeometry(), TfrmSettings::PreviewDrop));

    // Font, colour and translucency show at once.
    d->PageControl1->setCurrentIndex(1);
    // FontSizeRow finds the row for a point size, which keeps the test free of the list's actual
    // order.
    d->ListBox2->setCurrentRow(pv::FontSizeRow(16));
    EXPECT_EQ(d->edFontSize->text(), QStringLiteral("16"));
    EXPECT_EQ(preview->Label1->font().pointSize(), 16);
    d->ListBox1->setCurrentRow(3);
    EXPECT_EQ(d->edFontStyle->text(), QStringLiteral("Bold Italic"));
    EXPECT_TRUE(preview->Label1->font().bold() && preview->Label1->font().italic());
    Type(d->edFontSize, QStringLiteral("12"));
    EXPECT_EQ(preview->Label1->font().pointSize(), 12);
    EXPECT_EQ(d->ListBox2->currentRow(), pv::FontSizeRow(12)) << "the list marks a typed size";
    Type(d->edFontSize, QStringLiteral("21"));
    // Size 21 has no row, so the mark must be cleared; otherwise the list would go on pointing at
    // 12 while the field says 21.
    EXPECT_EQ(d->ListBox2->currentRow(), -1);
    EXPECT_EQ(preview->Label1->font().pointSize(), 21);
    // Back to 12, because the last checks compare the real note's size with this one.
    Type(d->edFontSize, QStringLiteral("12"));
    d->RzColorEdit1->SetColor(QColor(200, 0, 0));
    EXPECT_EQ(preview->Label1->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    d->RzTrackBar1->setValue(130);
    EXPECT_EQ(preview->AlphaBlendValue(), 130);
    // The slider counts to 255 and Qt's opacity to 1.0, so 130 becomes 130 / 255, about 0.51. The
    // tolerance leaves room for rounding.
    EXPECT_NEAR(preview->windowOpacity(), 130 / 255.0, 0.01);
    d->PageControl1->setCurrentIndex(2);
    Click(d->cbTransparency);
    EXPECT_FALSE(d->RzTrackBar1->isEnabled());
    EXPECT_FALSE(preview->AlphaBlend());
    // Unticking makes the example fully opaque, whatever the slider says; it still stands at 130.
    EXPECT_DOUBLE_EQ(preview->windowOpacity(), 1.0);

    // Nothing reached the notes.
    TfrmStick *note = form.Board().StickerList().first();
    EXPECT_NE(note->Label1->font().pointSize(), 12);
    // 220 is the value from the stored settings, so moving the slider to 130 has not reached the
    // note.
    EXPECT_EQ(note->AlphaBlendValue(), 220);
}

TEST_F(SettingsDialog, ExampleFollowsTheDialog)
{
    TfrmStickerMain form;
    TfrmSettings *d = Open(form);
    TfrmStick *preview = d->Preview();
    ASSERT_NE(preview, nullptr);
    d->move(d->pos() + QPoint(-60, 35));
    // The move may reach the dialog as an event, so the loop runs once before the positions are
    // read.
    QCoreApplication::processEvents();
    // The example touches the right edge of the dialog's frame, but its top lines up with the area
    // below the title bar. That is why x comes from frameGeometry and y from geometry.
    EXPECT_EQ(preview->x(), d->frameGeometry().x() + d->frameGeometry().width());
    EXPECT_EQ(preview->y(), d->geometry().y());
}

TEST_F(SettingsDialog, ClosingTheExampleSkipsTheStickersOwnCloseLogic)
{
    TfrmStickerMain form;
    form.Settings.CloseNoteWithAlarm = true;
    TfrmSettings *d = Open(form);
    // Turns null when the example is deleted; a plain pointer would dangle in the checks after the
    // close.
    QPointer<TfrmStick> preview = d->Preview();
    ASSERT_TRUE(preview);
    // Its own close logic would ask about this alarm.
    preview->AlarmEnabled = true;
    preview->AlarmTime = Now() + 1;
    QuestionCounter counter;
    QTest::mouseClick(preview->btnClose, Qt::LeftButton);
    // The example is deleted through a deferred event, so pending deletions are carried out before
    // the pointer is tested.
    DeleteLaterNow();
    EXPECT_EQ(counter.count, 0);
    EXPECT_FALSE(preview) << "the example frees itself";
    EXPECT_EQ(d->Preview(), nullptr);
    EXPECT_EQ(OpenPreview(), nullptr);
    EXPECT_TRUE(d->isVisible());

    // Opened again: a new example, its translucency from the stored settings
    // (the track bar goes back too) and the dialog's box.
    d->RzTrackBar1->setValue(120);
    Click(d->cbTransparency);
    // The dialog is still open, so this call gives it a new example. The slider goes from 120 back
    // to the stored 220, while the transparency box keeps its unsaved unticked state, and so the
    // new example is opaque.
    ShowSettings(QPoint(), false, Context(form));
    ASSERT_NE(d->Preview(), nullptr);
    EXPECT_EQ(d->RzTrackBar1->value(), 220);
    EXPECT_EQ(d->Preview()->AlphaBlendValue(), 220);
    EXPECT_FALSE(d->Preview()->AlphaBlend()) << "the box is unticked";
    EXPECT_DOUBLE_EQ(d->Preview()->windowOpacity(), 1.0);
}

TEST_F(SettingsDialog, ExampleIgnoresStickerKeys)
{
    TfrmStickerMain form;
    QPointer<TfrmStick> preview = Open(form)->Preview();
    ASSERT_TRUE(preview);
    QTest::keyClick(preview.data(), Qt::Key_Delete, Qt::ControlModifier); // a sticker's Close
    QTest::keyClick(preview.data(), Qt::Key_R, Qt::ControlModifier);      // its Roll up
    DeleteLaterNow();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    // An unchanged status shows that Ctrl+R did not roll the example up, as it would a note.
    EXPECT_EQ(preview->FormStatus, 1);
}

TEST_F(SettingsDialog, DefaultsAskFirstAndKeepSoundAndNetwork)
{
    TfrmStickerMain form;
    // These values differ from the defaults, so the checks after the reset can tell a field that
    // was reset from one that was kept.
    form.Settings.Font = pv::NoteFont(QStringLiteral("DejaVu Serif"), 1, 16);
    form.Settings.DefaultWAV = QStringLiteral("/tmp/a.wav");
    form.Settings.NetworkEnabled = true;
    form.Settings.DefaultPort = 7777;
    form.Settings.MaxFileSize = 77;
    form.Settings.Shadow = true;
    TfrmSettings *d = Open(form);
    TfrmStick *preview = d->Preview();

    // The first click is answered with No and must leave the fields alone; the second, answered
    // with Yes, does the reset.
    answer = false;
    d->btnReset->click();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Reset to default settings?")});
    EXPECT_EQ(d->edFontName->text(), QStringLiteral("DejaVu Serif")) << "No changes nothing";

    answer = true;
    d->btnReset->click();
    EXPECT_EQ(d->edFontName->text(), QStringLiteral("Comic Sans MS"));
    EXPECT_EQ(d->edFontStyle->text(), QStringLiteral("Regular"));
    EXPECT_EQ(d->edFontSize->text(), QStringLiteral("10"));
    EXPECT_EQ(d->ListBox2->currentRow(), pv::FontSizeRow(10));
    EXPECT_EQ(pv::FromQColor(d->RzColorEdit1->Color()), 8519753u);
    // The reset ticks the box although the fixture removed the autostart entry. The entry itself
    // is written on OK.
    EXPECT_TRUE(d->CheckBox1->isChecked());
    EXPECT_FALSE(d->cbShadow->isChecked());
    // The port goes back to 6090 although the other network values are kept: the network stays on
    // and the file size stays at 77. Take care not to treat the Network page as one block here.
    EXPECT_EQ(d->edPort->value(), 6090);
    EXPECT_EQ(d->edWAVFile->text(), QStringLiteral("/tmp/a.wav"));
    EXPECT_TRUE(d->chbNetEnabled->isChecked());
    EXPECT_EQ(d->edFileSize->value(), 77);
    // The example follows.
    EXPECT_EQ(preview->Label1->font().pointSize(), 10);
    EXPECT_FALSE(preview->Label1->font().italic());
    // Nothing is applied before OK.
    EXPECT_EQ(form.Settings.DefaultPort, 7777);
    EXPECT_TRUE(form.Settings.Shadow);
}

TEST_F(SettingsDialog, OkAppliesToEveryStickerAndWritesExactlyTheConfigurationKeys)
{
    // The wincount key and the [Other] section are there to show that OK writes its own keys and
    // leaves the rest of the file in place.
    WriteFile(IniPath, "[Configuration]\nwincount=0\n[Other]\nkeep=1\n");
    TfrmStickerMain form;
    TfrmStick *a = Restore(QStringLiteral("one"));
    TfrmStick *b = Restore(QStringLiteral("two"), 300, 10);
    // Read once the form and both notes exist, so that a difference at the end comes from the
    // dialog.
    const QByteArray before = ReadFile(IniPath);

    TfrmSettings *d = Open(form);
    Type(d->edFontSize, QStringLiteral("14"));
    d->RzTrackBar1->setValue(150);
    d->ListBox1->setCurrentRow(2);
    d->edPort->setValue(6100);
    Click(d->CheckBox1); // start with the desktop
    d->OKBtn->click();
    DeleteLaterNow();
    EXPECT_EQ(OpenSettingsWindow(), nullptr);
    EXPECT_EQ(OpenPreview(), nullptr);
    EXPECT_TRUE(questions.isEmpty());

    // Both notes were open before the change, so OK has to go through the existing stickers and
    // not just set values for new ones.
    for (TfrmStick *s : {a, b}) {
        EXPECT_EQ(s->Label1->font().pointSize(), 14);
        EXPECT_TRUE(s->Label1->font().bold());
        EXPECT_EQ(s->AlphaBlendValue(), 150);
        EXPECT_NEAR(s->windowOpacity(), 150 / 255.0, 0.01);
    }
    EXPECT_EQ(form.Settings.Font.pointSize(), 14);
    EXPECT_EQ(form.Settings.DefaultPort, 6100);

    const IniFile ini = Store();
    QStringList written = ini.ReadSection(QStringLiteral("Configuration"));
    // wincount shares the section but is no settings key, so it is taken out first. The list
    // comparison then checks the order of the keys as well as their names, and a key added to the
    // settings must be added to kConfigurationKeys at the same place.
    written.removeAll(QStringLiteral("wincount"));
    EXPECT_EQ(written, kConfigurationKeys);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Configuration"), QStringLiteral("FontSize"), {}), QStringLiteral("14"));
    // The style is stored as its number, 2, and not as the word Bold that the field shows.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Configuration"), QStringLiteral("FontStyle"), {}), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Configuration"), QStringLiteral("TransparentValue"), {}),
              QStringLiteral("150"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Configuration"), QStringLiteral("DefaultPort"), {}),
              QStringLiteral("6100"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("keep"), {}), QStringLiteral("1"));
    EXPECT_TRUE(IsRunAtStartup()) << "the autostart entry is written";
    EXPECT_NE(ReadFile(IniPath), before);
}

// Runs one test body for the three ways of leaving without saving. The parameter picks the way: 0
// is the Cancel button, 1 is Esc and 2 closes the window.
class SettingsDialogDiscards : public SettingsDialog, public ::testing::WithParamInterface<int>
{
};

TEST_P(SettingsDialogDiscards, CancelEscAndTheCloseButtonChangeNothing)
{
    TfrmStickerMain form;
    TfrmStick *note = Restore(QStringLiteral("note"));
    const QByteArray before = ReadFile(IniPath);
    // A copy and not a reference, since form.Settings itself is compared with it after the dialog
    // has closed.
    const TSettingsRec settings = form.Settings;

    TfrmSettings *d = Open(form);
    // Changes of several kinds, a text, a slider, a settings box and the autostart box, so that a
    // leak into the file, the notes or the autostart entry would be seen.
    Type(d->edFontSize, QStringLiteral("17"));
    d->RzTrackBar1->setValue(101);
    Click(d->cbShadow);
    Click(d->CheckBox1);
    switch (GetParam()) {
    case 0: d->CancelBtn->click(); break;
    case 1: QTest::keyClick(d, Qt::Key_Escape); break;
    default: d->close(); break;
    }
    DeleteLaterNow();
    EXPECT_EQ(OpenSettingsWindow(), nullptr);
    EXPECT_EQ(OpenPreview(), nullptr);
    EXPECT_EQ(ReadFile(IniPath), before);
    EXPECT_FALSE(IsRunAtStartup());
    EXPECT_EQ(form.Settings.Font, settings.Font);
    EXPECT_EQ(form.Settings.TransparentValue, settings.TransparentValue);
    EXPECT_EQ(form.Settings.Shadow, settings.Shadow);
    // Compares with the size before the dialog opened, so a 17 left over from the example would
    // fail here.
    EXPECT_EQ(note->Label1->font().pointSize(), settings.Font.pointSize());
    EXPECT_EQ(note->AlphaBlendValue(), 220);
    EXPECT_TRUE(questions.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsDialogDiscards, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so the third one is written without a space.
                             return std::string(info.param == 0   ? "Cancel"
                                                : info.param == 1 ? "Esc"
                                                                  : "CloseButton");
                         });

TEST_F(SettingsDialog, SizeFieldDropsLettersAndOkRefusesASizeThatIsNoWholeNumberByName)
{
    TfrmStickerMain form;
    const QByteArray before = ReadFile(IniPath);
    TfrmSettings *d = Open(form);
    d->PageControl1->setCurrentIndex(0);
    Type(d->edFontSize, QStringLiteral("a"));
    EXPECT_EQ(d->edFontSize->text(), QStringLiteral("10")) << "the letter is dropped; the selected text stays";
    // The x is dropped, but the dot is accepted, so the field can hold "1.", which is no whole
    // number. That is why OK needs a check of its own.
    Type(d->edFontSize, QStringLiteral("1x."));
    EXPECT_EQ(d->edFontSize->text(), QStringLiteral("1."));
    // Leaves the Font page, so that the jump back to page 1 on the refusal can be seen.
    d->PageControl1->setCurrentIndex(3);

    d->OKBtn->click();
    EXPECT_EQ(problems, QStringList{QStringLiteral("The font size \"1.\" is not a size. Type a whole number of at least 1.")});
    EXPECT_EQ(OpenSettingsWindow(), d) << "the dialog stays open";
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->PageControl1->currentIndex(), 1);
    // The refused text is left selected, so the next key press replaces it.
    EXPECT_EQ(d->edFontSize->selectedText(), QStringLiteral("1."));
    ASSERT_NE(d->Preview(), nullptr) << "the example note stays";
    EXPECT_TRUE(d->Preview()->isVisible());
    EXPECT_EQ(ReadFile(IniPath), before);

    // Size 0 is no size either.
    Type(d->edFontSize, QStringLiteral("0"));
    d->OKBtn->click();
    EXPECT_EQ(problems.size(), 2);
    // value(1) gives an empty string if there is no second message, so a missing one fails the
    // test without an index error.
    EXPECT_TRUE(problems.value(1).contains(QStringLiteral("\"0\""))) << problems.value(1).toStdString();
    ASSERT_NE(d->Preview(), nullptr);
    EXPECT_TRUE(d->Preview()->isVisible());
    EXPECT_EQ(ReadFile(IniPath), before);

    // Corrected, OK goes through.
    Type(d->edFontSize, QStringLiteral("11"));
    d->OKBtn->click();
    // Still the two messages from before, so 11 was accepted without a third.
    EXPECT_EQ(problems.size(), 2);
    EXPECT_EQ(form.Settings.Font.pointSize(), 11);
}

TEST_F(SettingsDialog, AStoredLargeSizeShowsWholeAndOkKeepsIt)
{
    // Sizes above 72 points are read as 72 (a sticker is 225 x 160): the field
    // shows the size in force whole, and OK keeps it rather than a cut "12" or "7".
    WriteFile(IniPath, "[Configuration]\nFontSize=120\n");
    TfrmStickerMain form;
    TfrmSettings *d = Open(form);
    // Compared with the size in force and not with a fixed number, so the test does not depend on
    // the exact upper limit.
    EXPECT_EQ(d->edFontSize->text(), QString::number(form.Settings.Font.pointSize()));
    EXPECT_EQ(d->ListBox2->currentRow(), -1);
    d->OKBtn->click();
    EXPECT_EQ(Store().ReadString(QStringLiteral("Configuration"), QStringLiteral("FontSize"), {}),
              QString::number(form.Settings.Font.pointSize()));
    // The checks above would also pass if both sides had been cut to 12. A size over 18 rules that
    // out.
    EXPECT_GT(form.Settings.Font.pointSize(), 18);

    // Typed sizes keep to two digits.
    d = Open(form);
    Type(d->edFontSize, QStringLiteral("9"));
    // The 8 turns 9 into 98, and the 7 is then dropped because two characters fill the field.
    QTest::keyClicks(d->edFontSize, QStringLiteral("87"));
    EXPECT_EQ(d->edFontSize->text(), QStringLiteral("98"));
}

TEST_F(SettingsDialog, PastingIntoTheSizeFieldTakesNoLetters)
{
    TfrmStickerMain form;
    TfrmSettings *d = Open(form);
    d->PageControl1->setCurrentIndex(1);
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Typing and pasting differ: typing loses just the bad key, while a paste with one bad
    // character is refused as a whole. So "1a" leaves 10 and does not become 1.
    const struct {
        const char *pasted;
        const char *result;
    } cases[] = {
        {"ab", "10"},  // refused whole; the text stays
        {"1a", "10"},
        {"14", "14"},
        {"9.", "9."},
    };
    for (const auto &c : cases) {
        clipboard->setText(QString::fromLatin1(c.pasted));
        d->edFontSize->setFocus();
        // Each case starts again from 10, fully selected, so an accepted paste replaces the text:
        // "14" gives 14 and not 1014.
        d->edFontSize->setText(QStringLiteral("10"));
        d->edFontSize->selectAll();
        QTest::keyClick(d->edFontSize, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(d->edFontSize->text(), QString::fromLatin1(c.result)) << c.pasted;
    }
    // The context menu's paste goes the same way.
    clipboard->setText(QStringLiteral("xy"));
    d->edFontSize->setText(QStringLiteral("12"));
    d->edFontSize->selectAll();
    d->edFontSize->paste();
    EXPECT_EQ(d->edFontSize->text(), QStringLiteral("12"));
}

TEST_F(SettingsDialog, ChangedShadowAsksToRestartAndNoStillAppliesEverything)
{
    TfrmStickerMain form;
    TfrmSettings *d = Open(form);
    Click(d->cbShadow);
    // The answer is about the restart alone: after No, the shadow setting is still taken over and
    // stored.
    answer = false;
    d->OKBtn->click();
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("You need to restart Pinvale to take \"Shadow\" effect. Restart now?")});
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(form.Settings.Shadow);
    // The fallback is the opposite of the expected value, so a missing key fails the check. The
    // same holds below, where true is the fallback and false is expected.
    EXPECT_TRUE(Store().ReadBool(QStringLiteral("Configuration"), QStringLiteral("Shadow"), false));

    questions.clear();
    d = Open(form);
    // The first round left the shadow on, so this click turns it off. That is a change again and
    // brings the question back.
    Click(d->cbShadow);
    answer = true;
    d->OKBtn->click();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(Store().ReadBool(QStringLiteral("Configuration"), QStringLiteral("Shadow"), true))
        << "saved before the restart";

    // Without a change to the shadow, no question.
    questions.clear();
    // The box now agrees with the setting in force, so OK finds no change to ask about.
    Open(form)->OKBtn->click();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(restarts, 1);
}

TEST_F(SettingsDialog, HotKeyFieldRecordsTheCombinationPressedAndLetsTheProgramKeysGo)
{
    TfrmStickerMain form;
    TfrmSettings *d = Open(form);
    // A field gets the keyboard focus only in an active window, and suspending the hot keys hangs
    // on that focus.
    d->activateWindow();
    pv::HotKeyEdit *edit = d->RzHotKeyEdit1;
    edit->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    // Focus alone suspends the program's hot keys. Otherwise, pressing a combination already in
    // use could start its action instead of being recorded.
    EXPECT_EQ(suspends, QList<bool>{true});

    QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(edit->ShortCut(), Qt::ControlModifier | Qt::AltModifier | Qt::Key_K);
    EXPECT_EQ(edit->text(), QStringLiteral("Ctrl+Alt+K"));
    QTest::keyClick(edit, Qt::Key_A); // a plain letter cannot be a hot key
    EXPECT_EQ(edit->text(), QStringLiteral("Ctrl+Alt+K"));
    // Backspace clears the field and is not recorded as a key itself; an empty combination reads
    // None.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("None"));
    QTest::keyClick(edit, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("Shift+F8"));

    // Focus goes from one hot-key field to the other before it leaves both. Resuming in between
    // would give {true, false, true, false}, and the program's keys would be live for a moment
    // during the change.
    d->RzHotKeyEdit2->setFocus();
    QCoreApplication::processEvents();
    d->edWAVFile->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(suspends, (QList<bool>{true, false})) << "suspended once while either field has the focus";

    d->OKBtn->click();
    // OK has to bring three places into line: the settings in memory, the shortcut shown on the
    // tray's new note item and the stored text.
    EXPECT_EQ(form.Settings.HotKey, Qt::ShiftModifier | Qt::Key_F8);
    EXPECT_EQ(form.Tray().Menu()->miNewSticker->shortcut(), QKeySequence(Qt::ShiftModifier | Qt::Key_F8));
    EXPECT_EQ(Store().ReadString(QStringLiteral("Configuration"), QStringLiteral("HotKey"), {}),
              QStringLiteral("Shift+F8"));
}

TEST_F(SettingsDialog, FontListShowsLongNamesWhole)
{
    TfrmStickerMain form;
    TfrmSettings *d = Open(form);
    d->PageControl1->setCurrentIndex(1);
    QListWidget *list = d->RzFontListBox1;
    // A name that is wider than the list can still be read from its tool tip, so each row the
    // dialog filled in must carry its own text there.
    for (int row = 0; row < list->count(); ++row)
        EXPECT_EQ(list->item(row)->toolTip(), list->item(row)->text());

    // A family name far wider than the list.
    const QString name = QStringLiteral("Extraordinarily Long Family Name Condensed Semibold");
    list->addItem(name);
    QListWidgetItem *item = list->item(list->count() - 1);
    list->scrollToItem(item);
    QCoreApplication::processEvents();
    const int textWidth = QFontMetrics(list->font()).horizontalAdvance(name);
    // Guards the test itself: if the name fitted into the list, the checks below would prove
    // nothing.
    ASSERT_GT(textWidth, list->viewport()->width());
    EXPECT_GE(list->visualItemRect(item).width(), textWidth) << "the name is not cut";
    // The visible width plus the farthest scroll position is how far the list can show. With a
    // view of 120 pixels and a maximum of 200, for example, a name of up to 320 pixels can be read
    // to its end.
    EXPECT_GE(list->viewport()->width() + list->horizontalScrollBar()->maximum(), textWidth)
        << "the list scrolls to the end of the name";
}

TEST_F(SettingsDialog, OneKeyForBothHotKeysIsRefusedByNameAndNothingIsStored)
{
    TfrmStickerMain form;
    const QByteArray before = ReadFile(IniPath);
    const TShortCut oldManagerKey = form.Settings.ManagerHotKey;
    TfrmSettings *d = Open(form);
    // Sets the keys directly, so neither field needs the focus and no key press is involved.
    d->RzHotKeyEdit1->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+Alt+J")));
    d->RzHotKeyEdit2->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+Alt+J")));
    // Goes to another page, so that the jump back to page 0, where the hot keys are, can be seen.
    d->PageControl1->setCurrentIndex(2);

    d->OKBtn->click();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems.constFirst(), QStringLiteral("The new note hot key and the manager hot key are both Ctrl+Alt+J. "
                                                    "Choose another key for one of them."));
    EXPECT_EQ(OpenSettingsWindow(), d);
    EXPECT_EQ(d->PageControl1->currentIndex(), 0);
    // Of the two equal keys, the manager's is the one offered for changing: its field gets the
    // focus.
    EXPECT_EQ(d->focusWidget(), d->RzHotKeyEdit2);
    ASSERT_NE(d->Preview(), nullptr) << "the example note stays";
    // The clash is found before anything is applied, so the settings in memory and the file are
    // both as they were.
    EXPECT_EQ(form.Settings.ManagerHotKey, oldManagerKey);
    EXPECT_EQ(ReadFile(IniPath), before);

    d->RzHotKeyEdit2->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+Alt+K")));
    d->OKBtn->click();
    // Changing one of the two keys is enough; the count of 1 shows that OK raised no new problem.
    EXPECT_EQ(problems.size(), 1);
    EXPECT_EQ(form.Settings.ManagerHotKey, TextToShortCut(QStringLiteral("Ctrl+Alt+K")));
}

TEST_F(SettingsDialog, PlayButtonFollowsTheSoundFileAndPlaysOnlyAFileThatExists)
{
    TfrmStickerMain form;
    pv::SettingsContext c = Context(form);
    QStringList played;
    c.PlaySoundFile = [&](const QString &file) { played.append(file); };
    // An empty string stands for a cancelled choice. The title is checked inside the hook, so that
    // check runs when SpeedButton1 is clicked.
    c.ChooseFile = [](QWidget *, const QString &title, const QString &) {
        EXPECT_EQ(title, QStringLiteral("Open Sound File"));
        return QString();
    };
    TfrmSettings *d = ShowSettings(QPoint(), false, c);
    EXPECT_FALSE(d->btnPlay->isEnabled());
    d->SpeedButton1->click(); // cancelled: nothing changes
    EXPECT_TRUE(d->edWAVFile->text().isEmpty());
    d->edWAVFile->setText(QStringLiteral("/no/such/file.wav"));
    // The button goes by the text alone. Whether the file exists is found out on the click, so a
    // wrong path enables the button but plays nothing.
    EXPECT_TRUE(d->btnPlay->isEnabled());
    d->btnPlay->click();
    EXPECT_TRUE(played.isEmpty());
    const QString real = QFileInfo(IniPath).path() + QStringLiteral("/bell.wav");
    // Four bytes are enough, because PlaySoundFile is a recorder here and does not read the file.
    WriteFile(real, "RIFF");
    d->edWAVFile->setText(real);
    d->btnPlay->click();
    EXPECT_EQ(played, QStringList{real});
    QFile::remove(real);
}

// ---- The restart -------------------------------------------------------------------------

TEST_F(SettingsDialog, RestartSavesTheNotesWithoutAskingAndLetsTheNextCopyIn)
{
    // The process number keeps two test runs at the same time from sharing one name.
    const QString name = QStringLiteral("pinvale-settings-test-%1").arg(QCoreApplication::applicationPid());
    // Declared before the form and so destroyed after it, since the form is given a pointer to it.
    pv::SingleInstance instance(name);
    ASSERT_EQ(instance.Start(), pv::SingleInstance::StartResult::Primary);
    TfrmStickerMain form;
    form.SetSingleInstance(&instance);
    form.Settings.ExitProc = true; // the exit question is not asked for a restart
    Restore(QStringLiteral("kept across the restart"));
    QuestionCounter counter;
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);

    form.RestartProgram();
    EXPECT_EQ(counter.count, 0);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].toInt(), 0);
    EXPECT_TRUE(form.RestartRequested);
    // The guard must be given up before the next copy starts, or that copy would find this one
    // listening and count as Secondary.
    EXPECT_FALSE(instance.IsListening());
    EXPECT_EQ(pv::SingleInstance(name).Start(), pv::SingleInstance::StartResult::Primary)
        << "a new copy is not sent away";
    // Read back from the store, which is where the next copy has to find the note.
    EXPECT_EQ(Store().ReadString(QStringLiteral("Winlist"), QStringLiteral("Note0"), {}),
              QStringLiteral("kept across the restart"));
}

TEST_F(SettingsDialog, RestartThatCannotSaveKeepsTheProgramAndItsGuard)
{
    const QString name = QStringLiteral("pinvale-settings-fail-%1").arg(QCoreApplication::applicationPid());
    pv::SingleInstance instance(name);
    ASSERT_EQ(instance.Start(), pv::SingleInstance::StartResult::Primary);
    TfrmStickerMain form;
    form.SetSingleInstance(&instance);
    QStringList errors;
    form.ErrorBox = [&](const QString &message) { errors.append(message); };
    Restore(QStringLiteral("must not be lost"));
    // The store cannot be written: a folder stands where the file goes.
    RemoveStore();
    // Makes a folder under the file's own name. Unlike a file without write permission, this also
    // stops a write by an administrator.
    ASSERT_TRUE(QDir().mkpath(IniPath));
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);

    form.RestartProgram();
    EXPECT_EQ(ended.count(), 0);
    // A failed save has to undo the restart completely: no end signal, no request left standing, a
    // board that is not closing and the note still in the list. A flag left set could end the
    // program later with the note unsaved.
    EXPECT_FALSE(form.RestartRequested);
    EXPECT_FALSE(form.Board().IsClosing());
    EXPECT_EQ(form.Board().StickerList().size(), 1);
    EXPECT_EQ(errors.size(), 1);
    // Without its guard, the program would go on running while a second copy could start as
    // Primary beside it.
    EXPECT_TRUE(instance.IsListening()) << "the guard is back";
}

TEST_F(SettingsDialog, OkThatCannotWriteTheSettingsKeepsTheDialogAndDoesNotRestart)
{
    TfrmStickerMain form;
    QStringList errors;
    // A failed write is reported through the form's ErrorBox and not through the dialog's
    // ShowProblem hook, which handles refused input.
    form.ErrorBox = [&](const QString &message) { errors.append(message); };
    TfrmSettings *d = Open(form);
    Type(d->edFontSize, QStringLiteral("15"));
    // Changes the shadow so that OK would go on to a restart if it did not stop at the failed
    // write.
    Click(d->cbShadow);
    // A folder stands where sticker.ini goes.
    RemoveStore();
    ASSERT_TRUE(QDir().mkpath(IniPath));
    d->OKBtn->click();
    DeleteLaterNow();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(IniPath)) << errors[0].toStdString();
    EXPECT_EQ(OpenSettingsWindow(), d) << "the dialog stays for another try";
    EXPECT_TRUE(d->isVisible());
    EXPECT_NE(d->Preview(), nullptr);
    EXPECT_EQ(restarts, 0);
    // The new size is already in memory although the file was not written, so the settings in
    // force and the stored ones differ until a later OK succeeds.
    EXPECT_EQ(form.Settings.Font.pointSize(), 15) << "in force all the same";

    // Writable again: OK stores it.
    RemoveStore();
    // Nothing is typed again: the dialog must still hold the 15 and store it on this second try.
    d->OKBtn->click();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(Store().ReadString(QStringLiteral("Configuration"), QStringLiteral("FontSize"), {}),
              QStringLiteral("15"));
}

TEST_F(SettingsDialog, WhereWindowsAreLayeredByHandTheExampleIsLayeredDirectly)
{
    OsLayerByHand = true;
    TfrmStickerMain form;
    form.Settings.TransparentValue = 180;
    TfrmSettings *d = Open(form);
    TfrmStick *preview = d->Preview();
    ASSERT_NE(preview, nullptr);
    d->RzTrackBar1->setValue(140);
    EXPECT_NEAR(preview->windowOpacity(), 140 / 255.0, 0.01);
    Click(d->cbTransparency); // off: opaque
    EXPECT_DOUBLE_EQ(preview->windowOpacity(), 1.0);
    // Ticking the box again brings back 140 from the slider and not the stored 180, because the
    // example follows the dialog's controls.
    Click(d->cbTransparency);
    EXPECT_NEAR(preview->windowOpacity(), 140 / 255.0, 0.01);

    // The fixture answers Yes unless told otherwise, so the reset goes ahead. It unticks
    // transparency but does not touch the slider.
    d->btnReset->click();
    EXPECT_FALSE(d->cbTransparency->isChecked());
    EXPECT_EQ(d->RzTrackBar1->value(), 140) << "the track bar stays where it was";
}

TEST_F(SettingsDialog, F1OpensTheActivePagesTopicAndTheNetworkPageTheMainOne)
{
    QTemporaryDir root;
    const QString help = root.filePath(QStringLiteral("help"));
    ASSERT_TRUE(QDir().mkpath(help));
    // One small page for each topic expected below, so that the viewer has a real file to open.
    for (int topic : {10, 80, 90, 100, 150})
        WriteFile(QDir(help).filePath(pv::HelpTopicPageName(topic)), "<html><body>topic</body></html>");
    SetHelpFilePath(help);
    TfrmStickerMain form;
    TfrmSettings *d = Open(form);
    // In page order: General 100, Font 90, Screen 150, Confirmations 80 and Network 10. A page put
    // in between or moved needs its topic at the same position.
    const int expected[] = {100, 90, 150, 80, 10};
    for (int page = 0; page < 5; ++page) {
        d->PageControl1->setCurrentIndex(page);
        // The key goes to the OK button, which stays the same throughout, so the topic has to come
        // from the page in front and not from the focused control.
        QTest::keyClick(d->OKBtn, Qt::Key_F1);
        ASSERT_NE(pv::HelpViewer(), nullptr);
        EXPECT_EQ(pv::HelpViewer()->CurrentPage().fileName(), pv::HelpTopicPageName(expected[page])) << page;
    }
    // The temporary folder is deleted when the test ends, so the viewer is closed and the help
    // path cleared first.
    pv::CloseHelpViewer();
    SetHelpFilePath(QString());
}

TEST_F(SettingsDialog, ClosingWithASoundFileStopsTheSound)
{
    TfrmStickerMain form;
    pv::SettingsContext c = Context(form);
    int stops = 0;
    c.StopSound = [&] { ++stops; };
    TfrmSettings *d = ShowSettings(QPoint(), false, c);
    // Nothing was played here: a file name in the field is enough for closing to call StopSound,
    // and an empty field means no call.
    d->edWAVFile->setText(QStringLiteral("/tmp/a.wav"));
    d->CancelBtn->click();
    DeleteLaterNow();
    EXPECT_EQ(stops, 1);
    ShowSettings(QPoint(), false, c)->CancelBtn->click(); // no sound file: nothing to stop
    DeleteLaterNow();
    EXPECT_EQ(stops, 1);
}

TEST_F(SettingsDialog, EveryPageIsNamedForScreenReadersAndTabGoesRoundIt)
{
    TfrmStickerMain form;
    // Esc at the end may delete the dialog, and this pointer then turns null instead of dangling.
    QPointer<TfrmSettings> d = Open(form, QPoint(924, 768), false);
    ASSERT_TRUE(d);
    d->activateWindow();
    // The walk with Tab follows the keyboard focus, which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    for (int page = 0; page < d->PageControl1->count(); ++page) {
        SCOPED_TRACE(d->PageControl1->widget(page)->objectName().toStdString());
        d->PageControl1->setCurrentIndex(page);
        // Starts each walk at the tab bar, so that the round begins at the same place on every
        // page.
        d->PageControl1->tabBar()->setFocus(Qt::TabFocusReason);
        ExpectNamedAndTabRound(d);
    }
    // Names that say which control it is, where a group or a value spoke before.
    const std::pair<QWidget *, QString> names[] = {
        {d->edFileSize, "Max file size (KB)"}, {d->edFilesCount, "Max files count"},
        {d->RzColorEdit1, "Font colour"},      {d->SpeedButton1, "Choose default sound file"},
        {d->RzHotKeyEdit1, "New note hot key"}, {d->RzHotKeyEdit2, "Manager hot key"},
        {d->RzTrackBar1, "Transparency"},      {d->edPort, "Port"},
    };
    // Asks the accessibility interface, as a screen reader does, since the name it gives may
    // differ from any text on the control.
    for (const auto &[control, name] : names)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name), name);
    // The visible tab text begins with a space, which the spoken name must not have.
    EXPECT_EQ(d->PageControl1->tabBar()->accessibleTabName(1), "Font");
    EXPECT_EQ(d->PageControl1->tabText(1), " Font"); // as shown

    // Esc goes to whichever control has the focus after the last walk, so a control that swallowed
    // the key would leave the dialog open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Deletions asked for with deleteLater wait for an event loop, and none is running here, so
    // they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull() || !d->isVisible());
}
