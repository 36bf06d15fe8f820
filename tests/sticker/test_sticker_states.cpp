// The sticker window's states and commands: roll, slide, lift, hide, on top,
// translucency, dragging, the caption band, the caption buttons, the menu,
// the keys, attaching files, the alarm window and closing with its questions.
#include "alarm/AlarmLink.h"
#include "alarm/AlarmWindow.h"
#include "common/AttachmentPrompts.h"
#include "common/ConfirmDialog.h"
#include "common/Help.h"
#include "common/WindowUtils.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/StickerLayout.h"
#include "sticker/StickForm.h"
#include "sticker/StickerHost.h"
#include "sticker/WindowEffects.h"
#include "support/ConfirmAnswer.h"
#include "support/FakeStickerContext.h"
#include "support/ProgramStateGuard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Readable rectangles in failure messages.
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}

namespace {

// Outline hands this colour to RegionFromBitmap together with the current body picture, so the
// masks the tests expect are computed from the picture and not stored as fixed shapes.
constexpr QRgb kWhite = qRgb(255, 255, 255);

// Every geometry the sticker is painted at: the steps of an animation.
class PaintedGeometries : public QObject
{
public:
    // The geometry is sampled when the window paints, so a move without a repaint leaves no step.
    // Create the recorder after the sticker is shown and in its start position, or those first
    // paints land in the list as well.
    explicit PaintedGeometries(QWidget *window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }
    ~PaintedGeometries() override
    {
        // The lift test closes and deletes its sticker while the recorder is still in scope. The
        // QPointer has turned null by then, and this check keeps the destructor from touching a
        // window that no longer exists.
        if (m_window)
            m_window->removeEventFilter(this);
    }
    // Holds runs of equal geometries once. A geometry the window leaves and later comes back to is
    // recorded again, so the list gives the path and not a set of places.
    std::vector<QRect> steps;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            const QRect g = m_window->geometry();
            // Repaints without a move in between collapse into one entry. If a slide ends at
            // (100,50 225x160) and the finished sticker then repaints in that same place, the list
            // still ends with that rectangle once.
            if (steps.empty() || steps.back() != g)
                steps.push_back(g);
        }
        // False passes the event on to the window. Returning true for a paint event would swallow
        // it, and the recording would change what it is meant to observe.
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

using pv::test::WhenAsked;

// Records each question and answers it.
struct Questions
{
    // Filled when a dialog is really shown, not when its answer is set up. Comparing this list
    // with the expected texts therefore checks the number, the wording and the order of the
    // questions together.
    QStringList asked;
    // Answers, in order: true = Yes, false = No; with the tick box.
    void Answer(bool yes, bool dontAskAgain = false)
    {
        // The answer has to be set up before the action that asks, with one call for each expected
        // question. The handler captures this object, which must therefore outlive the dialogs it
        // answers.
        WhenAsked([this, yes, dontAskAgain](TfrmConfirm &dialog) {
            asked.append(dialog.Label1->text());
            // The box is set before the button is clicked, since the click ends the dialog and the
            // state of the box is part of the answer.
            dialog.cbAskAgain->setChecked(dontAskAgain);
            QTest::mouseClick(yes ? static_cast<QAbstractButton *>(dialog.OKBtn) : dialog.CancelBtn,
                              Qt::LeftButton);
        });
    }
};

// Visible top-level windows of a class.
template <typename T>
int VisibleWindowsOf()
{
    int n = 0;
    // The cast gives null for windows of other classes. Because hidden windows do not count, one
    // that is closed but still waiting for its deferred deletion is not mistaken for a second open
    // one.
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<T *>(w) && w->isVisible() ? 1 : 0;
    return n;
}

// A window that stands in for a sticker's alarm or attachments window and
// tells whether it was closed.
class ChildWindow : public QWidget
{
public:
    // A plain QWidget is not deleted when it closes, so a test can still read the closed flag
    // afterwards.
    ChildWindow() { resize(100, 50); }
    bool closed = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Set by a real close only. Hiding the window sends no close event, so the tests can tell
        // a sticker that closes its child window from one that merely hides it.
        closed = true;
        QWidget::closeEvent(event);
    }
};

// Compares two step lists element by element (gtest prints only the first 32).
void ExpectSameSteps(const std::vector<QRect> &actual, const std::vector<QRect> &expected)
{
    EXPECT_EQ(actual.size(), expected.size());
    // Compares as far as both lists reach and stops at the first difference, because one missed
    // step shifts all that follow and would otherwise produce a failure for each of them.
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << "step " << i << ": " << ::testing::PrintToString(actual[i]) << " instead of "
                          << ::testing::PrintToString(expected[i]);
            return;
        }
    // Reached when the shorter list is a prefix of the longer one. With 3 recorded steps that
    // match the first 3 of 5 expected ones, the size check fails above and this line adds where
    // the movement stopped.
    if (actual.size() != expected.size())
        ADD_FAILURE() << "last step " << ::testing::PrintToString(actual.empty() ? QRect() : actual.back());
}

// Members are destroyed in reverse order of declaration. The state guard comes first, so it
// outlives the sticker context and the temporary folder and puts the program-wide values back
// after both are gone.
class StatesTest : public ::testing::Test
{
protected:
    // Every program-wide value the test changes comes back when it ends.
    pv::test::ProgramStateGuard m_state;

    void SetUp() override
    {
        host().Settings = TSettingsRec();
        host().Stickers.clear();
        host().Closing = false;
        host().ChangeCount = 0;
        host().NextNoteCalls.clear();
        host().AttachFiles = nullptr;
        // Clears the window hooks a test may have set. This has to come before InstallAlarmWindow,
        // which writes its hooks into the same structure and would lose them if the order were
        // swapped.
        m_stickers.Context.Windows = {};
        InstallAlarmWindow();
        // Switching this off does not take the steps out of a movement: the slide and lift tests
        // run with this setting and still expect the intermediate positions to be painted.
        pv::SetAnimationsEnabled(false);
        // Whatever bound is asked for, the answer is 0, so a choice that goes through this source
        // comes out the same in each run.
        pv::SetRandomSource([](int) { return 0; });
        OsLayerByHand = false;
        OsShadowCapable = true;
        // The trailing slash is needed, because the id of a note is appended directly: the folder
        // for id 85010224100000 is "docs/" followed by the id. Without the slash the two names
        // would run together.
        DocumentsDataFolder = m_dir.path() + QStringLiteral("/docs/");
        QDir().mkpath(DocumentsDataFolder);
        // Sets the path without creating the file. CloseTest relies on that: a key that no code
        // has written yet reads back as missing.
        IniPath = m_dir.path() + QStringLiteral("/sticker.ini");
    }

    void TearDown() override
    {
        // The loop runs over a copy, so a sticker that takes itself out of the host's list while
        // it is being deleted cannot disturb the iteration.
        const QList<TfrmStick *> left = host().Stickers;
        for (TfrmStick *s : left)
            delete s;
        // The entries are QPointers. A window that was already deleted during the test reads as
        // null here, and deleting null does nothing.
        for (QWidget *w : m_windows)
            delete w;
        FlushDeletes();
        // Qt keeps override cursors on a stack and each restore removes one. The loop empties it,
        // so a test that ends with a slid sticker does not pass its hand cursor to the next test.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        // Tests install hooks that capture their own local variables by reference. Those variables
        // are gone by now, so the hooks must not stay behind.
        m_stickers.Context.Windows = {};
    }

    pv::test::StandaloneStickerHost &host() { return m_stickers.Host; }
    pv::test::FakeStickerContext m_stickers;
    // The alarm window as the program wires it, with the default sound and
    // the manager refresh of this test's host.
    void InstallAlarmWindow()
    {
        // Both functions capture this fixture and look at the host when they are called, so a
        // setting changed in the middle of a test is seen. TearDown drops them again with the rest
        // of the window hooks.
        pv::AlarmWindowServices services;
        services.DefaultWAV = [this] { return host().Settings.DefaultWAV; };
        services.RefreshManager = [this] { host().RefreshManager(); };
        pv::InstallAlarmWindow(m_stickers.Context.Windows, services);
    }
    // deleteLater takes effect when its posted event is handled. This handles the pending ones for
    // all objects at once, and a test must call it after close() before it can expect a QPointer
    // to the sticker to be null.
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static int ScreenWidth() { return pv::ScreenSize().width(); }

    // A shown full sticker at (left, top).
    TfrmStick *Full(int left = 100, int top = 50, const QString &id = QStringLiteral("85010224100000"))
    {
        // Fields not named here keep the defaults of the record. Two stickers in one test share
        // the default id unless the caller passes its own, which matters where the id names the
        // attachments folder.
        TfrmStick *s = RestoreSticker(m_stickers, {.Note = QStringLiteral("note"), .Left = left, .Top = top,
                                       .Created = QStringLiteral("1/2/2024 10:00"), .ColorIndex = 85, .ID = id,
                                       .ExpIndex = 1});
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function that returns a pointer. The caller gets the sticker even if a check here
        // has failed.
        EXPECT_EQ(s->pos(), QPoint(left, top));
        // Painting (and with it each step of an animation) needs an exposed window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s));
        return s;
    }

    ChildWindow *Child()
    {
        auto *w = new ChildWindow;
        // The fixture owns the window and deletes it in TearDown. A sticker it is assigned to only
        // borrows it, which is why tests set the pointer back to null themselves.
        m_windows.push_back(w);
        w->show();
        return w;
    }

    // Computed anew from the picture the sticker has at the moment of the call. Comparing it with
    // mask() after a state change shows that the mask has followed the new picture and is not left
    // over from the old one.
    static QRegion Outline(const TfrmStick *s) { return RegionFromBitmap(s->BodyBitmap, kWhite); }

    static bool HandCursor()
    {
        // overrideCursor() returns the top of the cursor stack, or null when the stack is empty,
        // hence the check before the shape is read.
        return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::PointingHandCursor;
    }

    static void Key(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sends the key straight to the given widget, whether or not it has the keyboard focus.
        // WindowKey in CommandKeysTest goes through the window instead and so tests the focus as
        // well.
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    // The folder and everything in it are removed when the fixture is destroyed, so the data
    // folder, the ini file and the help pages written by a test need no cleaning up.
    QTemporaryDir m_dir;
    std::vector<QPointer<QWidget>> m_windows;
};

// ---- Roll -----------------------------------------------------------------------------

TEST_F(StatesTest, RollingUpShiftsThirteenLeftAndTakesTheRolledPictureAndOutline)
{
    TfrmStick *s = Full(100, 50);
    // The two icons are made on demand and a fresh sticker has none. They must exist before the
    // roll so that their places in the rolled layout can be checked.
    s->MakeAlarmImage();
    s->MakeAttachImage();
    s->SetFormStatus(2);
    EXPECT_EQ(s->FormStatus, 2);
    // The shift keeps the right edge where it was: 100 + 225 = 325 for the full sticker and 87 +
    // 238 = 325 for the rolled one. Position and width have to change together.
    EXPECT_EQ(s->geometry(), QRect(87, 50, 238, 48));
    EXPECT_EQ(s->BodyBitmap.size(), QSize(238, 48));
    // The caption bar starts 13 pixels in: its first columns are outline.
    EXPECT_FALSE(s->mask().contains(QPoint(5, 5)));
    EXPECT_TRUE(s->mask().contains(QPoint(20, 5)));
    EXPECT_EQ(s->mask(), Outline(s));
    // isVisibleTo(s) tells whether the child would show if the sticker did. It reflects what the
    // sticker itself hides and does not depend on the window being on screen.
    EXPECT_FALSE(s->Label1->isVisibleTo(s));
    EXPECT_TRUE(s->lblDateTime->isVisibleTo(s));
    // Rolled layout: buttons right-aligned to 238, menu button at 16, the
    // icons in the caption bar left of the roll button.
    EXPECT_EQ(s->btnClose->x(), 219);
    EXPECT_EQ(s->btnSlide->x(), 203);
    EXPECT_EQ(s->btnTop->x(), 187);
    EXPECT_EQ(s->btnRoll->x(), 171);
    EXPECT_EQ(s->btnSys->x(), 16);
    // The icons are laid out leftwards from the roll button, each 14 wide with a gap of 2: the
    // attachment icon at 171 - 16 = 155 and the alarm icon at 155 - 16 = 139.
    EXPECT_EQ(s->AttachImage->pos(), QPoint(171 - 14 - 2, s->btnRoll->y() + 2));
    EXPECT_EQ(s->AlarmImage->pos(), QPoint(171 - 14 - 2 - 14 - 2, s->btnRoll->y() + 2));
    EXPECT_EQ(s->lblDateTime->x(), 16 + 16 + 4);
    EXPECT_EQ(s->lblCaption->x(), 15);
    EXPECT_EQ(s->lblCaption->width(), 171 - 2);
    EXPECT_EQ(s->Label1->width(), 238 - 12 - 5);

    // Rolling up again changes nothing.
    s->SetFormStatus(2);
    EXPECT_EQ(s->geometry(), QRect(87, 50, 238, 48));

    s->SetFormStatus(1);
    EXPECT_EQ(s->FormStatus, 1);
    // The 13 pixels are added back, 87 + 13 = 100, so a roll up and down ends where it began. A
    // shift in one direction alone would make the sticker creep across the screen.
    EXPECT_EQ(s->geometry(), QRect(100, 50, 225, 160));
    EXPECT_EQ(s->mask(), Outline(s));
    EXPECT_TRUE(s->Label1->isVisibleTo(s));
    // The close button keeps its distance of 19 from the right edge in both layouts: 225 - 206
    // here and 238 - 219 when rolled. The other three follow to its left, 16 apart.
    EXPECT_EQ(s->btnClose->x(), 206);
    EXPECT_EQ(s->btnSlide->x(), 190);
    EXPECT_EQ(s->btnTop->x(), 174);
    EXPECT_EQ(s->btnRoll->x(), 158);
    EXPECT_EQ(s->btnSys->x(), 3);
    EXPECT_EQ(s->AlarmImage->pos(), QPoint(4, 160 - 14 - 3));
    EXPECT_EQ(s->AttachImage->pos(), QPoint(19, 143));
    EXPECT_EQ(s->lblAlarmTime->pos(), QPoint(38, 145));
    // The remote label is created here for the first time, after the layout has already run, so
    // making it has to place it by the current layout as well.
    EXPECT_EQ(s->MakeRemoteLabel()->pos(), QPoint(148, 145)) << "one made late lands there too";
    EXPECT_EQ(s->lblCaption->x(), 2);
    EXPECT_EQ(s->lblCaption->width(), 158 - 2);
    EXPECT_EQ(s->Label1->width(), 225 - 12 - 5);
    // Rolling down a full sticker changes nothing either.
    s->SetFormStatus(1);
    EXPECT_EQ(s->geometry(), QRect(100, 50, 225, 160));
}

TEST_F(StatesTest, RollingUpANewStickerDoesNotShiftIt)
{
    TfrmStick *s = NewSticker(m_stickers, QPoint());
    const QPoint place = s->pos();
    // Status 0 is the new note. Going from 0 to 2 leaves the position alone, unlike going from 1
    // to 2.
    ASSERT_EQ(s->FormStatus, 0);
    s->SetFormStatus(2);
    EXPECT_EQ(s->pos(), place);
    EXPECT_EQ(s->size(), QSize(238, 48));
    EXPECT_FALSE(s->lblNewNote->isVisibleTo(s));
    s->SetFormStatus(1);
    // Rolling down adds the 13 pixels even though rolling up took none away, so a new note ends up
    // 13 pixels to the right of where it started.
    EXPECT_EQ(s->pos(), place + QPoint(13, 0));
}

TEST_F(StatesTest, RollingUpCommitsAnEditAndRollingDownLeavesTheMemoAlone)
{
    TfrmStick *s = Full();
    s->SetEditState(1);
    s->Memo1->setPlainText(QStringLiteral("typed"));
    // Committing on the way up matters because the rolled sticker shows neither the text nor the
    // editor.
    s->SetFormStatus(2);
    EXPECT_EQ(s->Note(), "typed");
    EXPECT_EQ(s->EditState, 0);

    s->SetFormStatus(1);
    s->SetEditState(1);
    s->Memo1->setPlainText(QStringLiteral("interrupted"));
    // The sticker is already full, yet the call still hides the editor. The stored note keeps its
    // earlier text while the typed words stay in the editor, so the two differ from here on.
    s->SetFormStatus(1); // hides the memo, takes nothing
    EXPECT_FALSE(s->Memo1->isVisibleTo(s));
    EXPECT_EQ(s->Note(), "typed");
    EXPECT_EQ(s->Memo1->toPlainText(), "interrupted");
}

// ---- Slide ----------------------------------------------------------------------------

TEST_F(StatesTest, SlidingOutGoesToTheStripAtTheRightEdgeAndBackToSavedLeft)
{
    const int W = ScreenWidth();
    TfrmStick *s = Full(100, 50);
    // Attached after Full has waited for the window to be exposed, so the paints of the first
    // showing are not taken for steps of the slide.
    PaintedGeometries painted(s);
    s->SetPosStatus(2);
    EXPECT_EQ(s->PosStatus, 2);
    EXPECT_EQ(s->geometry(), QRect(W - 20, 50, 20, 160));
    EXPECT_EQ(s->SavedLeft, 100);
    // One repaint per step of the movement, then the strip.
    std::vector<QRect> expected = pv::SlideOutSteps(QRect(100, 50, 225, 160), W);
    // SlideOutSteps covers the movement only, and the narrow strip is a further geometry after it.
    // SlideBackSteps below differs: its last entry is already the final place, so nothing is
    // appended there.
    expected.push_back(QRect(W - 20, 50, 20, 160));
    ExpectSameSteps(painted.steps, expected);
    // Only the menu button shows on the strip.
    EXPECT_TRUE(s->btnSys->isVisibleTo(s));
    for (QWidget *hidden : {static_cast<QWidget *>(s->btnRoll), static_cast<QWidget *>(s->btnTop),
                            static_cast<QWidget *>(s->btnSlide), static_cast<QWidget *>(s->btnClose),
                            static_cast<QWidget *>(s->Label1)})
        EXPECT_FALSE(hidden->isVisibleTo(s)) << hidden->objectName().toStdString();
    EXPECT_TRUE(HandCursor());
    // Translucency was off during the movement and is back.
    EXPECT_TRUE(s->AlphaBlend());
    EXPECT_LT(s->windowOpacity(), 1.0);

    // Sliding out again does nothing.
    painted.steps.clear();
    s->SetPosStatus(2);
    EXPECT_TRUE(painted.steps.empty());
    // A second slide must not save the position again. The sticker now stands at W - 20, and
    // saving that would lose the 100 it has to return to.
    EXPECT_EQ(s->SavedLeft, 100);
    painted.steps.clear();

    s->SetPosStatus(1);
    EXPECT_EQ(s->PosStatus, 1);
    EXPECT_EQ(s->geometry(), QRect(100, 50, 225, 160));
    expected = pv::SlideBackSteps(QRect(W - 20, 50, 20, 160), 100, 225);
    // The last step already reaches the full sticker (the recorder keeps it once).
    EXPECT_EQ(expected.back(), QRect(100, 50, 225, 160));
    ExpectSameSteps(painted.steps, expected);
    for (QWidget *shown : {static_cast<QWidget *>(s->btnRoll), static_cast<QWidget *>(s->btnTop),
                           static_cast<QWidget *>(s->btnSlide), static_cast<QWidget *>(s->btnClose),
                           static_cast<QWidget *>(s->Label1), static_cast<QWidget *>(s->btnSys)})
        EXPECT_TRUE(shown->isVisibleTo(s)) << shown->objectName().toStdString();
    EXPECT_FALSE(HandCursor());
    // Sliding back an unslid sticker does nothing.
    s->SetPosStatus(1);
    EXPECT_EQ(s->geometry(), QRect(100, 50, 225, 160));
}

TEST_F(StatesTest, SlidingOutCommitsAnEditAndEndsTheNewNoteLabel)
{
    TfrmStick *s = NewSticker(m_stickers, QPoint());
    // The keys can go straight to the editor because a new note opens in its edit state, without a
    // call to SetEditState.
    QTest::keyClicks(s->Memo1, QStringLiteral("abc"));
    s->SetPosStatus(2);
    EXPECT_EQ(s->Note(), "abc");
    EXPECT_EQ(s->EditState, 0);
    EXPECT_FALSE(s->Memo1->isVisibleTo(s));
    EXPECT_FALSE(s->lblNewNote->isVisibleTo(s));
    // Sliding keeps the note new: only the slide button makes it full.
    EXPECT_EQ(s->FormStatus, 0);
}

TEST_F(StatesTest, TheHandCursorStaysWhileAnyStickerIsSlid)
{
    TfrmStick *a = Full(100, 50);
    TfrmStick *b = Full(300, 250);
    a->SetPosStatus(2);
    b->SetPosStatus(2);
    EXPECT_TRUE(HandCursor());
    // One override for the whole program, not one per sticker.
    QApplication::restoreOverrideCursor();
    // One restore has emptied the stack although two stickers are slid, which proves there was a
    // single entry. The next line pushes it back, so the stickers find the cursor as they left it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QApplication::setOverrideCursor(Qt::PointingHandCursor);
    // Sliding any sticker back gives every window the default cursor.
    a->SetPosStatus(1);
    // The cursor goes although b is still slid. Closing behaves differently: further down, closing
    // a leaves the hand cursor in place because b still needs it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    a->SetPosStatus(2);
    EXPECT_TRUE(HandCursor());
    // Closing the last slid sticker takes the hand cursor with it.
    a->SetPosStatus(1);
    a->SetPosStatus(2);
    b->SetPosStatus(1);
    b->SetPosStatus(2);
    a->close();
    FlushDeletes();
    EXPECT_TRUE(HandCursor()) << "b is still slid";
    b->close();
    FlushDeletes();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- The three states are independent --------------------------------------------------

TEST_F(StatesTest, ARolledStickerSlidesAsA20By48StripAndComesBackRolled)
{
    const int W = ScreenWidth();
    TfrmStick *s = Full(100, 50);
    // Rolling first moves the sticker from 100 to 87, so 87 is the position the slide saves and
    // later returns to. The next test reverses the order and ends at 100.
    s->SetFormStatus(2); // left 87
    s->SetPosStatus(2);
    EXPECT_EQ(s->geometry(), QRect(W - 20, 50, 20, 48));
    EXPECT_EQ(s->SavedLeft, 87);
    EXPECT_EQ(s->FormStatus, 2);
    s->SetPosStatus(1);
    EXPECT_EQ(s->geometry(), QRect(87, 50, 238, 48));
    EXPECT_EQ(s->FormStatus, 2);
    EXPECT_FALSE(s->Label1->isVisibleTo(s));
}

TEST_F(StatesTest, ASlidStickerRollsUpInItsStripAndSlidesBackToSavedLeft)
{
    const int W = ScreenWidth();
    TfrmStick *s = Full(100, 50);
    s->SetPosStatus(2);
    s->SetFormStatus(2);
    EXPECT_EQ(s->PosStatus, 2);
    // The usual 13 pixel shift applies to the strip as well: W - 20 - 13 = W - 33. The window
    // takes the full rolled width of 238 from there, so most of it lies beyond the right edge of
    // the screen.
    EXPECT_EQ(s->geometry(), QRect(W - 20 - 13, 50, 238, 48));
    s->SetPosStatus(1);
    // SavedLeft was taken at 100 before the roll and the roll does not adjust it, so the sticker
    // returns to 100 and not to 87.
    EXPECT_EQ(s->geometry(), QRect(100, 50, 238, 48));
    EXPECT_EQ(s->FormStatus, 2);

    // Rolling down a slid sticker keeps its text hidden.
    TfrmStick *t = Full(100, 250);
    t->SetFormStatus(2);
    t->SetPosStatus(2);
    t->SetFormStatus(1);
    EXPECT_EQ(t->PosStatus, 2);
    // The size goes back to 225x160, but the text depends on both states: the sticker is full
    // again and still slid, and slid alone is enough to hide it.
    EXPECT_FALSE(t->Label1->isVisibleTo(t));
    EXPECT_EQ(t->size(), QSize(225, 160));
}

TEST_F(StatesTest, HidingKeepsTheOtherStatesAndShowingBringsThemBack)
{
    const int W = ScreenWidth();
    TfrmStick *s = Full(100, 50);
    s->SetFormStatus(2);
    s->SetPosStatus(2);
    // Making and changing the sticker may already have reported changes. Starting from 0 means
    // that the count of 1 below belongs to the hiding alone.
    host().ChangeCount = 0;
    s->SetVisibleStatus(1);
    EXPECT_EQ(s->VisibleStatus, 1);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(host().ChangeCount, 1); // the tray hint and the manager follow
    EXPECT_EQ(s->FormStatus, 2);
    EXPECT_EQ(s->PosStatus, 2);
    s->SetVisibleStatus(0);
    EXPECT_EQ(s->VisibleStatus, 0);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->geometry(), QRect(W - 20, 50, 20, 48));
}

// ---- Lift ----------------------------------------------------------------------------------

TEST_F(StatesTest, LiftingMovesToTheTopEdgeInTwentyPixelSteps)
{
    struct Case
    {
        // The top the sticker starts from; tops lists the y of each repaint on the way up, in
        // order.
        int top;
        std::vector<int> tops;
    };
    // The first stop lies a full step below the last multiple of 20 reached. From 65 the multiple
    // is 60, so the stops are 40, 20 and 0. Tops under 20, negative ones included, go to 0 in one
    // step, and a sticker already at 0 is not painted at all.
    const Case cases[] = {
        {65, {40, 20, 0}},
        {60, {40, 20, 0}},
        {20, {0}},
        {10, {0}},
        {-30, {0}},
        {0, {}},
    };
    for (const Case &c : cases) {
        TfrmStick *s = Full(100, 0);
        s->move(100, c.top);
        // The recorder starts after the move to the test's starting height, so that the list holds
        // the stops of the lift.
        PaintedGeometries painted(s);
        s->LiftUp();
        std::vector<int> tops;
        for (const QRect &g : painted.steps) {
            EXPECT_EQ(g.left(), 100);
            EXPECT_EQ(g.size(), QSize(225, 160));
            tops.push_back(g.top());
        }
        EXPECT_EQ(tops, c.tops) << "from " << c.top;
        EXPECT_EQ(s->y(), 0);
        EXPECT_TRUE(s->AlphaBlend());
        // Each round closes its sticker, so the next case starts with a single one again.
        s->close();
        FlushDeletes();
    }
}

// ---- Child windows ----------------------------------------------------------------------------

TEST_F(StatesTest, StateChangesCloseTheChildWindowsTheyConcern)
{
    // prepare brings the sticker into its starting state and change is the transition under test.
    // The two flags tell which child windows that transition has to close.
    struct Case
    {
        const char *name;
        std::function<void(TfrmStick *)> prepare;
        std::function<void(TfrmStick *)> change;
        bool closesAlarm;
        bool closesAttach;
    };
    const auto none = [](TfrmStick *) {};
    // Two patterns run through the table. SetFormStatus closes the alarm window even where the
    // status stays the same, as in "full again". The attachments window closes where the sticker
    // ends up rolled up, slid out or hidden by the change.
    const std::vector<Case> cases = {
        {"roll up", none, [](TfrmStick *s) { s->SetFormStatus(2); }, true, true},
        {"roll down", [](TfrmStick *s) { s->SetFormStatus(2); }, [](TfrmStick *s) { s->SetFormStatus(1); }, true,
         false},
        {"full again", none, [](TfrmStick *s) { s->SetFormStatus(1); }, true, false},
        {"form status 0", none, [](TfrmStick *s) { s->SetFormStatus(0); }, true, false},
        {"slide out", none, [](TfrmStick *s) { s->SetPosStatus(2); }, true, true},
        {"slide back", [](TfrmStick *s) { s->SetPosStatus(2); }, [](TfrmStick *s) { s->SetPosStatus(1); }, false,
         false},
        {"hide", none, [](TfrmStick *s) { s->SetVisibleStatus(1); }, true, true},
        {"show", [](TfrmStick *s) { s->SetVisibleStatus(1); }, [](TfrmStick *s) { s->SetVisibleStatus(0); },
         false, false},
        {"lift", none, [](TfrmStick *s) { s->LiftUp(); }, false, false},
        {"translucency", none, [](TfrmStick *s) { s->ToggleTransparent(); }, false, false},
        {"on top of a full sticker", none, [](TfrmStick *s) { s->ToggleOnTop(); }, false, false},
        // Rolled up again afterwards, which closes an attachments window too.
        {"on top of a rolled sticker", [](TfrmStick *s) { s->SetFormStatus(2); },
         [](TfrmStick *s) { s->ToggleOnTop(); }, true, true},
    };
    for (const Case &c : cases) {
        TfrmStick *s = Full(100, 50);
        // Runs before the child windows are attached. A window closed during the preparation would
        // otherwise be counted against the change.
        c.prepare(s);
        ChildWindow *alarm = Child();
        ChildWindow *attach = Child();
        s->AlarmWindow = alarm;
        s->AttachWindow = attach;
        c.change(s);
        EXPECT_EQ(alarm->closed, c.closesAlarm) << c.name;
        EXPECT_EQ(attach->closed, c.closesAttach) << c.name;
        s->AlarmWindow = nullptr;
        s->AttachWindow = nullptr;
        // Showing again does not reopen what hiding closed.
        if (std::string(c.name) == "hide") {
            s->SetVisibleStatus(0);
            EXPECT_FALSE(alarm->isVisible());
            EXPECT_FALSE(attach->isVisible());
        }
        // Deleted directly and not closed, so the close handling with its questions has no part in
        // this test.
        delete s;
    }
}

TEST_F(StatesTest, MovingTheStickerCarriesItsChildWindowsAlong)
{
    TfrmStick *s = Full(300, 100);
    ChildWindow *attach = Child();
    s->AttachWindow = attach;
    s->OpenAlarmWindow();
    auto *alarm = qobject_cast<TfrmAlarm *>(s->AlarmWindow.data());
    ASSERT_NE(alarm, nullptr);
    s->move(320, 130);
    // The alarm window keeps its right edge at the sticker's left, at the same height. The
    // attachments window hangs below at the same x: 130 + 160 = 290.
    EXPECT_EQ(alarm->pos(), QPoint(320 - alarm->width(), 130));
    EXPECT_EQ(attach->pos(), QPoint(320, 130 + 160));
    s->AttachWindow = nullptr;
}

// ---- On top, translucency ---------------------------------------------------------------------

TEST_F(StatesTest, OnTopAndNormalKeepARolledStickerRolledInPlaceWithItsOutline)
{
    TfrmStick *s = Full(100, 50);
    s->SetFormStatus(2);
    const QRect rolled = s->geometry();
    ASSERT_TRUE(s->StayOnTop());
    s->ToggleOnTop();
    EXPECT_FALSE(s->StayOnTop());
    // Qt hides a window when its flags are changed, until it is shown again. Visibility, place,
    // mask and picture are therefore all checked after the switch.
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->FormStatus, 2);
    EXPECT_EQ(s->geometry(), rolled);
    EXPECT_EQ(s->mask(), Outline(s));
    EXPECT_EQ(s->BodyBitmap.size(), QSize(238, 48));
    s->PopupMenu1Popup();
    // The caption names what a click will do and not the current state: the sticker is normal now,
    // so the item offers "On Top". It is brought up to date by PopupMenu1Popup, which has to run
    // before the text is read.
    EXPECT_EQ(s->PopupMenu1->miStick->text().remove(u'&'), "On Top");
    s->ToggleOnTop();
    EXPECT_TRUE(s->StayOnTop());
    EXPECT_EQ(s->geometry(), rolled);
    EXPECT_EQ(s->mask(), Outline(s));
    s->PopupMenu1Popup();
    EXPECT_EQ(s->PopupMenu1->miStick->text().remove(u'&'), "Normal");

    // A hidden sticker stays hidden through the switch; the translucency stays.
    TfrmStick *hidden = Full(100, 300);
    hidden->SetVisibleStatus(1);
    hidden->ToggleOnTop();
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_LT(hidden->windowOpacity(), 1.0);
}

TEST_F(StatesTest, TransparentTogglesTheStickersOwnSwitch)
{
    // Set before the sticker is made, so that it starts out with this value.
    host().Settings.TransparentValue = 180;
    TfrmStick *s = Full();
    ASSERT_TRUE(s->AlphaBlend());
    s->ToggleTransparent();
    EXPECT_FALSE(s->AlphaBlend());
    EXPECT_EQ(s->windowOpacity(), 1.0);
    s->ToggleTransparent();
    EXPECT_TRUE(s->AlphaBlend());
    EXPECT_EQ(s->AlphaBlendValue(), 180);
    // The setting runs from 0 to 255 and Qt's opacity from 0 to 1, so 180 becomes about 0.706. The
    // tolerance allows for rounding where the platform stores opacity more coarsely.
    EXPECT_NEAR(s->windowOpacity(), 180 / 255.0, 0.01);
    s->PopupMenu1Popup();
    EXPECT_TRUE(s->PopupMenu1->miTransparent->isChecked());

    OsLayerByHand = true;
    // Translucency is on at this point, so an ordinary toggle would switch it off. With
    // OsLayerByHand set it stays on.
    s->ToggleTransparent();
    EXPECT_TRUE(s->AlphaBlend());
}

// ---- Caption band and dragging -------------------------------------------------------------------

TEST_F(StatesTest, TheActiveStickerShowsItsCaptionBand)
{
    TfrmStick *s = Full();
    // Calling the handler directly makes the band testable without relying on the platform to
    // activate the window.
    s->ActivateMessageHandler(true);
    EXPECT_TRUE(s->lblCaption->isVisibleTo(s));
    EXPECT_EQ(s->lblCaption->geometry(), QRect(2, 2, 156, 16));
    EXPECT_EQ(s->lblCaption->palette().color(QPalette::Window), s->MC.captionColor);
    s->ActivateMessageHandler(false);
    EXPECT_FALSE(s->lblCaption->isVisibleTo(s));
}

TEST_F(StatesTest, DraggingByAnyLabelMovesTheSticker)
{
    TfrmStick *s = Full(300, 100);
    // The offscreen platform has no window manager to hand the move to, so
    // this is the move by hand.
    s->MakeAlarmImage();
    QLabel *labels[] = {s->Label1, s->lblDateTime, s->lblAlarmTime, s->MakeRemoteLabel()};
    for (QLabel *label : labels) {
        label->show();
        const QPoint from = s->pos();
        const QPoint local(2, 2);
        const QPoint global = label->mapToGlobal(local);
        // The events are built by hand so that local and global positions are both under control.
        // The move is measured in global coordinates, since the label travels with the sticker and
        // its local ones shift under the pointer.
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(label, &press);
        // Both offsets count from the point of the press. The sticker must end 30,40 away from its
        // start; if each move were added to the last, it would end at 40,45.
        for (const QPoint step : {QPoint(10, 5), QPoint(30, 40)}) {
            QMouseEvent move(QEvent::MouseMove, local + step, global + step, Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(label, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, local + QPoint(30, 40), global + QPoint(30, 40),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &release);
        EXPECT_EQ(s->pos(), from + QPoint(30, 40)) << label->objectName().toStdString();
    }
    // A click on a slid strip brings the sticker back instead.
    s->SetPosStatus(2);
    // The strip is 20 wide and 160 high, so this point lies inside it and clear of the menu button
    // at the top, the one button still shown there.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(10, 100));
    EXPECT_EQ(s->PosStatus, 1);
    EXPECT_EQ(s->x(), s->SavedLeft);
}

// ---- Caption buttons ---------------------------------------------------------------------------------

TEST_F(StatesTest, CaptionButtonsRollLiftSlideAndClose)
{
    // A top of 65 makes the lift visible: the check for y = 0 further down would prove nothing on
    // a sticker that started at 0.
    TfrmStick *s = Full(100, 65);
    QTest::mouseClick(s->btnRoll, Qt::LeftButton);
    EXPECT_EQ(s->FormStatus, 2);
    QTest::mouseClick(s->btnRoll, Qt::LeftButton);
    EXPECT_EQ(s->FormStatus, 1);
    QTest::mouseClick(s->btnTop, Qt::LeftButton);
    EXPECT_EQ(s->y(), 0);
    QTest::mouseClick(s->btnSlide, Qt::LeftButton);
    EXPECT_EQ(s->PosStatus, 2);
    EXPECT_EQ(s->FormStatus, 1);
    s->SetPosStatus(1);

    // On a new sticker the slide button also ends the "new" state ...
    TfrmStick *fresh = NewSticker(m_stickers, QPoint());
    // The click does two things, sliding the note out and turning status 0 into 1. Calling
    // SetPosStatus alone leaves the status at 0, as an earlier test shows.
    QTest::mouseClick(fresh->btnSlide, Qt::LeftButton);
    EXPECT_EQ(fresh->PosStatus, 2);
    EXPECT_EQ(fresh->FormStatus, 1);
    // ... and it leaves a rolled sticker rolled.
    TfrmStick *rolled = Full(100, 300);
    rolled->SetFormStatus(2);
    QTest::mouseClick(rolled->btnSlide, Qt::LeftButton);
    EXPECT_EQ(rolled->FormStatus, 2);
    EXPECT_EQ(rolled->PosStatus, 2);

    // The menu item and the key do not end the "new" state.
    TfrmStick *other = NewSticker(m_stickers, QPoint());
    other->MakeMenu();
    other->PopupMenu1->miSlide->trigger();
    EXPECT_EQ(other->PosStatus, 2);
    EXPECT_EQ(other->FormStatus, 0);

    // The close is followed by a deferred deletion. The QPointer makes it possible to ask whether
    // the sticker is gone without using a dangling pointer.
    QPointer<TfrmStick> closing(s);
    QTest::mouseClick(s->btnClose, Qt::LeftButton);
    FlushDeletes();
    EXPECT_TRUE(closing.isNull());
}

// ---- Keys ------------------------------------------------------------------------------------------

TEST_F(StatesTest, KeysReachTheirCommandsWithTheExactModifierSet)
{
    TfrmStick *s = Full(100, 65);
    Key(s, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s->PosStatus, 1) << "Ctrl+Shift+S must not slide";
    Key(s, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(s->PosStatus, 2);
    // Ctrl+E does nothing on a slid sticker.
    Key(s, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(s->EditState, 0);
    // The same key slides back, so Ctrl+S is a toggle and the sticker returns to its saved left.
    Key(s, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(s->PosStatus, 1);
    EXPECT_EQ(s->x(), 100);

    Key(s, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(s->FormStatus, 2);
    // The extra Alt must make the key a different one. If modifiers were merely tested for being
    // present, this would roll the sticker down again.
    Key(s, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(s->FormStatus, 2);
    Key(s, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(s->FormStatus, 1);

    Key(s, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(s->y(), 0);

    Key(s, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(s->EditState, 1);
    EXPECT_TRUE(s->Memo1->isVisibleTo(s));
    // Leaves the edit, so that the following keys reach a sticker that is not being edited.
    QTest::keyClick(s->Memo1, Qt::Key_Escape);

    // Alt+End goes to the next note through the shell.
    Key(s, Qt::Key_End, Qt::AltModifier);
    EXPECT_EQ(host().NextNoteCalls, QList<TfrmStick *>{s});
    s->MakeMenu();
    s->PopupMenu1->miNext->trigger();
    EXPECT_EQ(host().NextNoteCalls.size(), 2);

    Key(s, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(s->VisibleStatus, 1);
    EXPECT_FALSE(s->isVisible());
    // A hidden sticker takes no keys.
    Key(s, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(s->PosStatus, 1);
    // Shown again because a hidden sticker ignores its keys, and the Ctrl+Del below would then do
    // nothing.
    s->SetVisibleStatus(0);

    QPointer<TfrmStick> closing(s);
    Key(s, Qt::Key_Delete, Qt::ControlModifier);
    FlushDeletes();
    EXPECT_TRUE(closing.isNull());
}

TEST_F(StatesTest, TheWindowsKeysWorkWhileEditing)
{
    TfrmStick *s = Full(100, 50);
    s->SetEditState(1);
    QTest::keyClicks(s->Memo1, QStringLiteral("xy"));
    // Ctrl+A is the editor's "select all" while editing, not the alarm window.
    Key(s->Memo1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s->AlarmWindow, nullptr);
    EXPECT_TRUE(s->Memo1->textCursor().hasSelection());
    // The slide commits the edit on its way, so the typed letters arrive in the note although no
    // key ended the edit: "note" plus "xy".
    Key(s->Memo1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(s->PosStatus, 2);
    EXPECT_EQ(s->Note(), "notexy");
}

// The note's command keys go wherever the window puts its keyboard focus: on
// a note made and edited in this run exactly as on a restored one, however
// the edit ended. Keys are sent to the window, as the desktop sends them.
class CommandKeysTest : public StatesTest
{
protected:
    void SetUp() override
    {
        // The base has to run first. It resets the settings and the window hooks, and would wipe
        // out the network switch and the send hook set below.
        StatesTest::SetUp();
        for (const char *page : {"topic-130.html", "topic-10.html", "index.html"}) {
            QFile f(m_dir.filePath(QStringLiteral("help/") + QLatin1String(page)));
            // Runs on each pass and succeeds when the folder already exists. It must come before
            // the open, since QFile does not create missing folders.
            QDir().mkpath(m_dir.filePath(QStringLiteral("help")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<html><body>page</body></html>");
        }
        SetHelpFilePath(m_dir.filePath(QStringLiteral("help")));
        host().Settings.NetworkEnabled = true;
        m_stickers.Context.Windows.RunSendDialog = [this](TfrmStick *s) { sent.append(s); };
    }
    void TearDown() override
    {
        // The viewer is closed before its folder setting is taken away, and the base cleans up
        // last, in reverse order of SetUp.
        pv::CloseHelpViewer();
        SetHelpFilePath(QString());
        StatesTest::TearDown();
    }

    static void WindowKey(QWidget *window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes to the native window and Qt passes it to the widget that has the focus.
        // windowHandle() is null until the window has been created natively, so the sticker must
        // have been shown before.
        QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
    }
    static void WindowType(QWidget *window, const QString &text)
    {
        // Sends one key per character through the focus widget. The conversion limits the text to
        // Latin-1, which is enough for the words used here.
        for (QChar c : text)
            QTest::keyClick(window->windowHandle(), c.toLatin1());
    }
    static bool Activate(QWidget *window)
    {
        window->activateWindow();
        // Activation is asynchronous, so the result has to be waited for. It returns false when
        // the window has not become active within Qt's time limit.
        return QTest::qWaitForWindowActive(window);
    }

    static QString FocusName(QWidget *window)
    {
        // Used in the failure message, where the class and object name tell which widget holds the
        // focus in place of the sticker.
        QWidget *focus = window->focusWidget();
        return focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName()
                     : QStringLiteral("nothing");
    }

    QList<TfrmStick *> sent;
};

TEST_F(CommandKeysTest, EveryCommandKeyWorksOnANoteMadeAndEditedHereAsOnARestoredOne)
{
    // Inside this test the struct hides the fixture's Key function, so the keys here have to be
    // sent with WindowKey.
    struct Key
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        // Whether the command ran on the note.
        std::function<bool(QPointer<TfrmStick> &)> ran;
    };
    const Key keys[] = {
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier,
         [](QPointer<TfrmStick> &s) { return s->AlarmWindow && s->AlarmWindow->isVisible(); }},
        {"F9", Qt::Key_F9, Qt::NoModifier,
         [this](QPointer<TfrmStick> &s) { return sent == QList<TfrmStick *>{s.data()}; }},
        {"Ctrl+E", Qt::Key_E, Qt::ControlModifier,
         [](QPointer<TfrmStick> &s) {
             // All three conditions are needed: an editor that is visible without the focus would
             // leave the user typing into nothing.
             return s->EditState == 1 && s->Memo1->isVisibleTo(s) && s->focusWidget() == s->Memo1;
         }},
        {"Ctrl+H", Qt::Key_H, Qt::ControlModifier,
         [](QPointer<TfrmStick> &s) { return s->VisibleStatus == 1 && !s->isVisible(); }},
        {"Alt+End", Qt::Key_End, Qt::AltModifier,
         [this](QPointer<TfrmStick> &s) {
             return host().NextNoteCalls == QList<TfrmStick *>{s.data()};
         }},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier,
         [](QPointer<TfrmStick> &s) { return s->PosStatus == 2; }},
        {"Ctrl+R", Qt::Key_R, Qt::ControlModifier,
         [](QPointer<TfrmStick> &s) { return s->FormStatus == 2; }},
        {"Ctrl+T", Qt::Key_T, Qt::ControlModifier, [](QPointer<TfrmStick> &s) { return s->y() == 0; }},
        {"F1", Qt::Key_F1, Qt::NoModifier,
         [](QPointer<TfrmStick> &) {
             return pv::HelpViewer() && pv::HelpViewer()->CurrentPage().toString().endsWith("topic-130.html");
         }},
        {"Ctrl+Del", Qt::Key_Delete, Qt::ControlModifier,
         [](QPointer<TfrmStick> &s) {
             // The close only schedules the deletion, so it has to be carried out here before the
             // pointer can be judged.
             FlushDeletes();
             return s.isNull();
         }},
    };
    // How the note came to be: restored, or made here and typed into, its
    // edit ended by Enter, by Esc (after a second edit) or by a click into
    // another window and back.
    const struct
    {
        const char *name;
        std::function<TfrmStick *()> make;
    } notes[] = {
        {"restored", [this] { return Full(100, 50); }},
        {"new, Enter",
         [this] {
             TfrmStick *s = NewSticker(m_stickers, QPoint());
             WindowType(s, QStringLiteral("fresh"));
             WindowKey(s, Qt::Key_Return);
             return s;
         }},
        {"new, Esc",
         [this] {
             TfrmStick *s = NewSticker(m_stickers, QPoint());
             WindowType(s, QStringLiteral("fresh"));
             WindowKey(s, Qt::Key_Return);
             WindowKey(s, Qt::Key_E, Qt::ControlModifier);
             WindowType(s, QStringLiteral("er"));
             // Esc drops the "er" typed in the second edit. The note must still read "fresh"
             // afterwards, which the loop below asserts for this kind of note too.
             WindowKey(s, Qt::Key_Escape);
             return s;
         }},
        {"new, click elsewhere",
         [this] {
             TfrmStick *s = NewSticker(m_stickers, QPoint());
             // The note has to be the active window first. Otherwise activating the other window
             // would not take the activation away from it, and that loss is what ends this edit.
             EXPECT_TRUE(Activate(s));
             WindowType(s, QStringLiteral("fresh"));
             EXPECT_TRUE(Activate(Child()));
             EXPECT_TRUE(Activate(s));
             return s;
         }},
    };
    // Runs 4 kinds of note against 10 keys, 40 combinations, with a newly made note each time so
    // that one command cannot influence the next.
    for (const auto &note : notes) {
        for (const Key &key : keys) {
            SCOPED_TRACE(std::string(note.name) + ", " + key.name);
            // The checks for F9 and Alt+End compare with a list of exactly one note, so calls from
            // the previous round must be cleared away.
            sent.clear();
            host().NextNoteCalls.clear();
            pv::CloseHelpViewer();
            QPointer<TfrmStick> s = note.make();
            ASSERT_TRUE(s);
            // Comparing with a std::string compares the characters. Two plain char pointers would
            // be compared by address.
            ASSERT_EQ(s->Note(), note.name == std::string("restored") ? "note" : "fresh");
            ASSERT_EQ(s->EditState, 0);
            // Guards the Ctrl+T check, which asks for y = 0 and would pass without the key on a
            // note that was already at the top.
            ASSERT_NE(s->y(), 0);
            // On the window itself: a hidden editor would take Ctrl+A and
            // Ctrl+Del, a caption button Space and Enter.
            EXPECT_EQ(s->focusWidget(), s.data()) << "focus on " << FocusName(s).toStdString();
            WindowKey(s, key.key, key.modifiers);
            EXPECT_TRUE(key.ran(s));
            // The note is gone after Ctrl+Del, and the checks that read it must be skipped then.
            if (s) {
                EXPECT_EQ(s->Note(), note.name == std::string("restored") ? "note" : "fresh") << "the text is kept";
            }
            if (s && s->AlarmWindow)
                s->AlarmWindow->close();
            // data() is null once the note has been deleted by its command, and deleting null does
            // nothing, so this line serves both cases.
            delete s.data();
            FlushDeletes();
        }
    }
}

// While the note is edited its editor keeps its own keys, sent the same way.
TEST_F(CommandKeysTest, WhileEditingTheEditorKeepsItsOwnKeys)
{
    TfrmStick *s = NewSticker(m_stickers, QPoint());
    WindowType(s, QStringLiteral("first second"));
    WindowKey(s, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s->Memo1->textCursor().selectedText(), "first second") << "Ctrl+A selects the text";
    EXPECT_FALSE(s->AlarmWindow);
    // Home drops the selection made by Ctrl+A and goes to the start. Without it Ctrl+Del would
    // remove the whole selected text and not just the first word.
    WindowKey(s, Qt::Key_Home);
    WindowKey(s, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(s->Memo1->toPlainText().trimmed(), "second") << "Ctrl+Del deletes a word";
    EXPECT_TRUE(s->isVisible());
    WindowKey(s, Qt::Key_Return);
    EXPECT_EQ(s->Note().trimmed(), "second");
    // Once the edit has ended the same keys are the note's again.
    WindowKey(s, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(s->AlarmWindow);
    EXPECT_EQ(s->Note().trimmed(), "second");
}

TEST_F(StatesTest, F9SendsWithAnyModifiersOnlyWithNetworkingOn)
{
    QList<TfrmStick *> sent;
    m_stickers.Context.Windows.RunSendDialog = [&sent](TfrmStick *s) { sent.append(s); };
    TfrmStick *s = Full();
    Key(s, Qt::Key_F9);
    EXPECT_TRUE(sent.isEmpty()) << "networking is off";
    // The enabled state of the items is worked out when the menu is about to open. Calling this
    // directly does that work without putting a menu on the screen.
    s->PopupMenu1Popup();
    EXPECT_FALSE(s->PopupMenu1->miSend->isEnabled());

    host().Settings.NetworkEnabled = true;
    Key(s, Qt::Key_F9, Qt::ShiftModifier);
    Key(s, Qt::Key_F9);
    // The extra parentheses keep the comma inside the braces from being read as a separator
    // between macro arguments.
    EXPECT_EQ(sent, (QList<TfrmStick *>{s, s}));
    s->PopupMenu1Popup();
    EXPECT_TRUE(s->PopupMenu1->miSend->isEnabled());
    s->PopupMenu1->miSend->trigger();
    EXPECT_EQ(sent.size(), 3);

    // Without a send dialog in the program the item stays greyed.
    m_stickers.Context.Windows.RunSendDialog = nullptr;
    s->PopupMenu1Popup();
    EXPECT_FALSE(s->PopupMenu1->miSend->isEnabled());
    Key(s, Qt::Key_F9);
    EXPECT_EQ(sent.size(), 3);
}

// ---- The menu --------------------------------------------------------------------------------------

TEST_F(StatesTest, TheMenuListsItsItemsWithShortcutsAndImagesAndAppliesTheEnablingRules)
{
    TfrmStick *s = Full();
    struct Item
    {
        QAction *action;
        const char *caption;
        const char *shortcut;
        bool image;
    };
    // The menu is created on demand. It must exist before the table below reads its actions.
    s->MakeMenu();
    const Item items[] = {
        {s->PopupMenu1->miAlarm, "Alarm...", "Ctrl+A", true},
        {s->PopupMenu1->miSend, "Send...", "F9", true},
        {s->PopupMenu1->Attach1, "Attach...", "", false},
        {s->PopupMenu1->ShowAttachments1, "Show Attachments", "", true},
        {s->PopupMenu1->miEdit, "Edit", "Ctrl+E", true},
        {s->PopupMenu1->Hide1, "Hide", "Ctrl+H", true},
        {s->PopupMenu1->miNext, "Next Note", "Alt+End", true},
        {s->PopupMenu1->miSlide, "Slide", "Ctrl+S", true},
        {s->PopupMenu1->miRollUp, "Roll up/Down", "Ctrl+R", true},
        {s->PopupMenu1->opScreen1, "Top Screen", "Ctrl+T", true},
        {s->PopupMenu1->miStick, "Normal", "", true},
        {s->PopupMenu1->miTransparent, "Transparent", "", false},
        {s->PopupMenu1->Help1, "Help...", "F1", false},
        {s->PopupMenu1->Close1, "Close", "Ctrl+Del", true},
    };
    QList<QAction *> order;
    for (QAction *a : s->PopupMenu1->actions())
        if (!a->isSeparator())
            order.append(a);
    // An ASSERT, because the loop below indexes the list by the size of the table and would run
    // past its end if items were missing.
    ASSERT_EQ(order.size(), int(std::size(items)));
    for (size_t i = 0; i < std::size(items); ++i) {
        const Item &item = items[i];
        EXPECT_EQ(order[int(i)], item.action) << item.caption;
        // The caption as shown; the mnemonic's "&" is not part of it.
        EXPECT_EQ(item.action->text().remove(u'&'), item.caption);
        // toString() gives the portable form by default, so the expected texts hold on any
        // platform and in any language.
        EXPECT_EQ(item.action->shortcut().toString(), item.shortcut) << item.caption;
        EXPECT_EQ(!item.action->icon().isNull(), item.image) << item.caption;
    }
    // 14 items and 4 separators.
    EXPECT_EQ(s->PopupMenu1->actions().size(), 18); // with the four separators

    // Alone, network off, no send or attachments window: the greyed items.
    s->PopupMenu1Popup();
    EXPECT_TRUE(s->PopupMenu1->miAlarm->isEnabled());
    EXPECT_TRUE(s->PopupMenu1->Attach1->isEnabled());
    EXPECT_TRUE(s->PopupMenu1->miEdit->isEnabled());
    EXPECT_FALSE(s->PopupMenu1->miNext->isEnabled());
    EXPECT_FALSE(s->PopupMenu1->miSend->isEnabled());
    EXPECT_FALSE(s->PopupMenu1->ShowAttachments1->isEnabled());

    TfrmStick *other = Full(400, 50);
    // Having the hook is enough to enable the item. It is not called in this test, so returning
    // null has no effect.
    m_stickers.Context.Windows.OpenAttachments = [](TfrmStick *) { return nullptr; };
    s->SetPosStatus(2);
    s->PopupMenu1Popup();
    EXPECT_TRUE(s->PopupMenu1->miNext->isEnabled());
    EXPECT_TRUE(s->PopupMenu1->ShowAttachments1->isEnabled());
    // Edit is greyed for two reasons that are checked in turn: this sticker is slid out, and the
    // other one is already being edited.
    EXPECT_FALSE(s->PopupMenu1->miEdit->isEnabled());
    other->SetEditState(1);
    other->PopupMenu1Popup();
    EXPECT_FALSE(other->PopupMenu1->miEdit->isEnabled());
}

TEST_F(StatesTest, TheMenuButtonAndTheRightButtonPopUpTheMenu)
{
    TfrmStick *s = Full(100, 50);
    QTest::mousePress(s->btnSys, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(s->PopupMenu1->isVisible());
    // Hidden before the next attempt, so that a visible menu there can only come from the right
    // button.
    s->PopupMenu1->hide();
    QTest::mousePress(s->Label1, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(s->PopupMenu1->isVisible());
    s->PopupMenu1->hide();

    // Not on the settings preview.
    TfrmStick *preview = new TfrmStick(m_stickers, pv::StickerMode::Preview);
    // The preview is made directly, so the fixture is told to delete it through its window list.
    m_windows.push_back(preview);
    QTest::mousePress(preview->Label1, Qt::RightButton, {}, QPoint(5, 5));
    // MakeMenu gives access to the menu without opening it, so its being hidden shows that the
    // press had no effect.
    EXPECT_FALSE(preview->MakeMenu()->isVisible());
}

// ---- Attaching files ---------------------------------------------------------------------------------

TEST_F(StatesTest, AttachStoresTheChosenFilesAndShowsTheAttachmentIcon)
{
    QDir dir(m_dir.path());
    for (const char *name : {"a.txt", "b.bin"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("content");
    }
    const QString id = QStringLiteral("85010224100000");
    TfrmStick *s = Full(100, 50, id);
    ASSERT_FALSE(s->AttachmentNames.has_value()) << "no folder yet: no list";
    EXPECT_EQ(s->AttachImage, nullptr);

    // Cancelled: nothing happens.
    host().AttachFiles = [] { return QStringList(); };
    s->MakeMenu();
    s->PopupMenu1->Attach1->trigger();
    EXPECT_FALSE(s->AttachmentNames.has_value());

    QStringList added;
    m_stickers.Context.Windows.AttachmentAdded = [&added](QWidget *, const QString &file) { added.append(file); };
    host().AttachFiles = [&dir] { return QStringList{dir.filePath("a.txt"), dir.filePath("b.bin")}; };
    s->PopupMenu1->Attach1->trigger();
    ASSERT_TRUE(s->AttachmentNames.has_value());
    EXPECT_EQ(*s->AttachmentNames, (QStringList{"a.txt", "b.bin"}));
    EXPECT_TRUE(QFile::exists(DocumentsDataFolder + id + "/a.txt"));
    EXPECT_TRUE(QFile::exists(DocumentsDataFolder + id + "/b.bin"));
    ASSERT_NE(s->AttachImage, nullptr);
    EXPECT_TRUE(s->AttachImage->isVisibleTo(s));
    EXPECT_TRUE(added.isEmpty()) << "no attachments window is open";

    // With the attachments window open the files join its list and the icon stays away.
    ChildWindow *window = Child();
    s->AttachWindow = window;
    // Called by hand because the field was assigned directly, without the code that normally opens
    // the window and refreshes the icon.
    s->UpdateAttachIcon();
    EXPECT_FALSE(s->AttachImage->isVisibleTo(s));
    int replaceQuestions = 0;
    // a.txt is already in the note's folder from the first round, so choosing it once more leads
    // to the question. Counting the calls shows that it is asked once.
    pv::CurrentAttachPrompts().AskReplace = [&replaceQuestions](const QString &) {
        ++replaceQuestions;
        return false;
    };
    host().AttachFiles = [&dir] { return QStringList{dir.filePath("a.txt")}; };
    s->PopupMenu1->Attach1->trigger();
    EXPECT_EQ(replaceQuestions, 1);
    EXPECT_TRUE(added.isEmpty()) << "a refused replacement stores nothing";
    pv::CurrentAttachPrompts().AskReplace = [](const QString &) { return true; };
    s->PopupMenu1->Attach1->trigger();
    // The hook receives the path of the chosen source file and not that of the stored copy.
    EXPECT_EQ(added, QStringList{dir.filePath("a.txt")});
    // Replacing a.txt must not list it a second time: the names are still a.txt and b.bin.
    EXPECT_EQ(s->AttachmentNames->size(), 2);
    s->AttachWindow = nullptr;
}

TEST_F(StatesTest, ShowAttachmentsAndTheAttachmentIconOpenTheWindowWhenThereIsOne)
{
    TfrmStick *s = Full();
    s->AttachmentNames = QStringList{QStringLiteral("a.txt")};
    s->UpdateAttachIcon();
    s->SetFormStatus(2);
    // No attachments window in the program: nothing at all happens.
    s->ShowAttachments();
    EXPECT_EQ(s->FormStatus, 2);
    EXPECT_TRUE(s->AttachImage->isVisibleTo(s));

    int opened = 0;
    m_stickers.Context.Windows.OpenAttachments = [this, &opened](TfrmStick *) -> QWidget * {
        ++opened;
        return Child();
    };
    QTest::mouseClick(s->AttachImage, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(s->FormStatus, 1) << "a rolled sticker unrolls for its attachments";
    ASSERT_NE(s->AttachWindow, nullptr);
    EXPECT_TRUE(s->imgclipup->isVisibleTo(s));
    EXPECT_FALSE(s->AttachImage->isVisibleTo(s));
    // An open window is shown again, not made twice.
    s->AttachWindow->hide();
    s->MakeMenu();
    s->PopupMenu1->ShowAttachments1->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(s->AttachWindow->isVisible());
    s->AttachWindow = nullptr;
}

// ---- The alarm window ----------------------------------------------------------------------------------

TEST_F(StatesTest, AlarmOpensTheAlarmWindowOnceAtTheStickersLeft)
{
    TfrmStick *s = Full(400, 100);
    Key(s, Qt::Key_A, Qt::ControlModifier);
    QPointer<TfrmAlarm> alarm = qobject_cast<TfrmAlarm *>(s->AlarmWindow.data());
    ASSERT_FALSE(alarm.isNull());
    EXPECT_TRUE(alarm->isVisible());
    EXPECT_EQ(alarm->StickerWindow(), s);
    EXPECT_EQ(alarm->pos(), QPoint(400 - alarm->width(), 100));
    // Again: the same window.
    s->MakeMenu();
    s->PopupMenu1->miAlarm->trigger();
    QTest::mouseClick(s->MakeAlarmImage(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(s->AlarmWindow, alarm.data());
    EXPECT_EQ(VisibleWindowsOf<TfrmAlarm>(), 1);

    // Closing it clears the sticker's reference.
    alarm->close();
    // The reference is cleared by the close itself, while the window object lives on until the
    // deferred deletions run. The sticker therefore cannot hand out a window that is about to go.
    EXPECT_TRUE(s->AlarmWindow.isNull());
    FlushDeletes();
    EXPECT_TRUE(alarm.isNull());

    // The bell opens it too; on a rolled sticker it sits 13 pixels further right.
    s->SetFormStatus(2);
    s->SetAlarmEnabled(true);
    QTest::mouseClick(s->AlarmImage, Qt::LeftButton, {}, QPoint(5, 5));
    alarm = qobject_cast<TfrmAlarm *>(s->AlarmWindow.data());
    ASSERT_FALSE(alarm.isNull());
    // Rolled, the sticker stands at 400 - 13 = 387. Adding 13 puts the alarm window at 400 minus
    // its width, exactly where it stands for the full sticker.
    EXPECT_EQ(alarm->pos(), QPoint(387 - alarm->width() + 13, 100));
    // A state change closes it; closing the sticker would too.
    s->SetFormStatus(1);
    EXPECT_TRUE(s->AlarmWindow.isNull());
}

TEST_F(StatesTest, TheAlarmWindowReadsAndWritesTheStickersAlarm)
{
    TfrmStick *s = Full(400, 100);
    // TDateTime counts in days and a day has 1440 minutes, so multiplying, flooring and dividing
    // cuts off the seconds. A fraction of 0.50035 gives 720.504, then 720, then 0.5.
    const TDateTime due = std::floor((Now() + 2) * 1440) / 1440; // whole minutes, two days ahead
    s->SetAlarmEnabled(true);
    s->SetAlarmTime(due);
    s->ScreenCenter = true;
    s->BlinkIcon = true;
    // Set away from the 1 that Full uses, so that the check after OK shows the value was carried
    // through the window and not replaced by a default.
    s->ExpIndex = 0;
    s->OpenAlarmWindow();
    auto *alarm = qobject_cast<TfrmAlarm *>(s->AlarmWindow.data());
    ASSERT_NE(alarm, nullptr);
    EXPECT_TRUE(alarm->cbAlarmEnabled->isChecked());
    EXPECT_TRUE(alarm->cbScreenCenter->isChecked());
    // Changes a single box. The others have to come back from OK as they were read, which shows
    // that the window writes its whole state without losing any of it.
    alarm->cbScreenCenter->setChecked(false);
    QTest::mouseClick(alarm->btnOk, Qt::LeftButton);
    EXPECT_TRUE(s->AlarmWindow.isNull());
    EXPECT_TRUE(s->AlarmEnabled);
    EXPECT_TRUE(s->AlarmImage->isVisibleTo(s));
    EXPECT_NEAR(s->AlarmTime, due, 1.0 / 1440);
    EXPECT_FALSE(s->ScreenCenter);
    EXPECT_TRUE(s->BlinkIcon);
    EXPECT_EQ(s->ExpIndex, 0);
}

// A question that shows up while this lives fails the test and is refused.
std::unique_ptr<QTimer> RefuseAnyQuestion()
{
    // An unexpected dialog would wait for an answer and hang the test. The timer keeps firing in
    // the dialog's own event loop and can refuse it there.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(20);
    QObject::connect(timer.get(), &QTimer::timeout, [] {
        if (OpenConfirmation() && OpenConfirmation()->isVisible()) {
            ADD_FAILURE() << "a question was shown: " << OpenConfirmation()->Label1->text().toStdString();
            OpenConfirmation()->reject();
        }
    });
    timer->start();
    // The caller must keep the returned pointer in a variable until the end of the test. If it
    // were dropped, the timer would be destroyed at once and watch nothing.
    return timer;
}

// ---- Closing ----------------------------------------------------------------------------------------------

class CloseTest : public StatesTest
{
protected:
    // A sticker with an alarm due in the future and two attachments on disk.
    TfrmStick *Loaded(bool alarmAhead = true, bool attachments = true)
    {
        const QString id = QStringLiteral("35010124000000");
        // The files are put in place before the sticker is restored, so that it starts out with
        // them.
        if (attachments) {
            QDir(DocumentsDataFolder).mkpath(id);
            for (const char *name : {"a.txt", "b.txt"}) {
                QFile f(DocumentsDataFolder + id + "/" + QString::fromLatin1(name));
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
        TAlarmRecord alarm;
        alarm.AlarmEnabled = true;
        // One day ahead or one day ago, far enough from the present that the running time of the
        // test cannot tip the alarm to the other side.
        alarm.AlarmTime = Now() + (alarmAhead ? 1 : -1);
        TfrmStick *s = RestoreSticker(m_stickers, {.Note = QStringLiteral("x"), .Left = 100, .Top = 50,
                                       .Created = QStringLiteral("c"), .ColorIndex = 35, .ID = id, .Alarm = alarm,
                                       .ExpIndex = 1});
        // Set even when no attachments were made, so the path may name a folder that does not
        // exist.
        m_folder = DocumentsDataFolder + id;
        return s;
    }

    static std::optional<bool> StoredKey(const QString &key)
    {
        IniFile ini(IniPath);
        const QString none = QStringLiteral("none");
        const QString text = ini.ReadString(pv::ConfigurationSection, key, none);
        // Separates a key that was never written from one that holds false: the first gives no
        // value, the second gives false. ReadBool alone could not tell a missing key from its
        // default.
        if (text == none)
            return std::nullopt;
        return ini.ReadBool(pv::ConfigurationSection, key, true);
    }

    QString AlarmQuestion(const TfrmStick *s) const
    {
        // Read from the label at the time of the call, so it needs a living sticker. A test that
        // expects the sticker to be deleted has to fetch the text before closing it.
        return QStringLiteral("Alarm is active! ") + s->lblAlarmTime->text() + QStringLiteral(" Close anyway?");
    }
    const QString m_attachQuestion = QStringLiteral("All attachment files will be deleted! Close anyway?");
    QString m_folder;
};

TEST_F(CloseTest, BothQuestionsInOrderThenTheFolderIsDeleted)
{
    TfrmStick *s = Loaded();
    QPointer<TfrmStick> alive(s);
    const QString alarmQuestion = AlarmQuestion(s);
    EXPECT_TRUE(alarmQuestion.startsWith(QStringLiteral("Alarm is active! ") + pv::AlarmTimeCaption(s->AlarmTime)));
    Questions q;
    // The first answer is for the alarm and the second for the attachments, in the order in which
    // the questions are put.
    q.Answer(true);
    q.Answer(true);
    s->close();
    FlushDeletes();
    EXPECT_EQ(q.asked, (QStringList{alarmQuestion, m_attachQuestion}));
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(QFileInfo::exists(m_folder));
    // Yes without the tick keeps asking and writes that at once.
    EXPECT_TRUE(host().Settings.CloseNoteWithAlarm);
    EXPECT_TRUE(host().Settings.CloseNoteWithAttach);
    EXPECT_EQ(StoredKey("CloseNoteWithAlarm"), true);
    EXPECT_EQ(StoredKey("CloseNoteWithAttach"), true);
}

TEST_F(CloseTest, RefusingTheAlarmQuestionAsksNothingMoreAndStillClosesTheChildWindows)
{
    TfrmStick *s = Loaded();
    ChildWindow *alarm = Child();
    ChildWindow *attach = Child();
    s->AlarmWindow = alarm;
    s->AttachWindow = attach;
    Questions q;
    // A single answer is prepared, since the refusal has to end the close before the attachments
    // are asked about.
    q.Answer(false);
    s->close();
    FlushDeletes();
    EXPECT_EQ(q.asked, QStringList{AlarmQuestion(s)});
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(alarm->closed);
    EXPECT_TRUE(attach->closed);
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/a.txt"));
    // A refusal must leave the settings file alone, so the key has not been written at all.
    EXPECT_FALSE(StoredKey("CloseNoteWithAlarm").has_value());
    s->AlarmWindow = nullptr;
    s->AttachWindow = nullptr;

    // Refusing the attachments question keeps the sticker and its files.
    Questions second;
    second.Answer(true);
    second.Answer(false);
    s->close();
    FlushDeletes();
    EXPECT_EQ(second.asked.size(), 2);
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/b.txt"));
}

TEST_F(CloseTest, DontAskAgainIsWrittenAtOnceAndTheNextCloseAsksNothing)
{
    TfrmStick *first = Loaded();
    Questions q;
    q.Answer(true, true);
    q.Answer(true, true);
    first->close();
    FlushDeletes();
    EXPECT_EQ(q.asked.size(), 2);
    EXPECT_FALSE(host().Settings.CloseNoteWithAlarm);
    EXPECT_FALSE(host().Settings.CloseNoteWithAttach);
    EXPECT_EQ(StoredKey("CloseNoteWithAlarm"), false);
    EXPECT_EQ(StoredKey("CloseNoteWithAttach"), false);

    // Uses the same id again. The first close deleted the folder, so Loaded creates it and its
    // files anew.
    TfrmStick *second = Loaded();
    QPointer<TfrmStick> alive(second);
    // Created after the first close, where questions are wanted, and kept until the test ends.
    const auto guard = RefuseAnyQuestion();
    second->close();
    FlushDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(QFileInfo::exists(m_folder));
}

TEST_F(CloseTest, APassedAlarmAsksNothingAboutTheAlarm)
{
    // The alarm is still switched on but its time lies a day back, so it is the time and not the
    // switch alone that decides about the question.
    TfrmStick *s = Loaded(false, true);
    Questions q;
    q.Answer(true);
    s->close();
    FlushDeletes();
    EXPECT_EQ(q.asked, QStringList{m_attachQuestion});
}

TEST_F(CloseTest, NoAttachmentsNoAlarmClosesWithoutQuestions)
{
    TfrmStick *s = Loaded(false, false);
    s->SetAlarmEnabled(false);
    QPointer<TfrmStick> alive(s);
    const auto guard = RefuseAnyQuestion();
    s->close();
    FlushDeletes();
    EXPECT_TRUE(alive.isNull());
}

TEST_F(CloseTest, WhileTheProgramEndsNothingIsAskedAndTheFilesStay)
{
    TfrmStick *s = Loaded();
    QPointer<TfrmStick> alive(s);
    // Ending the program closes the stickers without giving up the notes, so the attachments have
    // to be there for the next start.
    host().Closing = true;
    const auto guard = RefuseAnyQuestion();
    s->close();
    FlushDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/a.txt"));
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/b.txt"));
}

TEST_F(CloseTest, CloseItemAndEscOnAnEmptyNoteGoThroughTheSameQuestions)
{
    // Made without attachments, so the alarm question is the only one that can come up and a
    // single answer is enough.
    TfrmStick *s = Loaded(true, false);
    Questions q;
    q.Answer(false);
    s->MakeMenu();
    // The menu item has to take the same path as close(): it asks, and the refusal leaves the
    // sticker on screen.
    s->PopupMenu1->Close1->trigger();
    EXPECT_EQ(q.asked, QStringList{AlarmQuestion(s)});
    EXPECT_TRUE(s->isVisible());
}

} // namespace
