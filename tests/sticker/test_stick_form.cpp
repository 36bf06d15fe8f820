// The sticker window: making the window object, NewSticker and
// RestoreSticker step by step, its colours and pictures, editing and the
// editor's keys, showing, activation and destruction.
#include "common/WindowUtils.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/StickerLayout.h"
#include "sticker/StickForm.h"
#include "sticker/StickerHost.h"
#include "sticker/WindowEffects.h"
#include "support/AccessibleWalk.h"
#include "support/FakeStickerContext.h"
#include "support/ProgramStateGuard.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTextDocument>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>

namespace pv {
// Failures name the fields that differ.
void PrintTo(const NoteRecord &r, std::ostream *os)
{
    // GoogleTest finds PrintTo through argument-dependent lookup, so the function has to stay in
    // namespace pv beside NoteRecord. EXPECT_EQ on two records then prints this text for both
    // sides. A field left out here would still make the comparison fail, but the message would not
    // show which one differs.
    const TAlarmRecord &a = r.Alarm;
    *os << '"' << r.Note.toStdString() << "\" form " << r.FormStatus << " pos " << r.PosStatus << " visible "
        << r.VisibleStatus << " at " << r.Left << ',' << r.Top << " created " << r.Created.toStdString() << " colour "
        << r.ColorIndex << " id " << r.ID.toStdString() << " alpha " << r.AlphaBlend << " alarm " << a.AlarmEnabled
        << ' ' << a.AlarmTime << " sound " << a.PlaySound << ' ' << a.SoundFile.toStdString() << " notices "
        << a.NoticeCount << " expires " << a.ExpiredTime << " centre " << a.ScreenCenter << " blink " << a.BlinkIcon
        << " exp " << r.ExpIndex << " from " << r.RemoteIP.toStdString() << ' ' << r.FromUser.toStdString()
        << " on top " << r.StayOnTop;
}
} // namespace pv

namespace {

using pv::StickerPicture;
using pv::StickerPictures;

// Random draws handed out in order; once used up every draw is 0.
class ScriptedRandom
{
public:
    // Replaces the program-wide random source with one that captures this object, so the object
    // has to live as long as that source is in use. Calling it again drops unused draws and the
    // recorded bounds, and Asked then speaks only of what came after the call.
    void Set(std::initializer_list<int> draws)
    {
        // Both lists start afresh, so bounds asked for while an earlier script was in force do not
        // show up in the next comparison.
        m_draws.assign(draws);
        m_asked.clear();
        pv::SetRandomSource([this](int n) {
            m_asked.push_back(n);
            // The bound is recorded before this check, so Asked also counts draws made after the
            // script has run out. NewStickerWithoutMultiColour and ANewNoteStepsAside rely on that
            // when they count the draws.
            if (m_draws.empty())
                return 0;
            // The scripted value is handed out as it stands, without holding it against n. A
            // script therefore has to keep each value within 0 to n - 1 itself, as the real draws
            // would.
            const int v = m_draws.front();
            m_draws.pop_front();
            return v;
        });
    }
    // These are the bounds the code asked for, in order, not the values it received. Comparing
    // them proves both how many draws were made and what each was for, such as 100, 100, 52 for
    // left, top and hue.
    const std::vector<int> &Asked() const { return m_asked; }

private:
    std::deque<int> m_draws;
    std::vector<int> m_asked;
};

// Base of the sticker tests. Members are destroyed in reverse order of declaration, and m_state is
// declared first, so it outlives the fake context, the random script and the temporary folder.
// Stickers reach the tests either through the host's list or through m_loose, and TearDown deletes
// from both.
class StickerTest : public ::testing::Test
{
protected:
    // Every program-wide value the test changes comes back when it ends.
    pv::test::ProgramStateGuard m_state;

    // Puts the fake host and the globals into a known state before a sticker is made. The
    // constructor already draws its place and reads the font, so a test that needs other settings
    // has to change them before it calls Loose, NewSticker or Restore.
    void SetUp() override
    {
        host().Settings = TSettingsRec();
        host().Stickers.clear();
        host().Closing = false;
        host().ChangeCount = 0;
        host().ManagerRefreshCount = 0;
        host().StopSoundCount = 0;
        // Without animations a roll or slide is finished when SetFormStatus or SetPosStatus
        // returns. The tests read size and geometry on the very next line and do not wait for a
        // movement to end.
        pv::SetAnimationsEnabled(false);
        // An empty script makes the draws 0, which fixes the default place of a new window: x is
        // the screen width - 225 - 5 and y is 1.
        m_random.Set({});
        OsLayerByHand = false;
        OsShadowCapable = true;
        // Attachment folders are named after sticker IDs and looked for below this path. Pointing
        // it at the temporary directory lets the attachment tests create such folders and have
        // closing delete them.
        DocumentsDataFolder = m_documents.path() + QLatin1Char('/');
    }

    void TearDown() override
    {
        // A listed sticker takes itself out of host().Stickers when it is destroyed, so the loop
        // runs over a copy. Walking the host's own list would change it under the iteration.
        const QList<TfrmStick *> left = host().Stickers;
        for (TfrmStick *s : left)
            delete s;
        // Stickers from Loose are not in the host's list, so the first loop does not reach them.
        // They are raw pointers and must still exist here: a test may close one, but must not
        // flush the deferred delete afterwards, or this loop would delete it a second time.
        for (TfrmStick *s : m_loose)
            delete s;
        // Delivers the deferred deletes still waiting, for example those of stickers' helper
        // objects, so that nothing of this test is destroyed during the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    pv::test::StandaloneStickerHost &host() { return m_stickers.Host; }
    pv::test::FakeStickerContext m_stickers;

    // A window object not made by NewSticker/RestoreSticker, deleted at the end.
    TfrmStick *Loose(pv::StickerMode mode = pv::StickerMode::Note)
    {
        // Only the constructor runs here. The sticker is not listed with the host, not shown and
        // still has form status 0, so its editor stays closed until a test shows it or starts an
        // edit.
        auto *s = new TfrmStick(m_stickers, mode);
        m_loose.push_back(s);
        return s;
    }

    // Closing a sticker destroys it through a deferred delete, which waits for an event loop. The
    // tests run outside one, so they deliver these events by hand; the null receiver means those
    // of every object.
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The defaults describe a plain note: full (form 1), in place (pos 1), shown (visible 0), with
    // hue 85 and an ID that begins with the same hue. The arguments are positional, so a test that
    // only cares about a late one, such as the ID, has to repeat the ones before it.
    TfrmStick *Restore(const QString &note, int form = 1, int pos = 1, int visible = 0, int left = 10, int top = 20,
                       const QString &created = QStringLiteral("1/2/2024 10:00:00"), int colorIndex = 85,
                       const QString &id = QStringLiteral("85010224100000"), bool alpha = true,
                       const TAlarmRecord &alarm = TAlarmRecord(), const QString &ip = QString(),
                       const QString &from = QString())
    {
        // ExpIndex is fixed at 3 because a window made by the constructor has 1. The check for 3
        // in RestoreShowsTheNoteAndLeavesTheMarker thus shows that the value came from the record.
        return RestoreSticker(m_stickers, {.Note = note, .FormStatus = form, .PosStatus = pos, .VisibleStatus = visible,
                               .Left = left, .Top = top, .Created = created, .ColorIndex = colorIndex, .ID = id,
                               .AlphaBlend = alpha, .Alarm = alarm, .ExpIndex = 3, .RemoteIP = ip, .FromUser = from});
    }

    ScriptedRandom m_random;
    QTemporaryDir m_documents;
    std::vector<TfrmStick *> m_loose;
};

QSize Screen()
{
    return pv::ScreenSize();
}

// ---- Making the window object ------------------------------------------------------

TEST_F(StickerTest, WindowObjectStartsAsTheDesignSays)
{
    // The script has to be in place before the constructor runs, as the constructor makes the
    // draws. A left draw of 40 gives x = screen width - 225 - 40 - 5, and a top draw of 7 gives y
    // = 7 + 1 = 8.
    m_random.Set({40, 7});
    TfrmStick *s = Loose();

    EXPECT_EQ(s->size(), QSize(225, 160));
    EXPECT_EQ(s->BodyBitmap.size(), QSize(225, 160));
    // Near the top right corner: left draw first, then top.
    EXPECT_EQ(s->pos(), QPoint(Screen().width() - 225 - 40 - 5, 8));
    EXPECT_EQ(m_random.Asked(), (std::vector<int>{100, 100}));
    // SavedLeft is the left edge a slid sticker returns to. It has to equal the drawn place from
    // the start, or the first slide back would move the note.
    EXPECT_EQ(s->SavedLeft, s->x());

    // The state numbers used throughout: form 0 is new, 1 full, 2 rolled up; position 1 is in
    // place, 2 slid to the screen edge; visible 0 is shown, 1 hidden; edit state 1 means the
    // editor is open.
    EXPECT_EQ(s->FormStatus, 0);
    EXPECT_EQ(s->PosStatus, 1);
    EXPECT_EQ(s->VisibleStatus, 0);
    EXPECT_EQ(s->EditState, 0);
    EXPECT_EQ(s->ExpIndex, 1);
    EXPECT_EQ(s->NoticesShown, 0);
    EXPECT_EQ(s->AttachViewStyle, 2);
    // The optional tells two cases apart: a value with an empty list means no files, and no value
    // means there is no folder. A fresh window has the empty list; a restored note whose folder is
    // missing has no value.
    ASSERT_TRUE(s->AttachmentNames.has_value());
    EXPECT_TRUE(s->AttachmentNames->isEmpty());
    EXPECT_TRUE(s->ID.isEmpty());
    EXPECT_TRUE(s->AlphaBlend());
    EXPECT_EQ(s->AlphaBlendValue(), 220);
    EXPECT_TRUE(s->RemoteIP().isEmpty());
    EXPECT_FALSE(s->AlarmWindow);
    EXPECT_FALSE(s->AttachWindow);

    // The creation text is today's date and the time, also the window caption.
    EXPECT_TRUE(s->Created().startsWith(DateToStr(Now())));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" \\(\\d\\d:\\d\\d\\)$")).match(s->Created()).hasMatch()) << s->Created().toStdString();
    EXPECT_EQ(s->windowTitle(), s->Created());

    // Controls in their places.
    EXPECT_EQ(s->btnClose->geometry(), QRect(206, 2, 16, 16));
    // The caption buttons are 16 pixels wide and stand edge to edge, at 158, 174, 190 and 206. The
    // caption label starts at 2 and is 156 wide, so it ends exactly where the roll button begins.
    EXPECT_EQ(s->btnSlide->x(), 190);
    EXPECT_EQ(s->btnTop->x(), 174);
    EXPECT_EQ(s->btnRoll->x(), 158);
    EXPECT_EQ(s->btnSys->geometry(), QRect(3, 2, 16, 16));
    EXPECT_EQ(s->lblCaption->geometry(), QRect(2, 2, 156, 16));
    EXPECT_EQ(s->Label1->geometry(), QRect(12, 25, 203, 114));
    EXPECT_EQ(s->MakeMemo()->geometry(), QRect(2, 20, 221, 121));
    // MakeAlarmImage also creates the alarm time label, so lblAlarmTime may only be used after
    // this call. The same order is needed wherever a test reads that label on a note without an
    // alarm.
    EXPECT_EQ(s->MakeAlarmImage()->geometry(), QRect(4, 143, 14, 14));
    EXPECT_EQ(s->lblAlarmTime->pos(), QPoint(38, 145));
    EXPECT_EQ(s->MakeAttachImage()->geometry(), QRect(19, 143, 14, 14));
    EXPECT_EQ(s->MakeClipUp()->geometry(), QRect(109, 156, 7, 4));
    EXPECT_EQ(s->MakeRemoteLabel()->pos(), QPoint(148, 144));
    // The window has not been shown, so isVisible would be false for every child. isVisibleTo asks
    // whether the child would appear if the window were shown, which is what the design decides.
    EXPECT_FALSE(s->Memo1->isVisibleTo(s));
    EXPECT_TRUE(s->MakeNewNoteLabel()->isVisibleTo(s));
    EXPECT_EQ(s->lblNewNote->text(), "New note:");
    EXPECT_FALSE(s->lblDateTime->isVisibleTo(s));
    EXPECT_FALSE(s->AlarmImage->isVisibleTo(s));
    EXPECT_FALSE(s->lblAlarmTime->isVisibleTo(s));
    EXPECT_FALSE(s->AttachImage->isVisibleTo(s));
    EXPECT_FALSE(s->imgclipup->isVisibleTo(s));
    EXPECT_FALSE(s->lblRemoteIP->isVisibleTo(s));

    // Window shape: the full picture has no white pixel.
    EXPECT_EQ(s->mask(), QRegion(0, 0, 225, 160));
    // The first two are independent bits and can be tested one by one. The window type is a value
    // made of several bits shared with other types, so the check after them masks the type out and
    // compares it whole.
    EXPECT_TRUE(s->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(s->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(s->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
}

TEST_F(StickerTest, ControlsCarryTheirNamesAndTexts)
{
    TfrmStick *s = Loose();
    // These controls are created on demand and findChild would return null for them before that.
    // The calls make them exist, so that the loop can check all the object names in one go.
    s->MakeMemo();
    s->MakeMenu();
    s->MakeAlarmImage();
    s->MakeAttachImage();
    s->MakeClipUp();
    s->MakeRemoteLabel();
    s->MakeNewNoteLabel();
    for (const char *name : {"lblCaption", "btnSys", "lblNewNote", "lblDateTime", "btnRoll", "btnTop", "btnSlide",
                             "btnClose", "Label1", "Memo1", "AlarmImage", "lblAlarmTime", "AttachImage", "imgclipup",
                             "lblRemoteIP"})
        EXPECT_NE(s->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(s->btnRoll->toolTip(), "Roll Up/Down");
    EXPECT_EQ(s->btnTop->toolTip(), "Lift Up");
    EXPECT_EQ(s->btnSlide->toolTip(), "Slide");
    EXPECT_EQ(s->lblCaption->toolTip(), "Created");
    EXPECT_EQ(s->lblDateTime->toolTip(), "Created");
    EXPECT_EQ(s->lblAlarmTime->toolTip(), "Alarm time");
    EXPECT_EQ(s->lblRemoteIP->toolTip(), "From");
    // The menu exists only because MakeMenu ran above; on an untouched sticker PopupMenu1 is null.
    EXPECT_EQ(s->PopupMenu1->miNext->shortcut(), QKeySequence(QStringLiteral("Alt+End")));
    // The note is plain text: markup shows as it is.
    s->SetNote(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(s->Label1->textFormat(), Qt::PlainText);
}

TEST_F(StickerTest, SenderTextInTheFromToolTipIsPlainText)
{
    // What a tool tip shows: Qt takes text that looks like markup as rich text.
    const auto shown = [](const QString &tip) {
        // Text that does not look like markup is shown by Qt unchanged, so it is returned as it
        // is. Anything else goes through a document, which drops tags and decodes entities just as
        // the tool tip would.
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument document;
        document.setHtml(tip);
        return document.toPlainText();
    };
    // Four senders: one with tags that would vanish if read as markup, one with an entity that
    // would turn into a single character, one with a lone ampersand and a plain one. In each case
    // the visible tip has to equal the text that was sent.
    for (const QString &from : {QStringLiteral("From <b>eve</b><img src=\"x\">"), QStringLiteral("From a &lt; b"),
                                QStringLiteral("From ann & bob"), QStringLiteral("From ann")}) {
        SCOPED_TRACE(from.toStdString());
        TfrmStick *s = Restore(QStringLiteral("x"), 1, 1, 0, 10, 20, QStringLiteral("c"), 85, QStringLiteral("id1"),
                               false, TAlarmRecord(), QStringLiteral("10.0.0.7"), from);
        ASSERT_TRUE(s->lblRemoteIP);
        EXPECT_EQ(shown(s->lblRemoteIP->toolTip()), from);
        EXPECT_EQ(s->FromUser(), from); // stored as sent
        // The label now exists, so this goes through the update of an existing tool tip, whereas
        // Restore above had to make the label first. Both ways have to treat the sender text
        // alike.
        s->SetRemote(QStringLiteral("10.0.0.8"), from);
        EXPECT_EQ(shown(s->lblRemoteIP->toolTip()), from);
    }
}

TEST_F(StickerTest, WindowObjectTakesTheConfiguredNoteFont)
{
    // The constructor reads the note font and colour, so they are set before Loose. The memo is
    // made later by MakeMemo and still has to pick up the same font and colour.
    host().Settings.Font = pv::NoteFont(QStringLiteral("DejaVu Serif"), 3, 14);
    host().Settings.FontColor = QColor(10, 20, 30);
    TfrmStick *s = Loose();
    EXPECT_EQ(s->Label1->font().family(), "DejaVu Serif");
    EXPECT_EQ(s->MakeMemo()->font().pointSize(), 14);
    EXPECT_TRUE(s->Label1->font().bold());
    EXPECT_EQ(s->Label1->palette().color(QPalette::WindowText), QColor(10, 20, 30));
    EXPECT_EQ(s->Memo1->palette().color(QPalette::Text), QColor(10, 20, 30));
    // The small labels keep their own fonts.
    EXPECT_FALSE(s->lblDateTime->font().italic());
    EXPECT_FALSE(s->lblDateTime->font().bold());
    EXPECT_TRUE(s->MakeNewNoteLabel()->font().bold());
}

TEST_F(StickerTest, LayeredByHandKeepsTheDesignAlphaAndIgnoresTranslucency)
{
    // In this mode AlphaBlend reports false although the window is translucent at 220 / 255, about
    // 0.86. Showing with Transparent off would otherwise raise the opacity to 1.0, as
    // FirstShowingAppliesTheTranslucencySettings expects in the ordinary mode.
    OsLayerByHand = true;
    TfrmStick *s = Loose();
    EXPECT_FALSE(s->AlphaBlend());
    EXPECT_NEAR(s->windowOpacity(), 220 / 255.0, 0.01);
    host().Settings.Transparent = false;
    s->show();
    EXPECT_NEAR(s->windowOpacity(), 220 / 255.0, 0.01);
}

// ---- NewSticker --------------------------------------------------------------------------

TEST_F(StickerTest, NewStickerWithMultiColourTakesAHueInStepsOfFive)
{
    // Two draws for the place, then the hue draw (7 x 5 = 35).
    m_random.Set({10, 20, 7});
    // Taken before the sticker is made, because the identifier holds the time to the second. The
    // ID is later compared with one built from this moment and one built after the call, so a
    // second that passes in between does not fail the test.
    const TDateTime before = Now();
    TfrmStick *s = NewSticker(m_stickers, QPoint(700, 600));
    // The hue draw asks for 52 values, 0 to 51. Times five that covers 0 to 255 in steps of five.
    EXPECT_EQ(m_random.Asked(), (std::vector<int>{100, 100, 52}));
    EXPECT_EQ(s->ColorIndex, 35);
    EXPECT_EQ(s->ButtonHue, 35);
    EXPECT_EQ(s->BodyBitmap, StickerPictures::instance().recoloured(StickerPicture::FullBody, 35));
    // The identifier is the hue followed by twelve digits of the moment.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^35\\d{12}$")).match(s->ID).hasMatch()) << s->ID.toStdString();
    const QString a = pv::MakeStickerID(35, before);
    const QString b = pv::MakeStickerID(35, Now());
    EXPECT_TRUE(s->ID == a || s->ID == b);

    // The place comes from the two draws, x = screen width - 225 - 10 - 5 and y = 20 + 1. The
    // point (700, 600) handed to NewSticker has no influence on it.
    EXPECT_EQ(s->pos(), QPoint(Screen().width() - 225 - 10 - 5, 21));
    EXPECT_EQ(s->size(), QSize(225, 160));
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->VisibleStatus, 0);
    EXPECT_EQ(s->FormStatus, 0);
    EXPECT_EQ(s->PosStatus, 1);
    EXPECT_EQ(s->ExpIndex, 1);
    EXPECT_TRUE(s->Note().isEmpty());
    // Its first showing opened the editor.
    EXPECT_EQ(s->EditState, 1);
    EXPECT_TRUE(s->Memo1->isVisible());
    EXPECT_TRUE(s->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(s->lblNewNote->isVisible());
    EXPECT_FALSE(s->lblDateTime->isVisible());

    EXPECT_EQ(host().Stickers, QList<TfrmStick *>{s});
    // Making a sticker announces one change to the host. Restoring announces none, as the
    // RestoreSticker tests check, because many notes may come back in a row.
    EXPECT_EQ(host().ChangeCount, 1);
}

TEST_F(StickerTest, NewStickerWithoutMultiColourKeepsThePictureAndTintsButtons35)
{
    host().Settings.MultiColor = false;
    // The third value is there to be left over. If a hue were drawn after all, 50 would give 250
    // and the colour index below would not be 0.
    m_random.Set({0, 0, 50});
    TfrmStick *s = NewSticker(m_stickers, QPoint(0, 0));
    EXPECT_EQ(m_random.Asked().size(), 2u) << "no hue is drawn";
    EXPECT_EQ(s->ColorIndex, 0);
    EXPECT_EQ(s->ButtonHue, pv::PlainButtonHue);
    EXPECT_EQ(s->BodyBitmap, StickerPictures::instance().original(StickerPicture::FullBody));
    // Without a hue the identifier starts with a single 0, followed by the twelve digits of the
    // moment, which makes 13 characters.
    EXPECT_TRUE(s->ID.startsWith(QLatin1String("0")));
    EXPECT_EQ(s->ID.size(), 13);
    // QImage compares unequal when the pixel formats differ, even with the same colours, so both
    // pictures are converted to one format first.
    EXPECT_EQ(s->btnClose->Picture().toImage().convertToFormat(QImage::Format_ARGB32),
              StickerPictures::instance().transparentPixmap(StickerPicture::BtnClose, 35).toImage().convertToFormat(
                  QImage::Format_ARGB32));
}

TEST_F(StickerTest, NewStickersAppendInCreationOrder)
{
    TfrmStick *a = NewSticker(m_stickers, QPoint());
    TfrmStick *b = NewSticker(m_stickers, QPoint());
    EXPECT_EQ(host().Stickers, (QList<TfrmStick *>{a, b}));
    EXPECT_EQ(host().ChangeCount, 2);
}

// Notes made one after another at the same place of the placement rule do
// not cover each other: each steps down and left past the ones shown there.
TEST_F(StickerTest, ANewNoteStepsAsideFromANoteAtItsPlace)
{
    // Every draw is 0: each new note asks for the same place.
    const QPoint wanted(Screen().width() - 225 - 5, 1);
    // All draws are 0, so each new note first asks for x = screen width - 225 - 5 and y = 1. The
    // first one finds the place free and keeps it.
    TfrmStick *a = NewSticker(m_stickers, QPoint());
    EXPECT_EQ(a->pos(), wanted);
    // The place is taken, so the note moves 20 pixels left and 20 down. The third finds both
    // places taken and makes two such steps, which is 40 each way.
    TfrmStick *b = NewSticker(m_stickers, QPoint());
    EXPECT_EQ(b->pos(), wanted + QPoint(-20, 20));
    EXPECT_EQ(b->SavedLeft, b->x()) << "it slides back to where it opened";
    TfrmStick *c = NewSticker(m_stickers, QPoint());
    EXPECT_EQ(c->pos(), wanted + QPoint(-40, 40));
    // A hidden note leaves its place free.
    a->SetVisibleStatus(1);
    TfrmStick *d = NewSticker(m_stickers, QPoint());
    EXPECT_EQ(d->pos(), wanted);
    // Four notes with three draws each make 12. Stepping aside is worked out from the notes
    // already shown and uses no draw, so scripted tests keep their order of draws.
    EXPECT_EQ(m_random.Asked().size(), 12u) << "two draws for the place and one for the hue, as before";
}

// ---- RestoreSticker ----------------------------------------------------------------------

TEST_F(StickerTest, RestoreShowsTheNoteAndLeavesTheMarker)
{
    TfrmStick *s = Restore(QStringLiteral("a\nb\n\nc"));
    EXPECT_EQ(s->Note(), "a\nb\n\nc");
    EXPECT_EQ(s->Label1->text(), "a\nb\n\nc");
    // The marker stands in an editor that has not been opened for this note. Ending an edit while
    // the editor holds exactly this text leaves the note alone, so rolling or sliding a restored
    // note cannot overwrite it with the editor's content.
    EXPECT_EQ(s->MakeMemo()->toPlainText(), "{...}");
    EXPECT_EQ(s->FormStatus, 1);
    EXPECT_EQ(s->PosStatus, 1);
    EXPECT_EQ(s->EditState, 0);
    EXPECT_EQ(s->lblNewNote, nullptr) << "a restored note never shows it";
    EXPECT_TRUE(s->lblDateTime->isVisibleTo(s));
    EXPECT_EQ(s->Created(), "1/2/2024 10:00:00");
    EXPECT_EQ(s->windowTitle(), "1/2/2024 10:00:00");
    EXPECT_EQ(s->ID, "85010224100000");
    EXPECT_EQ(s->ColorIndex, 85);
    EXPECT_EQ(s->ExpIndex, 3);
    EXPECT_EQ(s->pos(), QPoint(10, 20));
    EXPECT_EQ(s->SavedLeft, 10);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(host().Stickers, QList<TfrmStick *>{s});
    // The caller refreshes the tray and the manager once all notes are back.
    EXPECT_EQ(host().ChangeCount, 0);
}

TEST_F(StickerTest, RestoreWithoutCreatedKeepsTheCreationText)
{
    // An empty Created keeps the text the constructor made from the current time, instead of
    // clearing the caption and the date label.
    TfrmStick *s = Restore(QStringLiteral("x"), 1, 1, 0, 10, 20, QString());
    EXPECT_TRUE(s->Created().startsWith(DateToStr(Now())));
    EXPECT_EQ(s->windowTitle(), s->Created());
    EXPECT_TRUE(s->lblDateTime->isVisibleTo(s));
}

TEST_F(StickerTest, RestoreRandomPlaceAndHueDrawAfterTheWindowObjectsDraws)
{
    // Creation draws left and top, then the hue (Random(255)), then the
    // restored top and left, in that order.
    m_random.Set({1, 2, 200, 33, 44});
    // The value -1 for left, top and hue, and the empty ID, each ask for a fresh value. The first
    // two draws, 1 and 2, are used up by the constructor; then 200 becomes the hue, 33 the top and
    // 44 the left edge.
    TfrmStick *s = Restore(QStringLiteral("x"), 1, 1, 0, -1, -1, QStringLiteral("c"), -1, QString());
    const QSize screen = Screen();
    // The last two bounds are the screen size less the window size, 160 high and 225 wide, so a
    // random place keeps the whole note on the screen. The top is drawn before the left edge, the
    // reverse of the constructor.
    EXPECT_EQ(m_random.Asked(), (std::vector<int>{100, 100, 255, screen.height() - 160, screen.width() - 225}));
    EXPECT_EQ(s->ColorIndex, 200);
    EXPECT_EQ(s->pos(), QPoint(44, 33));
    // A new identifier from the hue now in force.
    EXPECT_TRUE(s->ID.startsWith(QLatin1String("200")));
    // Three digits of the hue 200 and twelve of the moment make 15 characters.
    EXPECT_EQ(s->ID.size(), 15);
}

TEST_F(StickerTest, RestorePlacementTable)
{
    struct Case
    {
        int left, top;
        QPoint expected;
    };
    const QSize screen = Screen();
    // Too far down or right is pulled back until the whole note fits. A note partly off the left
    // or top edge, such as (-30, -10), stays there, while one wholly outside, at (-225, -160),
    // goes to (0, 0).
    const Case cases[] = {
        {300, 5000, QPoint(300, screen.height() - 160)},
        {5000, 40, QPoint(screen.width() - 225, 40)},
        {-30, -10, QPoint(-30, -10)},
        {-225, -160, QPoint(0, 0)},
        {0, 0, QPoint(0, 0)},
    };
    for (const Case &c : cases) {
        TfrmStick *s = Restore(QStringLiteral("x"), 1, 1, 0, c.left, c.top);
        EXPECT_EQ(s->pos(), c.expected) << c.left << "," << c.top;
        // SavedLeft keeps the stored value even where the window was moved. In the second case the
        // note stands at screen width - 225 while SavedLeft is still 5000.
        EXPECT_EQ(s->SavedLeft, c.left);
    }
}

TEST_F(StickerTest, RestoreRolledIsPlacedWithTheRolledSize)
{
    // The roll has to take effect before the placement. With the rolled height of 48 the top of
    // 5000 becomes screen height - 48; with the full height it would end up 112 pixels higher.
    TfrmStick *s = Restore(QStringLiteral("x"), 2, 1, 0, 100, 5000);
    EXPECT_EQ(s->FormStatus, 2);
    EXPECT_EQ(s->size(), QSize(238, 48));
    EXPECT_EQ(s->y(), Screen().height() - 48);
    // A restored rolled note was never new: no shift, but the rolled outline.
    EXPECT_EQ(s->x(), 100);
    // The outline is computed from the body picture by leaving out its white pixels, so it has to
    // be set again whenever the picture changes shape.
    EXPECT_EQ(s->mask(), RegionFromBitmap(s->BodyBitmap, qRgb(255, 255, 255)));
    EXPECT_FALSE(s->Label1->isVisibleTo(s));
    // The rolled window is 238 - 225 = 13 pixels wider, and the close button moves along by the
    // same amount, from 206 to 219.
    EXPECT_EQ(s->btnClose->x(), 219);
    // The note survived the roll that happened before it was set.
    EXPECT_EQ(s->Note(), "x");
}

TEST_F(StickerTest, RestoreSlidShowsTheStripAndRemembersWhereToGoBack)
{
    TfrmStick *s = Restore(QStringLiteral("slid"), 1, 2, 0, 300, 50);
    EXPECT_EQ(s->PosStatus, 2);
    // The strip is 20 pixels wide at the right edge of the screen. Top and height stay those of
    // the full note, so sliding back only has to restore the left edge and the width.
    EXPECT_EQ(s->geometry(), QRect(Screen().width() - 20, 50, 20, 160));
    EXPECT_EQ(s->SavedLeft, 300);
    EXPECT_EQ(s->Note(), "slid");
    s->SetPosStatus(1);
    EXPECT_EQ(s->geometry(), QRect(300, 50, 225, 160));
    EXPECT_TRUE(s->Label1->isVisibleTo(s));
}

TEST_F(StickerTest, RestoreHiddenStaysHiddenAndNotShownYet)
{
    TfrmStick *s = Restore(QStringLiteral("x"), 1, 1, 1);
    EXPECT_EQ(s->VisibleStatus, 1);
    EXPECT_FALSE(s->isVisible());
    // A hidden note has not been through its first showing. The work tied to that, such as taking
    // the translucency settings, is still to come when the user makes it visible.
    EXPECT_FALSE(s->WasShown());
    EXPECT_EQ(host().Stickers.size(), 1);
}

TEST_F(StickerTest, RestoreWithMultiColourOffUsesHueZeroAndButtons35)
{
    host().Settings.MultiColor = false;
    // The stored hue of 180 is ignored while multi-colour is off, and the new identifier is built
    // from the 0 in force and not from the 180 in the record.
    TfrmStick *s = Restore(QStringLiteral("x"), 1, 1, 0, 10, 20, QStringLiteral("c"), 180, QString());
    EXPECT_EQ(s->ColorIndex, 0);
    EXPECT_EQ(s->ButtonHue, 35);
    EXPECT_EQ(s->BodyBitmap, StickerPictures::instance().original(StickerPicture::FullBody));
    EXPECT_TRUE(s->ID.startsWith(QLatin1String("0")));
    EXPECT_EQ(s->ID.size(), 13);
}

// An alarm with every field away from its default.
TAlarmRecord EveryAlarmField()
{
    // Built by hand field by field, so a field that restoring or recording drops shows up as a
    // difference. A new field of TAlarmRecord should be given a value here too, or the round trip
    // does not cover it.
    TAlarmRecord alarm;
    alarm.AlarmEnabled = true;
    alarm.AlarmTime = EncodeDateTime(QDate(2030, 5, 6), QTime(7, 8));
    alarm.PlaySound = true;
    alarm.SoundFile = QStringLiteral("/x/bell.wav");
    alarm.NoticeCount = 4;
    // The half is exact in binary, so the value can later be compared with EXPECT_EQ and needs no
    // tolerance.
    alarm.ExpiredTime = 12345.5;
    alarm.ScreenCenter = true;
    alarm.BlinkIcon = true;
    return alarm;
}

TEST_F(StickerTest, RestoreCarriesTheAlarmAndTheSender)
{
    const TAlarmRecord alarm = EveryAlarmField();
    TfrmStick *s = Restore(QStringLiteral("x"), 1, 1, 0, 10, 20, QStringLiteral("c"), 85, QStringLiteral("id1"), false,
                           alarm, QStringLiteral("10.0.0.7"), QStringLiteral("ann on desk"));
    EXPECT_TRUE(s->AlarmEnabled);
    ASSERT_TRUE(s->AlarmImage) << "shown, so made";
    EXPECT_TRUE(s->AlarmImage->isVisibleTo(s));
    EXPECT_TRUE(s->lblAlarmTime->isVisibleTo(s));
    EXPECT_EQ(s->AlarmTime, alarm.AlarmTime);
    // The label has to follow the time of the restored alarm, whichever of the two is set first,
    // since it is created on demand when the alarm is switched on.
    EXPECT_EQ(s->lblAlarmTime->text(), pv::AlarmTimeCaption(alarm.AlarmTime));
    EXPECT_TRUE(s->PlaySound);
    EXPECT_EQ(s->SoundFile, "/x/bell.wav");
    EXPECT_EQ(s->NoticeCount, 4);
    EXPECT_EQ(s->ExpiredTime, 12345.5);
    EXPECT_TRUE(s->ScreenCenter);
    EXPECT_TRUE(s->BlinkIcon);
    EXPECT_EQ(s->RemoteIP(), "10.0.0.7");
    EXPECT_EQ(s->FromUser(), "ann on desk");
    ASSERT_TRUE(s->lblRemoteIP);
    EXPECT_TRUE(s->lblRemoteIP->isVisibleTo(s));
    EXPECT_EQ(s->lblRemoteIP->text(), "10.0.0.7");
    EXPECT_EQ(s->lblRemoteIP->toolTip(), "ann on desk");
    EXPECT_FALSE(s->AlphaBlend());
    EXPECT_DOUBLE_EQ(s->windowOpacity(), 1.0);
}

// The record a window gives back restores a window that gives back the same
// record: what the store and the sender keep of a note survives a restart.
TEST_F(StickerTest, RecordRoundTripsThroughRestoreSticker)
{
    const TAlarmRecord alarm = EveryAlarmField();
    TAlarmRecord alarmOff = alarm; // switched off: the rest stays with the note
    // Only the switch differs from the full alarm. The record has to carry the time, sound and the
    // other fields all the same, so that switching the alarm on again finds them.
    alarmOff.AlarmEnabled = false;

    using Change = std::function<void(pv::NoteRecord &)>;
    // One pass: note alters a plain record, the record is restored, act works on the window, and
    // expected alters a copy of the input record to what Record should return. An empty function
    // means no change at that stage.
    struct Case
    {
        const char *name;
        Change note; // made from the plain note below
        // What the user then does to the restored window.
        std::function<void(TfrmStick *)> act;
        // The record the window gives back, from the one it was restored with.
        Change expected;
    };
    const Case cases[] = {
        {"plain", {}, {}, {}},
        {"typed ^^, a caret before a line break, blanks at the ends",
         [](auto &r) { r.Note = QStringLiteral(" C^^D\n^\r\n^^\t"); }, {}, {}},
        {"empty text", [](auto &r) { r.Note.clear(); }, {}, {}},
        {"alarm set",
         [&](auto &r) {
             // The lambda captures the alarm by reference, which is fine because the table and the
             // alarm live in the same function.
             r.Alarm = alarm;
             r.ExpIndex = 3;
         },
         {}, {}},
        {"alarm off with its fields", [&](auto &r) { r.Alarm = alarmOff; }, {}, {}},
        {"new",
         [](auto &r) {
             r.FormStatus = 0;
             r.PosStatus = 0;
         },
         {}, [](auto &r) { r.PosStatus = 1; }}, // being made reads as in place
        {"rolled up", [](auto &r) { r.FormStatus = 2; }, {}, {}},
        {"slid, with the left edge it slides back to",
         [](auto &r) {
             // For a slid note the record holds the left edge to go back to, not that of the
             // strip. Storing the strip's own x would make the note come back at the screen edge
             // after a restart.
             r.PosStatus = 2;
             r.Left = 300;
         },
         {}, {}},
        {"rolled and slid",
         [](auto &r) {
             r.FormStatus = 2;
             r.PosStatus = 2;
         },
         {}, {}},
        {"hidden", [](auto &r) { r.VisibleStatus = 1; }, {}, {}},
        {"opaque", [](auto &r) { r.AlphaBlend = false; }, {}, {}},
        {"from another computer",
         [](auto &r) {
             r.RemoteIP = QStringLiteral("127.0.0.9");
             r.FromUser = QStringLiteral("From ann");
         },
         {}, {}},
        {"slid, rolled and retyped in the window", {},
         [](TfrmStick *s) {
             // Text set while the note is slid and rolled must reach the record although the label
             // is hidden, and its line break must stay CR LF.
             s->SetPosStatus(2);
             s->SetFormStatus(2);
             s->SetNote(QStringLiteral("x^^y\r\n"));
         },
         [](auto &r) {
             r.FormStatus = 2;
             r.PosStatus = 2;
             r.Note = QStringLiteral("x^^y\r\n");
         }},
        {"normal, not on top", [](auto &r) { r.StayOnTop = false; }, {}, {}},
        {"rolled up and normal",
         [](auto &r) {
             r.FormStatus = 2;
             r.StayOnTop = false;
         },
         {}, {}},
        {"made normal in the window", {}, [](TfrmStick *s) { s->ToggleOnTop(); },
         [](auto &r) { r.StayOnTop = false; }},
        {"alarm set in the window", {}, [&](TfrmStick *s) { s->SetAlarm(alarm, 5); },
         [&](auto &r) {
             r.Alarm = alarm;
             r.ExpIndex = 5;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The place (100, 50) lies well inside the screen, so the placement rules do not move the
        // note and left and top come back unchanged. Fields not named here keep the defaults of
        // NoteRecord.
        pv::NoteRecord note{.Note = QStringLiteral("one\r\ntwo"), .Left = 100, .Top = 50,
                            .Created = QStringLiteral("1.2.2024 (10:00)"), .ColorIndex = 85,
                            .ID = QStringLiteral("85010224100000"), .ExpIndex = 1};
        // Calling an empty std::function throws, so each stage is checked before it is run.
        if (c.note)
            c.note(note);
        pv::NoteRecord expected = note;
        if (c.expected)
            c.expected(expected);

        TfrmStick *first = RestoreSticker(m_stickers, note);
        if (c.act)
            c.act(first);
        const pv::NoteRecord taken = first->Record();
        EXPECT_EQ(taken, expected);
        // The first window has to go before the second restore. The ID check further down concerns
        // a note that is alone in the list, which the assertion after this line makes sure of.
        delete first;
        ASSERT_TRUE(host().Stickers.isEmpty());

        TfrmStick *again = RestoreSticker(m_stickers, taken);
        // Compared with the record just taken and not with the table, so this shows that a second
        // store and restore changes nothing more, even where the first one normalised a value.
        EXPECT_EQ(again->Record(), taken);
        EXPECT_EQ(again->ID, note.ID) << "the only open note keeps its ID";
        delete again;
    }
}

TEST_F(StickerTest, RestoreShowsTheAttachmentIconOnlyForAFolderWithFiles)
{
    // The folder and its files have to be there before the note is restored, because restoring
    // reads the list of names and decides on the icon.
    const QString id = QStringLiteral("35010124000000");
    QDir(m_documents.path()).mkpath(id);
    for (const char *name : {"one.txt", "two.bin"}) {
        QFile f(m_documents.filePath(id + QLatin1Char('/') + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TfrmStick *with = Restore(QStringLiteral("x"), 1, 1, 0, 0, 0, QStringLiteral("c"), 35, id);
    ASSERT_TRUE(with->AttachmentNames.has_value());
    EXPECT_EQ(*with->AttachmentNames, (QStringList{"one.txt", "two.bin"}));
    ASSERT_TRUE(with->AttachImage);
    EXPECT_TRUE(with->AttachImage->isVisibleTo(with));

    // Three cases are kept apart: a folder with files gives names and an icon, an empty folder
    // gives an empty list and no icon, and a missing folder gives no list at all.
    QDir(m_documents.path()).mkpath(QStringLiteral("empty"));
    TfrmStick *empty = Restore(QStringLiteral("x"), 1, 1, 0, 0, 0, QStringLiteral("c"), 35, QStringLiteral("empty"));
    ASSERT_TRUE(empty->AttachmentNames.has_value());
    EXPECT_TRUE(empty->AttachmentNames->isEmpty());
    EXPECT_FALSE(empty->AttachImage) << "never shown, never made";

    TfrmStick *none = Restore(QStringLiteral("x"), 1, 1, 0, 0, 0, QStringLiteral("c"), 35, QStringLiteral("missing"));
    EXPECT_FALSE(none->AttachmentNames.has_value());
    EXPECT_FALSE(none->MakeAttachImage()->isVisibleTo(none));
}

TEST_F(StickerTest, RestoreReadsStatesOutsideTheirSetsAsTheOrdinaryOnes)
{
    // Form 9 reads as full, position 0 as in place and visible 7 as shown, so a damaged record
    // still gives a note the user can see.
    TfrmStick *s = Restore(QStringLiteral("x"), 9, 0, 7);
    EXPECT_EQ(s->FormStatus, 1);
    EXPECT_EQ(s->PosStatus, 1);
    EXPECT_EQ(s->VisibleStatus, 0);
    EXPECT_TRUE(s->isVisible());
}

// Most notes are never edited and their menu never opened: both are made
// on first use, and until then everything behaves as if they were there.
TEST_F(StickerTest, RestoredNoteMakesItsEditorAndMenuOnFirstUse)
{
    TfrmStick *s = Restore(QStringLiteral("stored\ntext"));
    EXPECT_EQ(s->Memo1, nullptr);
    EXPECT_EQ(s->PopupMenu1, nullptr);
    EXPECT_EQ(s->findChild<QPlainTextEdit *>(), nullptr);
    // Rolling, sliding and ending an edit commit nothing without an editor.
    s->SetFormStatus(2);
    // Each change of shape ends a running edit and would commit the editor's text. With no editor
    // there is nothing to commit, and creating one only to find that out would defeat its late
    // creation.
    s->SetFormStatus(1);
    s->SetPosStatus(2);
    s->SetPosStatus(1);
    s->SetEditState(0);
    EXPECT_EQ(s->Note(), "stored\ntext");
    EXPECT_EQ(s->Memo1, nullptr);

    // Made later: hidden, in place, in the note's font and colours, holding the marker.
    pv::StickMemo *memo = s->MakeMemo();
    // A second call has to return the same object. Callers keep using Memo1 and MakeMemo side by
    // side, and a second editor would hold its own text.
    EXPECT_EQ(s->MakeMemo(), memo);
    EXPECT_EQ(memo->objectName(), "Memo1");
    EXPECT_FALSE(memo->isVisibleTo(s));
    EXPECT_EQ(memo->geometry(), QRect(2, 20, 221, 121));
    EXPECT_EQ(memo->font(), s->Label1->font());
    EXPECT_EQ(memo->palette().color(QPalette::Base), s->MC.body);
    EXPECT_EQ(memo->palette().color(QPalette::Text), s->Label1->palette().color(QPalette::WindowText));
    EXPECT_EQ(memo->toPlainText(), "{...}");
    // And it follows later changes.
    s->SetNoteFont(pv::NoteFont(QStringLiteral("DejaVu Serif"), 0, 17), QColor(1, 2, 3));
    // The editor was created before this font change. Font and colour therefore have to be passed
    // on to an existing editor as well as read when a new one is made.
    EXPECT_EQ(memo->font().pointSize(), 17);
    EXPECT_EQ(memo->palette().color(QPalette::Text), QColor(1, 2, 3));

    // Opening the menu makes it, once.
    s->PopupMenu1Popup();
    QMenu *menu = s->PopupMenu1;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(s->MakeMenu(), menu);
    EXPECT_EQ(menu->objectName(), "PopupMenu1");
    // QMenu counts separators as actions too, so adding an item or a separator changes this
    // number.
    EXPECT_EQ(menu->actions().size(), 18);
}

TEST_F(StickerTest, RestoredNewNoteOpensItsEditorOnFirstShowing)
{
    // Form status 0 marks the note as still new, so its first showing opens the editor. The editor
    // starts with the stored draft, not with the marker.
    TfrmStick *s = Restore(QStringLiteral("draft"), 0);
    EXPECT_EQ(s->FormStatus, 0);
    EXPECT_EQ(s->EditState, 1);
    EXPECT_EQ(s->Memo1->toPlainText(), "draft");
}

// ---- Colours and pictures ------------------------------------------------------------------

TEST_F(StickerTest, SetColorIndexDerivesEveryColourFromTheBody)
{
    TfrmStick *s = Loose();
    // With index 0 the scheme starts from the unchanged body picture. The numbers below are
    // therefore fixed, and a change to how one colour is derived shows in its own line.
    s->SetColorIndex(0); // the body keeps its own picture: sample (246, 226, 144)
    EXPECT_EQ(s->ColorIndex, 0);
    EXPECT_EQ(s->MC.body, QColor(246, 226, 144));
    EXPECT_EQ(s->MC.menuColor, QColor(251, 242, 202));
    EXPECT_EQ(s->MC.iconBarColorStart, QColor(246, 226, 144));
    EXPECT_EQ(s->MC.iconBarColorStop, QColor(251, 242, 202));
    EXPECT_EQ(s->MC.selectionColorStart, QColor(246, 226, 144));
    EXPECT_EQ(s->MC.selectionColorStop, QColor(245, 222, 128));
    EXPECT_EQ(s->MC.selectionFrameColor, QColor(223, 189, 49));
    EXPECT_EQ(s->MC.smallLabelColor, QColor(99, 86, 33));
    EXPECT_EQ(s->palette().color(QPalette::Window), QColor(246, 226, 144));
    EXPECT_EQ(s->MakeMemo()->palette().color(QPalette::Base), QColor(246, 226, 144));
    EXPECT_EQ(s->lblCaption->palette().color(QPalette::Window), QColor(246, 226, 144));
    // Needed before the loop, which reads lblAlarmTime directly. The remote label is created
    // inside the list itself.
    s->MakeAlarmImage();
    for (QLabel *label : {s->lblDateTime, s->lblAlarmTime, s->MakeRemoteLabel()})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(99, 86, 33)) << label->objectName().toStdString();
    s->PopupMenu1Popup();
    // The style sheet holds the menu colour checked above: 251, 242, 202 is fb, f2, ca in
    // hexadecimal.
    EXPECT_TRUE(s->PopupMenu1->styleSheet().contains(QStringLiteral("#fbf2ca")));
}

TEST_F(StickerTest, RecolouredStickerTakesItsColoursFromTheRecolouredBody)
{
    m_random.Set({0, 0, 17}); // hue 85
    TfrmStick *s = NewSticker(m_stickers, QPoint());
    EXPECT_EQ(s->ColorIndex, 85);
    EXPECT_EQ(s->MC.body, QColor(146, 246, 148));
    EXPECT_EQ(s->Memo1->palette().color(QPalette::Base), QColor(146, 246, 148));
    // The colours come from a sample of the recoloured body. They have to agree with the scheme
    // worked out from the hue alone, so that both ways of getting the colours give one result.
    EXPECT_EQ(s->MC, pv::StickerSchemeFor(85, true));
}

// A note hands the window manager the program's icon in its two small sizes
// only: the full set was a tenth of the start-up of many notes.
TEST_F(StickerTest, WindowIconIsTheProgramIconInTwoSmallSizes)
{
    TfrmStick *s = NewSticker(m_stickers, QPoint());
    const QIcon icon = s->windowIcon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));
    // Comparing the pixels makes sure that the two small pictures are those of the program's icon
    // and not merely of the right size.
    for (int size : {16, 32})
        EXPECT_EQ(icon.pixmap(size).toImage(), pv::ApplicationIcon().pixmap(size).toImage()) << size;
}

TEST_F(StickerTest, PaintingShowsTheBodyPicture)
{
    m_random.Set({0, 0, 17});
    TfrmStick *s = NewSticker(m_stickers, QPoint());
    // The new sticker opens with its editor over the body, so the edit is ended first. Otherwise
    // the sampled point would show the editor instead of the picture.
    s->SetEditState(0);
    const QImage shot = s->grab().toImage();
    EXPECT_EQ(shot.pixelColor(75, 53), QColor(146, 246, 148));
    EXPECT_EQ(shot.pixelColor(0, 0), s->BodyBitmap.pixelColor(0, 0));
}

TEST_F(StickerTest, CaptionButtonsShowTheirPressedLookWhileTheButtonIsDown)
{
    TfrmStick *s = NewSticker(m_stickers, QPoint());
    for (pv::StickImage *button : {s->btnRoll, s->btnTop, s->btnSlide, s->btnClose}) {
        EXPECT_TRUE(button->Transparent());
        // The buttons measure 16 by 16, so (8, 8) is the middle, while (40, 40) further down lies
        // outside. A release outside gives no click, which keeps the loop from rolling, sliding or
        // closing the sticker.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(8, 8));
        EXPECT_FALSE(button->Transparent()) << button->objectName().toStdString();
        // Released outside: no click, the normal look comes back.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 40));
        EXPECT_TRUE(button->Transparent());
    }
    // The pressed look draws the picture's background.
    s->btnClose->SetTransparent(false);
    const QImage pressed = s->btnClose->Picture().toImage();
    // The corner pixel at (0, 15) belongs to the picture's background. It is opaque in the pressed
    // look and fully transparent in the normal one, which tells the two pictures apart.
    EXPECT_EQ(qAlpha(pressed.pixel(0, 15)), 255);
    s->btnClose->SetTransparent(true);
    EXPECT_EQ(qAlpha(s->btnClose->Picture().toImage().pixel(0, 15)), 0);
    // The menu button has no pressed look.
    QTest::mousePress(s->btnSys, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(s->btnSys->Transparent());
    // Pressing the menu button opened the menu, which also created it. It is hidden so that an
    // open popup does not take the input of what follows.
    s->PopupMenu1->hide();
}

// The pressed look of a recoloured button is fetched when first needed; it
// must still be the pressed look of the button's current hue.
TEST_F(StickerTest, PressedLookFollowsTheButtonHue)
{
    TfrmStick *s = NewSticker(m_stickers, QPoint());
    StickerPictures &pictures = StickerPictures::instance();
    auto image = [](const QPixmap &p) { return p.toImage().convertToFormat(QImage::Format_ARGB32); };

    // Three orders of events are tried: hue set while the button is up and then pressed, hue
    // changed while it is down, and hue changed again while up. A pressed picture kept from an
    // older hue would fail the second or the third.
    s->RecolourButtons(85);
    s->btnClose->SetTransparent(false);
    EXPECT_EQ(image(s->btnClose->Picture()), image(pictures.opaquePixmap(StickerPicture::BtnClose, 85)));
    EXPECT_EQ(image(s->btnClose->pixmap()), image(pictures.opaquePixmap(StickerPicture::BtnClose, 85)));
    // A new hue while the button is down shows the new hue's pressed look.
    s->RecolourButtons(170);
    // Here pixmap() is what the button displays, as opposed to Picture(). The button is already
    // down, so the displayed picture has to be exchanged at once and not only at the next press.
    EXPECT_EQ(image(s->btnClose->pixmap()), image(pictures.opaquePixmap(StickerPicture::BtnClose, 170)));
    s->btnClose->SetTransparent(true);
    EXPECT_EQ(image(s->btnClose->pixmap()), image(pictures.transparentPixmap(StickerPicture::BtnClose, 170)));
    // Changed while up, the first press shows the latest hue.
    s->RecolourButtons(20);
    s->btnClose->SetTransparent(false);
    EXPECT_EQ(image(s->btnClose->pixmap()), image(pictures.opaquePixmap(StickerPicture::BtnClose, 20)));
    s->btnClose->SetTransparent(true);
}

// ---- Editing ----------------------------------------------------------------------------

class EditorTest : public StickerTest
{
protected:
    // A new sticker opens its editor on its first showing, so nothing needs to be clicked. The
    // check is an EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    TfrmStick *NewEditing()
    {
        TfrmStick *s = NewSticker(m_stickers, QPoint());
        EXPECT_EQ(s->EditState, 1);
        return s;
    }
};

TEST_F(EditorTest, TypingAndEnterCommitsAndTheNewStickerBecomesFull)
{
    TfrmStick *s = NewEditing();
    QTest::keyClicks(s->Memo1, QStringLiteral("abc"));
    // Enter ends the edit and also turns form status 0 into 1. Losing the activation commits the
    // text too but leaves the status at 0, as DeactivationCommitsWhatWasTyped shows.
    QTest::keyClick(s->Memo1, Qt::Key_Return);
    EXPECT_EQ(s->Note(), "abc");
    EXPECT_EQ(s->Label1->text(), "abc");
    EXPECT_EQ(s->FormStatus, 1);
    EXPECT_EQ(s->EditState, 0);
    EXPECT_FALSE(s->Memo1->isVisible());
    EXPECT_FALSE(s->lblNewNote->isVisible());
    EXPECT_TRUE(s->lblDateTime->isVisible());
    EXPECT_EQ(host().ManagerRefreshCount, 1);
}

TEST_F(EditorTest, EnterWithModifiersOtherThanCtrlAloneCommits)
{
    for (Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::AltModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
        // Each set of modifiers gets its own sticker, because the first commit makes it full and
        // the following pass would no longer test a new one.
        TfrmStick *s = NewEditing();
        QTest::keyClicks(s->Memo1, QStringLiteral("x"));
        QTest::keyClick(s->Memo1, Qt::Key_Return, mods);
        EXPECT_EQ(s->Note(), "x") << int(mods);
        EXPECT_EQ(s->EditState, 0);
        EXPECT_EQ(s->FormStatus, 1);
    }
    TfrmStick *s = NewEditing();
    QTest::keyClicks(s->Memo1, QStringLiteral("y"));
    QTest::keyClick(s->Memo1, Qt::Key_Enter, Qt::KeypadModifier); // the keypad's Enter
    EXPECT_EQ(s->Note(), "y");
}

TEST_F(EditorTest, CtrlEnterStartsANewLineAndTheNoteKeepsCrLf)
{
    TfrmStick *s = NewEditing();
    QTest::keyClicks(s->Memo1, QStringLiteral("ab"));
    // Ctrl alone is the one combination that inserts a line break; with Shift added, Enter commits
    // as usual.
    QTest::keyClick(s->Memo1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(s->EditState, 1);
    EXPECT_TRUE(s->Memo1->isVisible());
    QTest::keyClicks(s->Memo1, QStringLiteral("cd"));
    QTest::keyClick(s->Memo1, Qt::Key_Return);
    // The editor and the label work with a plain line feed, while the committed note holds CR LF.
    // Text read from the editor therefore cannot be compared with Note() directly once it has more
    // than one line.
    EXPECT_EQ(s->Note(), "ab\r\ncd");
    EXPECT_EQ(s->Label1->text(), "ab\ncd");
}

TEST_F(EditorTest, EscOnANeverWrittenStickerClosesIt)
{
    // QPointer turns null when the object is destroyed, so the test can ask about the sticker
    // after it is gone. A plain pointer would dangle there.
    QPointer<TfrmStick> s = NewEditing();
    QTest::keyClicks(s->Memo1, QStringLiteral("abc"));
    QTest::keyClick(s->Memo1, Qt::Key_Escape);
    // Esc only schedules the deletion. Until the event is delivered the pointer stays set and the
    // sticker stays in the list.
    FlushDeletes();
    EXPECT_TRUE(s.isNull());
    EXPECT_TRUE(host().Stickers.isEmpty());
    EXPECT_EQ(host().ChangeCount, 2); // made, then gone
}

TEST_F(EditorTest, EscRevertsToTheLastCommittedText)
{
    TfrmStick *s = NewEditing();
    QTest::keyClicks(s->Memo1, QStringLiteral("first"));
    QTest::keyClick(s->Memo1, Qt::Key_Return);
    // The sticker has been committed once and is full by now. Esc therefore ends the edit and
    // restores the text, instead of closing the sticker as it does for one never written.
    s->SetEditState(1);
    EXPECT_EQ(s->Memo1->toPlainText(), "first");
    QTest::keyClicks(s->Memo1, QStringLiteral(" and more"));
    QTest::keyClick(s->Memo1, Qt::Key_Escape);
    FlushDeletes();
    ASSERT_EQ(host().Stickers.size(), 1);
    EXPECT_EQ(s->Note(), "first");
    EXPECT_EQ(s->EditState, 0);
    EXPECT_EQ(s->FormStatus, 1);
    EXPECT_FALSE(s->Memo1->isVisible());
}

// A note the store could not keep whole is refused at the edit, with a word.
TEST_F(EditorTest, AnEditThatMakesTheNoteTooLongForTheStoreIsRefused)
{
    TfrmStick *s = NewEditing();
    // Just within the bound once line breaks count as "^^": lines of a pasted log.
    const QString line = QString(98, u'a') + "\n"; // 100 bytes stored
    // The count leaves at least 10 bytes of MaxLineBytes free, because the division rounds down.
    // The two assertions then confirm that this text fits and that a hundred characters more do
    // not, so the test holds if the limit changes.
    QString big = line.repeated((IniFile::MaxLineBytes - 10) / 100);
    ASSERT_TRUE(pv::NoteFitsStore(big));
    ASSERT_FALSE(pv::NoteFitsStore(big + QString(100, u'c')));
    s->Memo1->insertPlainText(big);
    EXPECT_EQ(s->Memo1->toPlainText(), big);
    EXPECT_EQ(s->findChild<QMessageBox *>("NoteTooLongBox"), nullptr);

    s->Memo1->insertPlainText(QString(100, u'c')); // a paste past the bound
    EXPECT_EQ(s->Memo1->toPlainText(), big) << "the text before the refused paste";
    // The message box is found by its object name among the sticker's children. It must be opened
    // without blocking: the insert above has already returned, and a box with its own event loop
    // would have waited there for a user.
    auto *box = s->findChild<QMessageBox *>("NoteTooLongBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), pv::NoteTooLongMessage);
    box->accept();

    QTest::keyClick(s->Memo1, Qt::Key_Return);
    // The text accepted before the paste is still committed in full, with each line feed turned
    // into CR LF. QString(big) makes a copy, as replace changes the string it is called on.
    EXPECT_EQ(s->Note(), QString(big).replace("\n", "\r\n"));
    FlushDeletes();
}

// A note that came longer than the store's bound (from another computer)
// opens whole in the editor, can be shortened, and Esc keeps it as it was.
TEST_F(EditorTest, ANoteAlreadyTooLongOpensWholeAndCanBeShortened)
{
    TfrmStick *s = Restore(QStringLiteral("short"));
    const QString line = QString(98, u'a') + "\n";
    const QString tooLong = line.repeated(IniFile::MaxLineBytes / 100 + 10);
    ASSERT_FALSE(pv::NoteFitsStore(tooLong));
    // SetNote applies no limit; only edits are checked. A long note received from elsewhere is
    // thus kept whole, about ten lines beyond the limit here.
    s->SetNote(tooLong);

    s->SetEditState(1);
    EXPECT_EQ(s->Memo1->toPlainText(), tooLong);
    QTest::keyClick(s->Memo1, Qt::Key_Escape);
    EXPECT_EQ(QString(s->Note()).replace("\r\n", "\n"), tooLong) << "the whole note, in either line-break form";

    s->SetEditState(1);
    // One character less still leaves the text far above the limit. It is accepted because it
    // makes the text shorter, while the x typed next makes it longer and is refused.
    QTest::keyClick(s->Memo1, Qt::Key_Backspace);
    EXPECT_EQ(s->Memo1->toPlainText(), tooLong.chopped(1)) << "shortening is kept";
    QTest::keyClicks(s->Memo1, QStringLiteral("x"));
    EXPECT_EQ(s->Memo1->toPlainText(), tooLong.chopped(1)) << "growing it again is refused";
    auto *box = s->findChild<QMessageBox *>("NoteTooLongBox");
    ASSERT_NE(box, nullptr);
    box->accept();
    FlushDeletes();
}

// A note of a megabyte shows what fits its label without laying out the rest;
// the note itself stays whole.
TEST_F(EditorTest, ALongNoteShowsWhatItsLabelHoldsAndKeepsTheRest)
{
    TfrmStick *s = Restore(QStringLiteral("short"));
    const struct
    {
        const char *name;
        QString note;
    } cases[] = {
        {"one long line", QString(1000 * 1000, u'w')},
        {"many lines", QStringLiteral("line of text\n").repeated(80 * 1000)},
        {"long lines", (QString(5000, u'v') + u'\n').repeated(200)},
    };
    for (const auto &c : cases) {
        s->SetNote(c.note);
        EXPECT_EQ(s->Note(), c.note) << c.name;
        const QString shown = s->Label1->text();
        // The longest input has a million characters, so the bound shows that the label receives
        // only a small part, while Note() above still returns everything.
        EXPECT_LT(shown.size(), 20000) << c.name;
        EXPECT_TRUE(c.note.startsWith(shown.left(shown.indexOf(u'\n')))) << c.name;
        // The first lines are there, each as far as the label can show it.
        const QStringList lines = shown.split(u'\n');
        // The label gets at least six lines, or all of them when the note has fewer. The single
        // long line gives min(1, 6) = 1.
        EXPECT_GE(lines.size(), std::min<qsizetype>(c.note.count(u'\n') + 1, 6)) << c.name;
        // The first line must reach the label whole or with at least two characters per pixel of
        // label width, 406 at 203 pixels. That is more than one row can show, so the cut stays out
        // of sight.
        EXPECT_GE(lines[0].size(), std::min<qsizetype>(c.note.indexOf(u'\n') < 0 ? c.note.size() : c.note.indexOf(u'\n'),
                                                        2 * s->Label1->width()))
            << c.name;
    }
    // A short note shows whole.
    s->SetNote(QStringLiteral("a\nb"));
    EXPECT_EQ(s->Label1->text(), QStringLiteral("a\nb"));
    FlushDeletes();
}

// A note longer than its label says that more follows and scrolls with the
// wheel, line by line, from its first line to where its end shows; the note
// keeps its size.
class LongNoteTest : public StickerTest
{
protected:
    // A turn of the wheel over the text, as the desktop sends it (a notch is
    // 120; away from the user is positive, up the text).
    static void Wheel(TfrmStick *s, int angle)
    {
        // A point inside the text label, in its own coordinates. The event needs the global
        // position as well, which is worked out from the same point.
        const QPointF at(50, 40);
        QWheelEvent event(at, s->Label1->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As from the desktop (sendEvent would make it the program's own):
        // it goes on to the window when the label leaves it.
        QSpontaneKeyEvent::setSpontaneous(&event);
        // Delivered through notify so that the spontaneous mark set above survives. The label does
        // not handle the turn itself; the event has to travel on to the sticker, which scrolls.
        qApp->notify(s->Label1, &event);
    }
    // The margin right of the text, where the marks are, as painted.
    static QImage Margin(TfrmStick *s, bool top)
    {
        // The label covers x 12 to 214 and y 25 to 138, so with a width of 225 the margin is 10
        // pixels wide from x = 215. The upper square spans y 25 to 40 and the lower one y 123 to
        // 138.
        const QRect text = s->Label1->geometry();
        const QRect margin(text.right() + 1, top ? text.top() : text.bottom() - 15, s->width() - text.right() - 1, 16);
        return s->grab(margin).toImage().convertToFormat(QImage::Format_RGB32);
    }
    static bool Marked(TfrmStick *s, bool top)
    {
        const QRect text = s->Label1->geometry();
        const QRect margin(text.right() + 1, top ? text.top() : text.bottom() - 15, s->width() - text.right() - 1, 16);
        // Without a mark the margin is bare body picture. Any difference between what is painted
        // and the same part of that picture counts as a mark, so the test does not depend on how
        // the mark looks.
        return Margin(s, top) != s->BodyBitmap.copy(margin).convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(LongNoteTest, ALongNoteMarksThatMoreFollowsAndTheWheelScrollsIt)
{
    QString note;
    for (int i = 0; note.size() < 5000; ++i)
        note += QStringLiteral("word%1 ").arg(i);
    // The text is cut to 4990 characters and the ending adds 8, which makes 4998. The last word
    // occurs nowhere else, so finding it in the label proves that the end has been reached.
    note = note.left(4990) + QStringLiteral(" THE-END");
    ASSERT_EQ(note.size(), 4998);
    TfrmStick *s = Restore(QStringLiteral("short"));
    // Waits until the window is really on the screen, before its size is taken and wheel events
    // are sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
    const QSize size = s->size();
    EXPECT_FALSE(Marked(s, false)) << "a short note has no mark";
    EXPECT_FALSE(Marked(s, true));
    Wheel(s, -120);
    EXPECT_EQ(s->Label1->text(), "short") << "nothing to scroll";

    s->SetNote(note);
    const QString first = s->Label1->text();
    EXPECT_TRUE(first.startsWith("word0 word1 "));
    EXPECT_TRUE(s->NoteTextGoesOnBelow());
    EXPECT_TRUE(Marked(s, false)) << "more follows";
    EXPECT_FALSE(Marked(s, true)) << "nothing above";

    // A notch down scrolls a few lines; the label shows the note from there.
    Wheel(s, -120);
    // NoteTextTop is an index into the note: the position of the first character the label shows,
    // and 0 when nothing is scrolled. The line after next checks the label's text against the note
    // from that index on.
    const int top = s->NoteTextTop();
    EXPECT_GT(top, 0);
    EXPECT_EQ(s->Label1->text(), note.mid(top).left(s->Label1->text().size()));
    EXPECT_TRUE(note.at(top - 1) == u' ') << "a line starts at a word";
    EXPECT_TRUE(Marked(s, true)) << "text lies above";
    EXPECT_TRUE(Marked(s, false));
    // Half a notch twice is a notch.
    Wheel(s, -60);
    // A turn of 60 is half a notch and moves nothing yet, but it has to be remembered. Otherwise
    // fine-grained wheels, which send many small turns, would never scroll.
    EXPECT_EQ(s->NoteTextTop(), top);
    Wheel(s, -60);
    EXPECT_GT(s->NoteTextTop(), top);
    // Two whole notches up undo the one notch and the two halves above, so the text is back at
    // index 0.
    Wheel(s, 240);
    EXPECT_EQ(s->Label1->text(), first) << "back at the first line";
    EXPECT_FALSE(Marked(s, true));

    // Down to the end: the last words show, the mark below goes, and turning
    // further changes nothing.
    for (int i = 0; i < 200 && s->NoteTextGoesOnBelow(); ++i)
        Wheel(s, -120);
    // The loop stops as soon as nothing follows below, and at 200 notches in any case, so a scroll
    // that never reaches the end fails here instead of hanging.
    EXPECT_FALSE(s->NoteTextGoesOnBelow());
    EXPECT_TRUE(s->Label1->text().endsWith("THE-END"));
    EXPECT_FALSE(Marked(s, false));
    EXPECT_TRUE(Marked(s, true));
    const int end = s->NoteTextTop();
    Wheel(s, -120);
    // At the end the position must not creep on. Otherwise the last lines could be scrolled out of
    // the label and leave it empty.
    EXPECT_EQ(s->NoteTextTop(), end);
    EXPECT_EQ(s->size(), size) << "the note keeps its size";
    EXPECT_EQ(s->Label1->size(), QSize(203, 114));
    EXPECT_EQ(s->Note(), note) << "scrolling shows, it does not change the note";

    // The whole note is edited, and a slid note shows its start along the strip.
    s->SetEditState(1);
    // The editor is given the note and not the part in the label. Taking the label's text would
    // lose the rest on the next commit.
    EXPECT_EQ(s->Memo1->toPlainText(), note);
    QTest::keyClick(s->Memo1, Qt::Key_Escape);
    EXPECT_EQ(s->Note(), note);
    TfrmStick *restored = Restore(note, 1, 1, 0, 300, 300);
    Wheel(restored, -120);
    ASSERT_GT(restored->NoteTextTop(), 0);
    // Sliding sets the scroll position back to the start, because the strip shows the beginning of
    // the note. The note was scrolled first, so a position left as it was would be noticed.
    restored->SetPosStatus(2);
    EXPECT_EQ(restored->NoteTextTop(), 0);
    EXPECT_TRUE(restored->Label1->text().startsWith("word0 "));
    EXPECT_EQ(restored->Note(), note);
}

// The scroll steps are the label's own lines, also for line feeds, blank
// lines and a word longer than a line.
TEST(NoteScrolling, StepsFollowTheLinesTheLabelShows)
{
    QLabel label;
    label.setWordWrap(true);
    label.setTextFormat(Qt::PlainText);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The same size and alignment as the sticker's text label, so the lines break at the same
    // width of 203 pixels.
    label.resize(203, 114);
    const QFont font = label.font();
    const QString texts[] = {
        QStringLiteral("short line\n\nafter a blank line\nand some more words to wrap around the label's width here"),
        QString(300, u'x') + QStringLiteral(" tail words"),
        QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Every line start walked down and back up again.
        QList<int> starts{0};
        // The limit of 100 lines only guards against a step that does not advance. The normal way
        // out is a next line start at or behind the end of the text.
        while (starts.size() < 100) {
            const int next = pv::NextNoteLineStart(text, starts.last(), font, label.width());
            if (next >= text.size())
                break;
            starts.append(next);
        }
        // Going up is checked against the starts found going down. The two functions have to be
        // exact inverses, or scrolling up and down again would shift the line breaks.
        for (qsizetype i = starts.size() - 1; i > 0; --i)
            EXPECT_EQ(pv::PreviousNoteLineStart(text, starts[i], font, label.width()), starts[i - 1]) << i;
        // At the first line there is nothing above, and the answer stays 0 instead of becoming
        // negative.
        EXPECT_EQ(pv::PreviousNoteLineStart(text, 0, font, label.width()), 0);
        // As many lines as the label takes height for the text.
        label.setText(text);
        const int lineHeight = QFontMetrics(font).lineSpacing();
        // The tolerance is about half a line. It forgives small differences in spacing but not a
        // line counted too many or too few.
        EXPECT_NEAR(label.heightForWidth(label.width()), starts.size() * lineHeight, lineHeight / 2 + 1);
    }
}

TEST_F(EditorTest, CtrlHCommitsAndHidesTheSticker)
{
    TfrmStick *s = NewEditing();
    QTest::keyClicks(s->Memo1, QStringLiteral("keep"));
    // The typed text contains no h, so the last check would notice if the shortcut had also
    // reached the editor as a character.
    QTest::keyClick(s->Memo1, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(s->Note(), "keep");
    EXPECT_EQ(s->VisibleStatus, 1);
    EXPECT_FALSE(s->isVisible());
    EXPECT_FALSE(s->Memo1->toPlainText().contains(QLatin1Char('h'), Qt::CaseInsensitive));
}

// While the editor has the focus its standard editing keys win over the
// sticker's keys of the same combination; the sticker's other keys still work.
TEST_F(EditorTest, StandardEditingKeysGoToTheEditorBeforeTheStickersKeys)
{
    TfrmStick *s = NewEditing();
    QTest::keyClicks(s->Memo1, QStringLiteral("first second"));
    QTest::keyClick(s->Memo1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s->Memo1->textCursor().selectedText(), "first second") << "Ctrl+A selects all the text";
    EXPECT_FALSE(s->AlarmWindow) << "and opens no alarm window";
    EXPECT_EQ(s->EditState, 1);

    // Home drops the selection left by Ctrl+A and puts the caret at the start. With the selection
    // still there, Ctrl+Delete would remove the whole text instead of the first word.
    QTest::keyClick(s->Memo1, Qt::Key_Home);
    QTest::keyClick(s->Memo1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(s->isVisible()) << "Ctrl+Del deletes a word, the note stays";
    EXPECT_EQ(s->EditState, 1);
    // Whether the blank after the deleted word goes with it is left open, so the text is trimmed
    // before it is compared.
    EXPECT_EQ(s->Memo1->toPlainText().trimmed(), "second");

    // Ctrl+R is no editing key: the sticker rolls up and the edit is committed.
    QTest::keyClick(s->Memo1, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(s->FormStatus, 2);
    EXPECT_EQ(s->EditState, 0);
    EXPECT_EQ(s->Note().trimmed(), "second");
}

TEST_F(EditorTest, DeactivationCommitsWhatWasTyped)
{
    TfrmStick *s = NewEditing();
    QTest::keyClicks(s->Memo1, QStringLiteral("typed"));
    // The handler is called directly, which keeps the test independent of how the desktop passes
    // activation around. It commits the edit and hides the caption; the call with true brings the
    // caption back.
    s->ActivateMessageHandler(false);
    EXPECT_EQ(s->Note(), "typed");
    EXPECT_EQ(s->EditState, 0);
    EXPECT_FALSE(s->lblCaption->isVisible());
    // Committed by deactivation the sticker is still "new" until it is made full.
    EXPECT_EQ(s->FormStatus, 0);
    s->ActivateMessageHandler(true);
    EXPECT_TRUE(s->lblCaption->isVisible());
}

TEST_F(EditorTest, PreviewStickerIgnoresActivation)
{
    TfrmStick *s = Loose(pv::StickerMode::Preview);
    // An edit is opened by hand, because only then would deactivation have something to end. The
    // example has to keep it open and also leave its caption hidden on activation.
    s->SetEditState(1);
    QTest::keyClicks(s->Memo1, QStringLiteral("p"));
    s->ActivateMessageHandler(false);
    EXPECT_EQ(s->EditState, 1);
    s->ActivateMessageHandler(true);
    EXPECT_FALSE(s->lblCaption->isVisibleTo(s));
}

TEST_F(EditorTest, MarkerKeepsARestoredNoteThatWasNeverEdited)
{
    TfrmStick *s = Restore(QStringLiteral("stored text"));
    s->SetFormStatus(2); // rolling up ends an edit that never began
    EXPECT_EQ(s->Note(), "stored text");
    s->SetFormStatus(1);
    s->SetPosStatus(2);
    EXPECT_EQ(s->Note(), "stored text");
    s->SetPosStatus(1);
    // An edit that ends on exactly the marker leaves the note too.
    s->SetEditState(1);
    // Typed text that happens to equal the marker cannot be told from an untouched editor, so the
    // note stays as it was. This is the one text an edit cannot store.
    s->Memo1->setPlainText(pv::UneditedMarker);
    s->SetEditState(0);
    EXPECT_EQ(s->Note(), "stored text");
}

TEST_F(EditorTest, DoubleClickStartsAnEditFromTheCommittedText)
{
    TfrmStick *s = Restore(QStringLiteral("one\ntwo"));
    QTest::mouseDClick(s->Label1, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(s->EditState, 1);
    EXPECT_EQ(s->Memo1->toPlainText(), "one\ntwo");
    // The caret stands behind the last character: "one", the line feed and "two" make 7 positions.
    EXPECT_EQ(s->Memo1->SelStart(), 7);
    // Double click again during the edit: what was typed is dropped.
    QTest::keyClicks(s->Memo1, QStringLiteral("XYZ"));
    // Calling the handler again during an edit loads the committed text anew, so XYZ is gone.
    // Nothing is committed on the way.
    s->FormDblClick();
    EXPECT_EQ(s->Memo1->toPlainText(), "one\ntwo");
    // On a rolled sticker a double click only rolls it down.
    s->SetEditState(0);
    // A rolled sticker has no room for the editor, so a double click first brings back the full
    // form. The edit needs a second one.
    s->SetFormStatus(2);
    s->FormDblClick();
    EXPECT_EQ(s->FormStatus, 1);
    EXPECT_EQ(s->EditState, 0);
}

TEST_F(EditorTest, ScrollBarComesWithManyLinesWithoutMovingTheCaret)
{
    TfrmStick *s = NewEditing();
    const int lineHeight = QFontMetrics(s->font()).height();
    // The number of whole lines the editor can hold. At a line height of 17, for example, 121 / 17
    // gives 7; the loop then types 6 line breaks, which makes exactly 7 lines and no scroll bar.
    const int fitting = s->Memo1->height() / lineHeight;
    for (int i = 0; i < fitting - 1; ++i) {
        QTest::keyClicks(s->Memo1, QStringLiteral("l"));
        QTest::keyClick(s->Memo1, Qt::Key_Return, Qt::ControlModifier);
    }
    EXPECT_EQ(s->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const int caret = s->Memo1->SelStart();
    // One break more exceeds what fits and switches the scroll bar on. The bar narrows the text
    // and lays it out again, so the caret is checked to have moved by just this one character.
    QTest::keyClick(s->Memo1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(s->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(s->Memo1->SelStart(), caret + 1);
    QTest::keyClick(s->Memo1, Qt::Key_Backspace);
    EXPECT_EQ(s->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(s->Memo1->SelStart(), caret);
}

// ---- Showing and destruction -----------------------------------------------------------

TEST_F(StickerTest, FirstShowingAppliesTheTranslucencySettings)
{
    host().Settings.Transparent = true;
    host().Settings.TransparentValue = 150;
    TfrmStick *a = Restore(QStringLiteral("a"));
    EXPECT_TRUE(a->AlphaBlend());
    EXPECT_EQ(a->AlphaBlendValue(), 150);
    // 150 of 255 is an opacity of about 0.59. The tolerance allows for the rounding when the
    // opacity is stored in fewer steps.
    EXPECT_NEAR(a->windowOpacity(), 150 / 255.0, 0.01);

    host().Settings.Transparent = false;
    TfrmStick *b = Restore(QStringLiteral("b"));
    EXPECT_FALSE(b->AlphaBlend());
    EXPECT_DOUBLE_EQ(b->windowOpacity(), 1.0);

    // A hidden note gets them when it is first shown.
    host().Settings.Transparent = true;
    TfrmStick *c = Restore(QStringLiteral("c"), 1, 1, 1);
    // The value is changed after the note was restored but before it is first shown. Getting 200
    // and not 150 proves that the settings are read at the showing.
    host().Settings.TransparentValue = 200;
    c->SetVisibleStatus(0);
    EXPECT_EQ(c->AlphaBlendValue(), 200);
    EXPECT_TRUE(c->AlphaBlend());
}

TEST_F(StickerTest, DestructionLeavesTheListAndStopsTheSound)
{
    TfrmStick *a = Restore(QStringLiteral("a"));
    TfrmStick *b = Restore(QStringLiteral("b"));
    b->SetSoundFile(QStringLiteral("/x.wav"));
    // The counter is reset after the setup, so the 1 expected below belongs to the closing alone.
    host().ChangeCount = 0;
    b->close();
    FlushDeletes();
    EXPECT_EQ(host().Stickers, QList<TfrmStick *>{a});
    EXPECT_EQ(host().ChangeCount, 1);
    // The sticker stops the sound when it is destroyed, so an alarm does not go on playing for a
    // note that no longer exists.
    EXPECT_EQ(host().StopSoundCount, 1);
}

TEST_F(StickerTest, PreviewModeSetsUpTheExampleItself)
{
    TfrmStick *note = Loose();
    TfrmStick *preview = Loose(pv::StickerMode::Preview);
    EXPECT_FALSE(note->IsPreview());
    EXPECT_NE(note->windowTitle(), pv::PreviewCaption);
    ASSERT_TRUE(preview->IsPreview());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Example"));
    EXPECT_FALSE(preview->btnSys->isEnabled());
    EXPECT_EQ(preview->btnSys->x(), 4);
    // The example keeps its close button but not the ones for rolling, lifting and sliding, and
    // its menu button is disabled. What could change its shape or place is thus out of reach.
    for (QWidget *button : std::initializer_list<QWidget *>{preview->btnRoll, preview->btnTop, preview->btnSlide})
        EXPECT_FALSE(button->isVisibleTo(preview)) << button->objectName().toStdString();
    EXPECT_TRUE(preview->btnClose->isVisibleTo(preview));
    EXPECT_TRUE(host().Stickers.isEmpty());
    preview->SetFormStatus(1); // as the dialog has it
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));

    // Keys, its editor's included, and double clicks do nothing.
    QTest::keyClick(preview, Qt::Key_R, Qt::ControlModifier); // a sticker's Roll up
    QTest::mouseDClick(preview->Label1, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(preview, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_NE(preview->FormStatus, 2);
    EXPECT_EQ(preview->EditState, 0);
    ASSERT_NE(preview->Memo1, nullptr);
    // The editor exists but has no key handler attached, so Enter, Esc and the sticker's shortcuts
    // have no effect in it.
    EXPECT_FALSE(preview->Memo1->KeyDown);
    EXPECT_TRUE(preview->isVisible());
}

TEST_F(StickerTest, DestroyingThePreviewLeavesListAndTrayAlone)
{
    TfrmStick *listed = Restore(QStringLiteral("a"));
    // Made with new and not through Loose, because the test deletes it itself and TearDown would
    // otherwise delete it again.
    auto *preview = new TfrmStick(m_stickers, pv::StickerMode::Preview);
    host().Stickers.append(preview); // even if it were listed, it does not remove itself
    host().ChangeCount = 0;
    delete preview;
    EXPECT_EQ(host().ChangeCount, 0);
    EXPECT_EQ(host().Stickers.size(), 2);
    // The pointer is dangling by now and is only compared, not followed. It has to leave the list
    // here, as TearDown deletes whatever the list still holds.
    host().Stickers.removeAll(preview);
    EXPECT_EQ(host().Stickers, QList<TfrmStick *>{listed});
}

TEST_F(StickerTest, ClosingRemovesOnlyTheStickersOwnAttachmentFolder)
{
    QDir docs(m_documents.path());
    docs.mkpath(QStringLiteral("35010124000000"));
    // This file lies directly in the data folder. It shows whether closing removes more than the
    // one folder named after the sticker.
    QFile keep(docs.filePath(QStringLiteral("abook.res")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    host().Settings.CloseNoteWithAttach = false;

    TfrmStick *s = Restore(QStringLiteral("x"), 1, 1, 0, 0, 0, QStringLiteral("c"), 35, QStringLiteral("35010124000000"));
    s->close();
    FlushDeletes();
    EXPECT_FALSE(docs.exists(QStringLiteral("35010124000000")));

    // A sticker without an identifier names no folder: the data folder stays whole.
    TfrmStick *preview = Loose();
    // The deferred delete is not delivered in this test: the sticker came from Loose and is
    // deleted by TearDown.
    preview->close();
    EXPECT_TRUE(docs.exists(QStringLiteral("abook.res")));
}

TEST_F(StickerTest, ClosingWhileTheProgramEndsKeepsTheAttachments)
{
    QDir docs(m_documents.path());
    docs.mkpath(QStringLiteral("id7"));
    QFile f(docs.filePath(QStringLiteral("id7/a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TfrmStick *s = Restore(QStringLiteral("x"), 1, 1, 0, 0, 0, QStringLiteral("c"), 35, QStringLiteral("id7"));
    // With the host marked as closing, a closed window does not mean that the user discarded the
    // note. Its folder has to survive so that the note finds its files at the next start.
    host().Closing = true;
    s->close();
    FlushDeletes();
    EXPECT_TRUE(docs.exists(QStringLiteral("id7/a.txt")));
}

} // namespace

namespace {

TEST(StickerStrip, TextAlongTheStripDropsControlCharacters)
{
    // Control characters are removed and not replaced by a blank, so words on two lines run
    // together: "ab", CR, LF, "cd" becomes "abcd".
    EXPECT_EQ(pv::StripText(QStringLiteral("ab\r\ncd")), "abcd");
    EXPECT_EQ(pv::StripText(QStringLiteral("a\tb\x01")), "ab");
    EXPECT_EQ(pv::StripText(QStringLiteral("\n\n")), "");
    EXPECT_EQ(pv::StripText(QStringLiteral("plain text")), "plain text");
}

class SlidStripTest : public StickerTest
{
protected:
    // Rows of the strip that hold text pixels (darker than the paper).
    static QList<int> InkRows(const QImage &strip)
    {
        // A row is listed once, at its first dark pixel, and rows are walked from top to bottom.
        // The list is therefore ascending, and its last entry is the lowest row with text.
        QList<int> rows;
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x)
                if (strip.pixelColor(x, y).lightness() < 150) {
                    rows.append(y);
                    break;
                }
        return rows;
    }
};

TEST_F(SlidStripTest, SlidStickerWritesItsTextUpwardsAboveTheBottomEdge)
{
    TfrmStick *s = Restore(QStringLiteral("ab\ncd"), 1, 2, 0, 100, 50);
    ASSERT_EQ(s->width(), 20);
    QImage strip = s->grab().toImage();
    // Leave out the menu button at the top.
    QList<int> rows = InkRows(strip.copy(0, 22, 20, strip.height() - 22));
    ASSERT_FALSE(rows.isEmpty()) << "no text along the strip";
    // The rows count from the cut at 22, so 22 is added back. With a height of 160 the lowest text
    // row has to lie between 151 and 154, which is six to nine pixels from the bottom.
    EXPECT_LE(rows.last() + 22, s->height() - 6);
    EXPECT_GE(rows.last() + 22, s->height() - 6 - 3);
    const int plainBottom = rows.last();

    // With the alarm icon the text starts 19 pixels above the edge.
    s->SetAlarmEnabled(true);
    strip = s->grab().toImage();
    // The lowest 20 rows are left out because the alarm icon stands there and would count as text.
    // The cut starts at 22 as before, so the row numbers can be compared with plainBottom.
    rows = InkRows(strip.copy(0, 22, 20, s->height() - 22 - 20));
    ASSERT_FALSE(rows.isEmpty());
    // Without the icon the text starts 6 pixels above the edge and with it 19, so it moves up by
    // 13.
    EXPECT_EQ(rows.last(), plainBottom - 13);

    // A rolled strip shows no text: below the caption bar only its picture.
    TfrmStick *rolled = Restore(QStringLiteral("ab"), 2, 2, 0, 100, 50);
    ASSERT_EQ(rolled->size(), QSize(20, 48));
    // The rolled strip is 48 high. Without the caption's 20 rows 28 remain, and they have to equal
    // the body picture exactly.
    const QImage roll = rolled->grab().toImage().copy(0, 20, 20, 28).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(roll, rolled->BodyBitmap.copy(0, 20, 20, 28).convertToFormat(QImage::Format_RGB32));
}

// What the screen shows of a sticker (its last painting), against what a
// fresh painting of it gives.
QImage OnScreen(TfrmStick *s)
{
    // Reads the pixels already on the screen and triggers no painting. Painted uses grab, which
    // draws the widget afresh, so comparing the two reveals a missing or outdated repaint.
    return s->screen()->grabWindow(s->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}
QImage Painted(TfrmStick *s)
{
    return s->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
// Where two pictures of the same size differ (empty when they are the same).
QString Differences(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    // Grows to the smallest rectangle around all differing pixels. The failure message then says
    // where the pictures differ, and the empty string stands for no difference.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    QString d;
    if (!box.isNull())
        QDebug(&d) << box;
    return d;
}

// Sliding out paints the strip with its text at once, sliding back paints
// the note without it: the screen never waits for a later repaint.
TEST_F(SlidStripTest, SlidingPaintsTheTextAlongTheStripAtOnce)
{
    TfrmStick *s = Restore(QStringLiteral("ab\ncd"), 1, 1, 0, 100, 50);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
    QTest::keyClick(s, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(s->PosStatus, 2);
    ASSERT_EQ(s->width(), 20);
    // Taken before events are processed on purpose. A repaint that was only scheduled would not
    // have happened yet, and the strip would still be blank.
    QImage screen = OnScreen(s);
    ASSERT_EQ(screen.size(), s->size());
    // Below the menu button (which the next turn of the event loop draws).
    const QRect text(0, 22, 20, s->height() - 22);
    EXPECT_FALSE(InkRows(screen.copy(text)).isEmpty()) << "a blank strip";
    EXPECT_EQ(Differences(screen.copy(text), Painted(s).copy(text)), "");
    // After one turn of the event loop the menu button is drawn too, so now the whole strip can be
    // compared and not only the part below it.
    QCoreApplication::processEvents();
    EXPECT_EQ(Differences(OnScreen(s), Painted(s)), "");

    QTest::keyClick(s, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(s->PosStatus, 1);
    ASSERT_EQ(s->width(), 225);
    screen = OnScreen(s);
    EXPECT_EQ(Differences(screen, Painted(s)), "") << "no strip text left over the note";
}

// ---- Decorations made when first needed ----------------------------------------------------

class DecorationTest : public StickerTest
{
protected:
    void TearDown() override
    {
        // The callback captures this fixture and creates windows in it, so it is cleared first.
        // The base class then deletes the stickers, and only after that go the windows they may
        // still refer to.
        m_stickers.Context.Windows.OpenAttachments = nullptr;
        StickerTest::TearDown();
        qDeleteAll(m_windows);
    }

    // The names of the sticker's child controls, in their stacking order (lowest first).
    static QStringList ChildNames(const TfrmStick *s)
    {
        // Qt keeps the children in stacking order, so their sequence tells which control covers
        // which. Children that are windows themselves, such as the menu, are left out.
        QStringList names;
        for (QObject *child : s->children())
            if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
                names << w->objectName();
        return names;
    }

    static QString PictureKey(const QPixmap &picture)
    {
        // This format uses four bytes per pixel, so rows have no padding. The hash covers pixels
        // only, and equal pictures always give the same key.
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        const QByteArray bits(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        return QStringLiteral("%1x%2:%3")
            .arg(image.width())
            .arg(image.height())
            .arg(QString::fromLatin1(QCryptographicHash::hash(bits, QCryptographicHash::Md5).toHex()));
    }

    // Everything a user can see or use of one decoration.
    static std::string Describe(TfrmStick *s, const QString &name)
    {
        auto *w = s->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        if (!w)
            return "absent";
        QString d;
        QDebug(&d).nospace() << w->geometry() << " shown " << w->isVisibleTo(s) << " tip " << w->toolTip()
                             << " font " << w->font().toString() << " text "
                             << w->palette().color(QPalette::WindowText).name() << " window "
                             << w->palette().color(QPalette::Window).name() << " cursor " << w->cursor().shape();
        if (auto *image = qobject_cast<pv::StickImage *>(w)) {
            d += QStringLiteral(" picture ") + PictureKey(image->Picture());
            // Switched to the pressed look to describe that picture as well, then back. The
            // pressed picture may be fetched only now, so this catches one made for an old hue,
            // and the sticker is left as it was found.
            image->SetTransparent(false);
            d += QStringLiteral(" pressed ") + PictureKey(image->Picture());
            image->SetTransparent(true);
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            d += QStringLiteral(" caption ") + label->text();
        }
        return d.toStdString();
    }

    static void MakeAll(TfrmStick *s)
    {
        // Together these five calls create all six rare decorations, since MakeAlarmImage makes
        // both the icon and the time label.
        s->MakeAlarmImage();
        s->MakeAttachImage();
        s->MakeClipUp();
        s->MakeRemoteLabel();
        s->MakeNewNoteLabel();
    }

    QWidget *NewWindow()
    {
        auto *w = new QWidget;
        // The window is kept here and not given to the sticker. TearDown deletes it after the
        // stickers are gone.
        m_windows.push_back(w);
        return w;
    }

    std::vector<QWidget *> m_windows;
};

const QStringList kRareDecorations{"lblNewNote", "AlarmImage", "lblAlarmTime", "AttachImage", "imgclipup",
                                   "lblRemoteIP"};
// The stacking order the window keeps, however late a child is made.
const QStringList kStackingOrder{"lblCaption", "Label1",      "btnSys",       "lblNewNote",  "lblDateTime",
                                 "btnRoll",    "btnTop",      "btnSlide",     "btnClose",    "AlarmImage",
                                 "lblAlarmTime", "AttachImage", "imgclipup",  "lblRemoteIP", "Memo1"};

TEST_F(DecorationTest, APlainRestoredNoteMakesNoneOfItsRareDecorations)
{
    struct Case
    {
        const char *name;
        int form, pos, visible;
    };
    const Case cases[] = {
        {"full", 1, 1, 0}, {"rolled", 2, 1, 0}, {"slid", 1, 2, 0}, {"hidden", 1, 1, 1}, {"stored as new", 0, 1, 0},
    };
    const QStringList base{"lblCaption", "Label1", "btnSys",   "lblDateTime",
                           "btnRoll",    "btnTop", "btnSlide", "btnClose"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an ID of its own, because the earlier notes stay open and listed until
        // TearDown.
        TfrmStick *s = Restore(QStringLiteral("x"), c.form, c.pos, c.visible, 10, 20, QStringLiteral("c"), 85,
                               QStringLiteral("plain") + QString::fromLatin1(c.name));
        // (A note stored as new opens its editor when shown.)
        QStringList names = ChildNames(s);
        names.removeAll(QStringLiteral("Memo1"));
        EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(), base.join(QLatin1Char(',')).toStdString());
        // A life without alarm, attachments or sender: rolled, slid, recoloured, activated.
        s->SetVisibleStatus(0);
        // Moves to the other of the two shapes first and then to full, so each case goes through
        // at least one real change of form.
        s->SetFormStatus(s->FormStatus == 2 ? 1 : 2);
        s->SetFormStatus(1);
        s->SetPosStatus(2);
        s->SetPosStatus(1);
        s->SetColorIndex(120);
        s->RecolourButtons(120);
        s->SetNoteFont(QFont(QStringLiteral("DejaVu Serif"), 15), Qt::red);
        s->ActivateMessageHandler(true);
        s->ActivateMessageHandler(false);
        s->SetAlarmEnabled(false);
        // Setting a time while the alarm is off must only store it. Updating the label here would
        // create a control that nobody sees.
        s->SetAlarmTime(Now() + 1);
        s->UpdateAttachIcon();
        s->grab();
        for (const QString &name : kRareDecorations)
            EXPECT_EQ(s->findChild<QWidget *>(name), nullptr) << name.toStdString();
        // Counting all direct children also finds controls without a name, which the check by name
        // would miss.
        EXPECT_EQ(s->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(),
                  base.size() + (s->Memo1 ? 1 : 0));
        EXPECT_TRUE(s->RemoteIP().isEmpty());
        EXPECT_EQ(s->FromUser(), "From") << "the sender text stored for a note of this computer";
    }
}

TEST_F(DecorationTest, ADecorationMadeLateLooksAsOneMadeAtOnce)
{
    // A fixed moment, because the two stickers are compared by their captions and by their
    // painting.
    const TDateTime due = EncodeDateTime(QDate(2031, 3, 4), QTime(5, 6));
    auto hue = [](TfrmStick *s, int h) {
        s->SetBodyBitmap(StickerPictures::instance().recoloured(StickerPicture::FullBody, h));
        s->SetColorIndex(h);
        s->RecolourButtons(h);
    };
    auto alarm = [due](TfrmStick *s) {
        s->SetAlarmEnabled(true);
        s->SetAlarmTime(due);
    };
    auto sender = [](TfrmStick *s) { s->SetRemote(QStringLiteral("127.0.0.5"), QStringLiteral("ann at desk")); };
    auto attachments = [](TfrmStick *s) {
        // The list is set directly, without files on disk; UpdateAttachIcon then works from the
        // names alone.
        s->AttachmentNames = QStringList{QStringLiteral("a.txt")};
        s->UpdateAttachIcon();
    };
    // Each case runs the same steps on two stickers, one with all decorations made beforehand and
    // one without. The shown list names what the steps have to create by themselves on the second.
    struct Case
    {
        const char *name;
        std::function<void(TfrmStick *)> steps;
        // The decorations the steps themselves show (and so make).
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {"alarm after a hue change",
         [&](TfrmStick *s) {
             s->SetFormStatus(1);
             hue(s, 85);
             alarm(s);
         },
         {"AlarmImage", "lblAlarmTime"}},
        {"alarm on a rolled note",
         [&](TfrmStick *s) {
             s->SetFormStatus(1);
             hue(s, 200);
             s->SetFormStatus(2);
             alarm(s);
         },
         {"AlarmImage", "lblAlarmTime"}},
        {"alarm switched on and off again",
         [&](TfrmStick *s) {
             s->SetFormStatus(1);
             alarm(s);
             // Switching off hides the decorations but does not destroy them, so they count as
             // made. The time set next still has to reach the hidden label.
             s->SetAlarmEnabled(false);
             s->SetAlarmTime(due + 1);
         },
         {"AlarmImage", "lblAlarmTime"}},
        {"sender after rolling up and down",
         [&](TfrmStick *s) {
             s->SetFormStatus(1);
             hue(s, 40);
             s->SetFormStatus(2);
             s->SetFormStatus(1);
             sender(s);
         },
         {"lblRemoteIP"}},
        {"sender on a note never rolled",
         [&](TfrmStick *s) {
             s->SetFormStatus(1);
             sender(s);
         },
         {"lblRemoteIP"}},
        {"sender after an edit",
         [&](TfrmStick *s) {
             s->SetFormStatus(1);
             s->SetEditState(1);
             s->SetEditState(0);
             sender(s);
         },
         {"lblRemoteIP"}},
        {"attachments on a rolled recoloured note",
         [&](TfrmStick *s) {
             s->SetFormStatus(1);
             hue(s, 150);
             s->SetFormStatus(2);
             attachments(s);
         },
         {"AttachImage"}},
        {"attachments window opened on a rolled note",
         [&](TfrmStick *s) {
             s->SetFormStatus(1);
             hue(s, 60);
             attachments(s);
             s->SetFormStatus(2);
             // Opening the attachments asks the context for a window, which the stub supplies. It
             // is this step that creates the clip, here on a note that is already rolled up.
             s->ShowAttachments();
         },
         {"AttachImage", "imgclipup"}},
        {"attachments window opened on a slid note",
         [&](TfrmStick *s) {
             s->SetFormStatus(1);
             attachments(s);
             s->SetPosStatus(2);
             s->ShowAttachments();
         },
         {"AttachImage", "imgclipup"}},
        {"new note shown after a font and hue change",
         [&](TfrmStick *s) {
             hue(s, 85);
             s->SetNoteFont(QFont(QStringLiteral("DejaVu Serif"), 15, QFont::Bold), QColor(10, 20, 30));
             s->show();
         },
         {"lblNewNote"}},
        {"everything on a note shown as new and then rolled",
         [&](TfrmStick *s) {
             s->show();
             hue(s, 220);
             s->SetFormStatus(2);
             alarm(s);
             sender(s);
             attachments(s);
         },
         {"lblNewNote", "AlarmImage", "lblAlarmTime", "AttachImage", "lblRemoteIP"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before either sticker takes its steps, so that both get a window of their own from
        // NewWindow.
        m_stickers.Context.Windows.OpenAttachments = [this](TfrmStick *) { return NewWindow(); };
        TfrmStick *atOnce = Loose();
        MakeAll(atOnce);
        c.steps(atOnce);

        TfrmStick *late = Loose();
        // Both carry the moment they were made; a clock tick between the two
        // must not tell them apart.
        late->lblDateTime->setText(atOnce->lblDateTime->text());
        c.steps(late);
        // What the steps show, the note made; nothing else.
        for (const QString &name : kRareDecorations)
            EXPECT_EQ(late->findChild<QWidget *>(name) != nullptr, c.shown.contains(name)) << name.toStdString();
        // Creates what the steps did not need. A decoration made at this point has to work out its
        // place, colours and visibility from the sticker's present state, as it missed the earlier
        // changes.
        MakeAll(late);

        for (const QString &name : kRareDecorations)
            EXPECT_EQ(Describe(late, name), Describe(atOnce, name)) << name.toStdString();
        QStringList order = kStackingOrder;
        // Memo1 is last in the expected order. It is taken out for the cases in which no step
        // opened the editor.
        if (!late->Memo1)
            order.removeLast();
        EXPECT_EQ(ChildNames(late).join(QLatin1Char(',')).toStdString(), order.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(ChildNames(atOnce).join(QLatin1Char(',')).toStdString(), order.join(QLatin1Char(',')).toStdString());
        // Equal descriptions do not show overlaps or painting order, so the complete pictures are
        // compared as well.
        EXPECT_EQ(late->grab().toImage(), atOnce->grab().toImage());
        late->hide();
        atOnce->hide();
    }
}

TEST_F(DecorationTest, LabelsMadeLateStillLetTheNoteBeDraggedAndDoubleClicked)
{
    TfrmStick *s = Restore(QStringLiteral("x"), 1, 1, 0, 300, 100);
    s->SetAlarmEnabled(true);
    s->SetRemote(QStringLiteral("127.0.0.9"), QStringLiteral("bob"));
    for (QLabel *label : {s->lblAlarmTime, s->lblRemoteIP}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Ends the edit begun by the previous label. Without this the state would already be 1 and
        // the second double click would prove nothing.
        s->SetEditState(0);
        QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(s->EditState, 1) << "a double click on the label is one on the note";
    }
}

} // namespace

// ---- The note by keyboard alone ------------------------------------------------------

class KeyboardTest : public EditorTest
{
protected:
    static bool Activate(QWidget *window)
    {
        // Focus and key handling depend on the window being active, which the desktop grants with
        // a delay. The result is false when that does not happen in time, so callers have to
        // assert it.
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }
};

TEST_F(KeyboardTest, TabLeavesTheEditorAndCtrlTabTypesATab)
{
    TfrmStick *s = NewEditing();
    ASSERT_TRUE(Activate(s));
    ASSERT_TRUE(s->Memo1->hasFocus());
    QTest::keyClicks(s->Memo1, QStringLiteral("a"));
    // A plain Tab moves the focus, so Ctrl+Tab is the way to get a tab character into the text.
    QTest::keyClick(s->Memo1, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(s->Memo1, QStringLiteral("b"));
    EXPECT_EQ(s->Memo1->toPlainText(), "a\tb");
    EXPECT_TRUE(s->Memo1->hasFocus());

    QTest::keyClick(s->Memo1, Qt::Key_Tab);
    EXPECT_EQ(s->Memo1->toPlainText(), "a\tb"); // no tab typed
    EXPECT_FALSE(s->Memo1->hasFocus());
    // The focus has to land on one of the sticker's own picture buttons. A null result would mean
    // that it went to some other kind of control or to none.
    auto *focused = qobject_cast<pv::StickImage *>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->Pressable());
    EXPECT_EQ(s->EditState, 1); // the edit goes on
}

TEST_F(KeyboardTest, TabVisitsEveryCaptionButtonOnceAndShowsTheFocus)
{
    TfrmStick *s = Restore(QStringLiteral("note"));
    s->show();
    ASSERT_TRUE(Activate(s));
    QSet<QWidget *> visited;
    QWidget *first = nullptr;
    for (int i = 0; i < 12; ++i) {
        // The first key goes to the window when nothing has the focus yet; after that it goes to
        // whichever button holds it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : s, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        // Back at the first button the round is complete. Twelve presses are more than the five
        // buttons need, so a longer or broken chain shows up in the names compared at the end.
        if (now == first)
            break; // round
        if (!first)
            first = now;
        EXPECT_FALSE(visited.contains(now)) << now->objectName().toStdString();
        visited.insert(now);
        // The painted frame shows where the focus is.
        const QImage withFocus = now->grab().toImage();
        auto *button = qobject_cast<pv::StickImage *>(now);
        ASSERT_NE(button, nullptr) << now->objectName().toStdString();
        // The button's bare picture is compared with what is painted while it has the focus. They
        // have to differ, because the focus frame is drawn on top.
        EXPECT_NE(withFocus, button->pixmap().toImage().convertToFormat(withFocus.format()))
            << now->objectName().toStdString();
    }
    QStringList names;
    for (QWidget *w : visited)
        names << w->objectName();
    // QSet keeps no order, so the names are sorted before they are compared with the sorted list.
    names.sort();
    EXPECT_EQ(names, QStringList({"btnClose", "btnRoll", "btnSlide", "btnSys", "btnTop"}));
}

TEST_F(KeyboardTest, SpaceOrEnterPressesAFocusedButtonAndOtherKeysReachTheNote)
{
    TfrmStick *s = Restore(QStringLiteral("note"));
    s->show();
    ASSERT_TRUE(Activate(s));
    s->btnRoll->setFocus(Qt::TabFocusReason);
    QTest::keyClick(s->btnRoll, Qt::Key_Space);
    EXPECT_EQ(s->FormStatus, 2);
    // The focus stays on the roll button after the first press, so Enter can undo what Space did
    // without setting it again.
    QTest::keyClick(s->btnRoll, Qt::Key_Return);
    EXPECT_EQ(s->FormStatus, 1);
    // The note's own keys still work with the focus on a button.
    QTest::keyClick(s->btnRoll, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(s->PosStatus, 2);
}

TEST_F(KeyboardTest, ContextMenuKeysOpenTheNotesMenu)
{
    for (const auto &[key, mods] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                    std::pair{Qt::Key_Menu, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
        TfrmStick *s = Restore(QStringLiteral("note"));
        s->show();
        ASSERT_TRUE(Activate(s));
        QTest::keyClick(s, key, mods);
        ASSERT_NE(s->PopupMenu1, nullptr) << key;
        EXPECT_TRUE(s->PopupMenu1->isVisible()) << key;
        // Hidden before the second half, so that the visibility checked there comes from the key
        // press in the editor.
        s->PopupMenu1->hide();
        // While editing too.
        s->SetEditState(1);
        QTest::keyClick(s->Memo1, key, mods);
        EXPECT_TRUE(s->PopupMenu1->isVisible()) << key;
        s->PopupMenu1->hide();
    }
}

TEST_F(KeyboardTest, EveryMenuItemHasAMnemonicOfItsOwn)
{
    TfrmStick *s = Restore(QStringLiteral("note"));
    s->MakeMenu();
    for (bool onTop : {true, false}) {
        s->SetStayOnTop(onTop);
        // Run after each change of the on-top state, so the mnemonics are checked on the menu as
        // it stands when the user opens it in that state.
        s->PopupMenu1Popup();
        pv::test::ExpectDistinctMnemonics(*s->PopupMenu1);
    }
}

// ---- What assistive technology sees -----------------------------------------------

TEST_F(KeyboardTest, CaptionButtonsAndClipArePushButtonsWithNamesAndAPressAction)
{
    // The alarm and the attachment name below are there so that the note makes its alarm icon and
    // clip. Otherwise those two entries of the button table would be null.
    TAlarmRecord alarm;
    alarm.AlarmEnabled = true;
    alarm.AlarmTime = EncodeDateTime(QDate(2030, 1, 2), QTime(9, 30));
    TfrmStick *s = Restore(QStringLiteral("note"), 1, 1, 0, 10, 20, QStringLiteral("1/2/2024 10:00:00"), 85,
                           QStringLiteral("85010224100000"), true, alarm);
    s->AttachmentNames = QStringList{QStringLiteral("plan.pdf")};
    s->UpdateAttachIcon();
    s->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
    EXPECT_EQ(pv::test::UnnamedControls(s), QStringList());

    const std::pair<pv::StickImage *, QString> buttons[] = {
        {s->btnSys, "Note menu"}, {s->btnRoll, "Roll up/down"}, {s->btnTop, "Lift up"},
        {s->btnSlide, "Slide"},   {s->btnClose, "Close note"},  {s->AlarmImage, "Alarm"},
        {s->AttachImage, "Show attachments"},
    };
    for (const auto &[button, name] : buttons) {
        ASSERT_NE(button, nullptr) << name.toStdString();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Button) << name.toStdString();
        EXPECT_EQ(iface->text(QAccessible::Name), name);
        ASSERT_NE(iface->actionInterface(), nullptr);
        EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
            << name.toStdString();
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << name.toStdString();
    }
    // Pressing through the interface does what a click does, once events run.
    QAccessible::queryAccessibleInterface(s->btnRoll)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    // The form is still full directly after the action, because the press is only queued. An
    // assistive tool gets its answer before the sticker changes, or even closes, under the call.
    EXPECT_EQ(s->FormStatus, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(s->FormStatus, 2);
}

TEST_F(KeyboardTest, TheNoteIsReadAsTextAndItsWindowNameTellsNotesApart)
{
    TfrmStick *a = Restore(QStringLiteral("\n  Buy milk  \nand bread"), 1, 1, 0, 10, 20, QStringLiteral("1/2/2024 (10:00)"),
                           85);
    TfrmStick *b = Restore(QStringLiteral("Buy milk\nand eggs"), 1, 1, 0, 10, 20, QStringLiteral("1/2/2024 (10:05)"),
                           170);
    TfrmStick *c = Restore(QString(), 1, 1, 0, 10, 20, QStringLiteral("1/2/2024 (10:00)"), 85);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(a);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    const QString nameA = window->text(QAccessible::Name);
    const QString nameB = QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
    const QString nameC = QAccessible::queryAccessibleInterface(c)->text(QAccessible::Name);
    // The name uses the first line that is not blank, trimmed: the leading empty line and the
    // blanks around "Buy milk" are gone. The creation text ends the name, which separates notes
    // with the same first line.
    EXPECT_TRUE(nameA.startsWith("Buy milk, ")) << nameA.toStdString();
    EXPECT_TRUE(nameA.endsWith(" note, 1/2/2024 (10:00)")) << nameA.toStdString();
    EXPECT_TRUE(nameC.startsWith("Empty note, ")) << nameC.toStdString();
    EXPECT_NE(nameA, nameB);
    EXPECT_NE(nameA, nameC);

    // The whole note, not only the lines the label shows, as a read-only text.
    const QString longNote = QStringLiteral("first\n") + QString(40, u'x').append(u'\n').repeated(30) + "last";
    // The text has 6 + 30 x 41 + 4 = 1240 characters, more than the label shows. The interface has
    // to answer from the note itself, or characterCount would be too small.
    a->SetNote(longNote);
    QAccessibleInterface *text = QAccessible::queryAccessibleInterface(a->Label1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->role(), QAccessible::EditableText);
    EXPECT_EQ(text->text(QAccessible::Name), "Note text");
    EXPECT_TRUE(text->state().readOnly);
    ASSERT_NE(text->textInterface(), nullptr);
    EXPECT_EQ(text->textInterface()->characterCount(), longNote.size());
    EXPECT_EQ(text->textInterface()->text(0, longNote.size()), longNote);
    EXPECT_EQ(text->textInterface()->text(longNote.size() - 4, longNote.size()), "last");
    // A name change follows the text.
    a->SetNote(QStringLiteral("Call Ann"));
    // The interface was fetched before the text changed, so this shows that the name is worked out
    // when asked for and not stored.
    EXPECT_TRUE(window->text(QAccessible::Name).startsWith("Call Ann, "));

    // While editing, the editor is the editable text.
    a->SetEditState(1);
    QAccessibleInterface *editor = QAccessible::queryAccessibleInterface(a->Memo1);
    // Label and editor share the same role and name. Only the readOnly state tells a user whether
    // the text can be typed into.
    EXPECT_EQ(editor->role(), QAccessible::EditableText);
    EXPECT_FALSE(editor->state().readOnly);
    EXPECT_EQ(editor->text(QAccessible::Name), "Note text");
}
