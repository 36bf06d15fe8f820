// The attachments window over real stickers and real attachment folders:
// docking both ways, the rows, the menu and its keys, adding, extracting
// (one, several, all, failures), deleting, the view style, and how the
// sticker opens, marks and closes it.
#include "attach/AttachWindow.h"
#include "attach/AttachWiring.h"
#include "common/AttachmentPrompts.h"
#include "common/GradientLabel.h"
#include "common/WindowUtils.h"
#include "core/AttachWindowLogic.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/PackedStream.h"
#include "core/Utils.h"
#include "sticker/StickForm.h"
#include "sticker/StickerHost.h"
#include "sticker/WindowEffects.h"
#include "support/AccessibleWalk.h"
#include "support/FakeStickerContext.h"
#include "support/FileSizeLimit.h"
#include "support/ModalAnswer.h"
#include "support/ProgramStateGuard.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QMimeDatabase>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QScrollBar>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <deque>

namespace {

// ---- Plain decisions -------------------------------------------------------------------------

TEST(AttachWindowLogic, DocksUnderTheStickerAndTheStickerFollowsBack)
{
    struct Case
    {
        QPoint sticker;
        int clientHeight;
        QPoint window;
    };
    // The window's y is the sticker's y plus the client height and x is copied, so (100, 50) with
    // 160 gives (100, 210). Nothing is clamped here: a sticker at (-30, -5) gives (-30, 155).
    // Because no clamping loses information, the second function can undo the first exactly.
    const Case cases[] = {
        {{100, 50}, 160, {100, 210}},
        {{0, 0}, 160, {0, 160}},
        {{-30, -5}, 160, {-30, 155}},
        {{700, 600}, 48, {700, 648}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pv::AttachWindowPos(c.sticker, c.clientHeight), c.window);
        EXPECT_EQ(pv::StickerPosForAttachWindow(c.window, c.clientHeight), c.sticker);
    }
}

// Placement works on whole rectangles and one work area: below the sticker if the window fits,
// otherwise above, otherwise the lowest position that still fits. The horizontal position is
// pulled into the area separately, so a window can be both flipped above and shifted sideways.
TEST(AttachWindowLogic, StaysOnTheScreenUnderOrAboveTheSticker)
{
    const QRect screen(0, 0, 1024, 740); // a work area above a 28-pixel panel
    const QSize window(225, 174);
    struct Case
    {
        const char *label;
        QRect sticker;
        QRect area;
        QPoint expected;
    };
    // With a 740-pixel area and a 174-pixel window, a sticker at 406 ends at 566 and 566 + 174 =
    // 740 just fits. One pixel lower needs 741, so the window goes above at 407 - 174 = 233. With
    // room on neither side it sits at 740 - 174 = 566, over the sticker. The right edge limits x
    // to 1024 - 225 = 799. An area of 150 pixels cannot hold 174, so its top edge wins, and an
    // empty area switches all limits off: 900 + 160 = 1060.
    const Case cases[] = {
        {"room below", {100, 50, 225, 160}, screen, {100, 210}},
        {"exactly fits below", {100, 406, 225, 160}, screen, {100, 566}},
        {"one row short below: above", {100, 407, 225, 160}, screen, {100, 233}},
        {"low note", {400, 560, 225, 160}, screen, {400, 386}},
        {"room on neither side: lowest place on the screen", {10, 100, 225, 560}, screen, {10, 566}},
        {"past the right edge", {900, 50, 225, 160}, screen, {799, 210}},
        {"past the left edge", {-40, 50, 225, 160}, screen, {0, 210}},
        {"low and past the right edge", {950, 600, 225, 160}, screen, {799, 426}},
        {"second screen to the right", {1500, 600, 225, 160}, {1024, 0, 1280, 1024}, {1500, 760}},
        {"second screen, low", {1500, 900, 225, 160}, {1024, 0, 1280, 1024}, {1500, 726}},
        {"above would go under a top panel", {100, 200, 225, 400}, {0, 40, 1024, 700}, {100, 566}},
        {"screen lower than the window", {100, 10, 225, 40}, {0, 0, 400, 150}, {100, 0}},
        {"no screen known", {100, 900, 225, 160}, QRect(), {100, 1060}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pv::AttachWindowPlace(c.sticker, window, c.area), c.expected) << c.label;
}

// From 394 pixels up the columns take the widths 210, 90 and 94 and extra space stays unused.
// Below that the size column is served first, and name and type share what remains.
TEST(AttachWindowLogic, DetailsColumnsFitTheView)
{
    struct Case
    {
        int available, sizeNeeded;
        int name, size, type;
    };
    // For 223 pixels and a needed size of 60, 163 remain: type gets a third rounded down, 54, and
    // name the other 109. A needed size of 200 is cut to 90, leaving 133 as 89 and 44. At 390 a
    // third of 330 would be 110, so type stops at 94 and name takes 236. At 40 nothing remains,
    // and name and type keep one pixel each.
    const Case cases[] = {
        {394, 60, 210, 90, 94},  {600, 60, 210, 90, 94}, {223, 60, 109, 60, 54},
        {223, 200, 89, 90, 44},  {300, 50, 167, 50, 83}, {390, 60, 236, 60, 94},
        {40, 60, 1, 60, 1},
    };
    for (const Case &c : cases) {
        const pv::DetailsColumns got = pv::FitDetailsColumns(c.available, c.sizeNeeded);
        EXPECT_EQ(got.Name, c.name) << c.available << "/" << c.sizeNeeded;
        EXPECT_EQ(got.Size, c.size) << c.available << "/" << c.sizeNeeded;
        EXPECT_EQ(got.Type, c.type) << c.available << "/" << c.sizeNeeded;
        if (c.available >= c.sizeNeeded + 2) {
            EXPECT_LE(got.Name + got.Size + got.Type, qMax(c.available, 394)) << c.available;
        }
    }
}

TEST(AttachWindowLogic, SaveFiltersOfferTheRowsTypeWithItsExtensionThenAllFiles)
{
    struct Case
    {
        const char *type;
        const char *caption;
        const char *first;
    };
    // Just the last suffix counts, so src.tar.gz offers *.gz. A leading dot also starts a suffix,
    // which is why .profile becomes *.profile. A name with no dot gives the bare asterisk.
    const Case cases[] = {
        {"plain text document", "report.txt", "plain text document (*.txt)"},
        {"unknown", "README", "unknown (*)"},
        {"Gzip archive", "src.tar.gz", "Gzip archive (*.gz)"},
        {"unknown", ".profile", "unknown (*.profile)"},
        // An extension the dialog would split or misread offers every file.
        {"unknown", "photo.my pic", "unknown (*)"},
        {"unknown", "a.b(c)", "unknown (*)"},
    };
    for (const Case &c : cases) {
        const QStringList filters = pv::ExtractFilters(QString::fromUtf8(c.type), QString::fromUtf8(c.caption));
        // The size is asserted before indexing, because reading past the end of the list would
        // stop the whole test program and not just this case.
        ASSERT_EQ(filters.size(), 2) << c.caption;
        EXPECT_EQ(filters[0], QString::fromUtf8(c.first)) << c.caption;
        EXPECT_EQ(filters[1], QStringLiteral("All Files (*)"));
    }
}

TEST(AttachWindowLogic, ExtractTargetsStayInsideTheChosenFolder)
{
    // The separator is added only when the folder does not end in one already. Backslash and colon
    // are ordinary characters in a name here and pass through unchanged.
    EXPECT_EQ(pv::ExtractTarget("chosen", "a b.txt"), QString("chosen/a b.txt"));
    EXPECT_EQ(pv::ExtractTarget("chosen/", "README"), QString("chosen/README"));
    EXPECT_EQ(pv::ExtractTarget("chosen", "back\\slash:colon"), QString("chosen/back\\slash:colon"));
    // A stored name becomes part of a path, so a name that is empty, made of dots alone or
    // contains a slash gives no target. Otherwise "../x" would be written beside the chosen folder
    // instead of in it.
    for (const char *bad : {"", ".", "..", "...", "../x", "a/b", "/etc/passwd"})
        EXPECT_FALSE(pv::ExtractTarget("chosen", QString::fromUtf8(bad)).has_value()) << bad;
    // An empty folder gives no target either. Joining it with the name would produce "/a.txt" or a
    // path relative to the current directory.
    EXPECT_FALSE(pv::ExtractTarget("", "a.txt").has_value());
}

TEST(AttachWindowLogic, ViewStylesReadFromTheStickersByte)
{
    EXPECT_EQ(pv::AttachViewStyleFrom(0), pv::AttachViewStyle::Icons);
    EXPECT_EQ(pv::AttachViewStyleFrom(2), pv::AttachViewStyle::List);
    EXPECT_EQ(pv::AttachViewStyleFrom(3), pv::AttachViewStyle::Details);
    // Values without a style of their own, here 1 and 255, fall back to List, so a sticker's byte
    // can hold anything without leaving the window in an undefined view.
    EXPECT_EQ(pv::AttachViewStyleFrom(1), pv::AttachViewStyle::List);
    EXPECT_EQ(pv::AttachViewStyleFrom(255), pv::AttachViewStyle::List);
}

// ---- The window over real stickers -----------------------------------------------------------

// Scripted dialogs: each call takes the next answer and records what it was asked.
struct Dialogs
{
    std::deque<QStringList> files;
    std::deque<QString> saveAs;
    std::deque<QString> folders;
    std::deque<bool> answers;
    QStringList questions;
    QList<bool> warnings;
    QStringList errors;
    QStringList saveFilters;
    QString savePreset;
    // Counts how often the file dialog was asked for, so a test can tell a cancelled dialog from
    // one that was not opened.
    int fileDialogs = 0;
    // Stay-on-top of the window and its sticker while the file dialog was open.
    std::optional<bool> windowOnTopDuringDialog;
    // Both flags are optional so that "no dialog opened" differs from "not on top": an empty
    // optional does not compare equal to false.
    std::optional<bool> stickerOnTopDuringDialog;
    // A guarded pointer, since a test may close and delete the sticker while this object still
    // refers to it.
    QPointer<QWidget> sticker;

    // Builds the callbacks that replace the real dialogs. They capture this object, so it has to
    // outlive the windows that use them; the fixture holds it as a member for that reason. Tests
    // that want a real dialog take this set and null single entries before installing it again.
    pv::AttachWindowServices Services()
    {
        pv::AttachWindowServices s;
        s.ChooseFiles = [this](QWidget *parent) {
            ++fileDialogs;
            // The flags are sampled inside the call because the window changes them around the
            // dialog; before and after it both windows may be on top again.
            windowOnTopDuringDialog = parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (sticker)
                stickerOnTopDuringDialog = sticker->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            return Take(files);
        };
        s.ChooseSaveFile = [this](QWidget *, const QStringList &filters, const QString &preset) {
            saveFilters = filters;
            savePreset = preset;
            return Take(saveAs);
        };
        s.ChooseFolder = [this](QWidget *) { return Take(folders); };
        s.Ask = [this](QWidget *, const QString &question, bool warning) {
            questions.append(question);
            warnings.append(warning);
            // An unscripted question fails the test and is answered No, so nothing is replaced or
            // deleted by accident. The earlier questions are printed too, as they show which step
            // asked once too often.
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << question.toStdString() << " after "
                              << questions.join(" | ").toStdString();
                return false;
            }
            const bool a = answers.front();
            answers.pop_front();
            return a;
        };
        s.ShowError = [this](QWidget *, const QString &message) { errors.append(message); };
        return s;
    }

    // An empty queue returns a default value, an empty string or an empty list, which is what the
    // real dialogs give on Cancel. A test that scripts no answer therefore behaves like a user who
    // cancels.
    template <typename T>
    static T Take(std::deque<T> &queue)
    {
        if (queue.empty())
            return T();
        T v = queue.front();
        queue.pop_front();
        return v;
    }
};

// Fixture with its own temporary folder for notes, source files ("src") and extraction targets
// ("out"). Two sets of callbacks matter: the window's own services go to m_dialogs, while errors
// from storing a file go through the program-wide attachment prompts to m_storeErrors.
class AttachWindowTest : public ::testing::Test
{
protected:
    // Every program-wide value the test changes comes back when it ends.
    pv::test::ProgramStateGuard m_state;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The host is reset by hand before any sticker exists, so settings, open stickers or a
        // Closing flag cannot leak from one test into the next.
        host().Settings = TSettingsRec();
        host().Stickers.clear();
        host().Closing = false;
        host().AttachFiles = nullptr;
        m_stickers.Context.Windows = {};
        // Animations are off because the tests read positions, heights and visibility directly
        // after a call, without waiting for anything to finish moving.
        pv::SetAnimationsEnabled(false);
        DocumentsDataFolder = m_dir.path() + QStringLiteral("/docs/");
        QDir().mkpath(DocumentsDataFolder);
        IniPath = m_dir.path() + QStringLiteral("/sticker.ini");
        // Replacing a stored attachment is answered Yes without being recorded. This is a separate
        // question from the one asked when extracting over an existing file, which goes to
        // m_dialogs.
        pv::CurrentAttachPrompts().AskReplace = [](const QString &) { return true; };
        pv::CurrentAttachPrompts().ShowError = [this](const QString &m) { m_storeErrors.append(m); };
        // Must come after Windows has been emptied above, otherwise the entries it installs would
        // be wiped again.
        pv::InstallAttachmentsWindow(m_stickers.Context.Windows, m_dialogs.Services());
        QDir(m_dir.path()).mkpath(QStringLiteral("src"));
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    }

    void TearDown() override
    {
        // Loops over a copy, so the host's list may change while stickers are being deleted
        // without disturbing the iteration.
        const QList<TfrmStick *> left = host().Stickers;
        for (TfrmStick *s : left)
            delete s;
        // Windows waiting for deleteLater are destroyed here, while the callbacks and the
        // temporary folder they may use still exist. Fixture members go away only after TearDown.
        FlushDeletes();
        m_stickers.Context.Windows = {};
    }

    pv::test::StandaloneStickerHost &host() { return m_stickers.Host; }
    pv::test::FakeStickerContext m_stickers;
    // deleteLater takes effect when control returns to an event loop, and a test body does not run
    // in one. Sending the pending DeferredDelete events directly destroys the objects now, so that
    // a QPointer to them turns null.
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A shown full sticker at (left, top).
    TfrmStick *Sticker(int left = 100, int top = 50, const QString &id = QStringLiteral("85010224100000"))
    {
        // The ID names the attachment folder, so two stickers alive in one test need different
        // IDs, while making a sticker again with an old ID finds its old files.
        TfrmStick *s = RestoreSticker(m_stickers, {.Note = QStringLiteral("note"), .Left = left, .Top = top,
                                       .Created = QStringLiteral("1/2/2024 10:00"), .ColorIndex = 85, .ID = id,
                                       .ExpIndex = 1});
        // Waits until the sticker is really shown, because its position and the visibility of its
        // parts are checked from here on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s));
        // The dialogs watch the sticker made last; a test with several stickers has to keep that
        // in mind when it reads stickerOnTopDuringDialog.
        m_dialogs.sticker = s;
        return s;
    }

    // A source file with these bytes.
    QString Source(const QString &name, const QByteArray &bytes)
    {
        // Writing the same name again truncates the file, which lets a test attach a changed
        // version of it. The file is flushed and closed by the QFile destructor on return, before
        // the caller uses the path.
        const QString path = m_dir.path() + QStringLiteral("/src/") + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Attaches the files through the sticker's "Attach...".
    void Attach(TfrmStick *s, const QStringList &paths)
    {
        // The host's callback stands in for the sticker's own file dialog, and goes back to null
        // so that a later "Attach..." cannot silently add these files again.
        host().AttachFiles = [paths] { return paths; };
        s->MakeMenu();
        s->PopupMenu1->Attach1->trigger();
        host().AttachFiles = nullptr;
    }

    // Gives null both when the sticker has no window and when the widget is of another class, as
    // qobject_cast accepts a null pointer.
    static TfrmAttach *Window(TfrmStick *s) { return qobject_cast<TfrmAttach *>(s->AttachWindow.data()); }

    // Opens the window through the sticker's "Show Attachments".
    TfrmAttach *Open(TfrmStick *s)
    {
        s->MakeMenu();
        s->PopupMenu1->ShowAttachments1->trigger();
        // Reads the window back from the sticker, so this also covers reopening. The check is an
        // EXPECT because ASSERT macros cannot be used in a function that returns a value; callers
        // assert the result before using it.
        TfrmAttach *w = Window(s);
        EXPECT_NE(w, nullptr);
        return w;
    }

    QString Folder(TfrmStick *s) const { return pv::AttachmentFolder(s->ID); }
    // A folder that cannot be listed counts as having no files, which fits a sticker that has not
    // stored anything yet.
    QStringList FolderFiles(TfrmStick *s) const { return pv::FolderFileNames(Folder(s)).value_or(QStringList()); }
    QString Out(const QString &name = QString()) const
    {
        return name.isEmpty() ? m_dir.path() + QStringLiteral("/out") : m_dir.path() + QStringLiteral("/out/") + name;
    }

    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        // The marker text keeps a missing file apart from an empty one, which would both read as
        // no bytes otherwise.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir m_dir;
    Dialogs m_dialogs;
    QStringList m_storeErrors;

private:
};

// Docking works in both directions, and each side's move triggers the other's. The test therefore
// checks after moving the window that it still stands where it was put, as a loop between the two
// would push it away.
TEST_F(AttachWindowTest, OpensDockedUnderTheStickerInItsColoursAndBothFollowEachOther)
{
    TfrmStick *s = Sticker(100, 50);
    s->PopupMenu1Popup();
    EXPECT_TRUE(s->PopupMenu1->ShowAttachments1->isEnabled()) << "no longer greyed";

    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Attachments");
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w->width(), s->width());
    EXPECT_EQ(w->height(), TfrmAttach::ClientHeight);
    EXPECT_EQ(w->pos(), QPoint(100, 50 + s->height()));
    // Colours: the list in the menu colour, the title from the selection frame to the body.
    EXPECT_EQ(w->ListView->palette().color(QPalette::Base), s->MC.menuColor);
    EXPECT_EQ(w->GradientLabel1->BeginColor(), s->MC.selectionFrameColor);
    EXPECT_EQ(w->GradientLabel1->EndColor(), s->MC.body);
    EXPECT_EQ(w->GradientLabel1->Caption(), " Attachments");
    EXPECT_EQ(w->GradientLabel1->height(), TfrmAttach::TitleHeight);
    // The marker under the sticker instead of the icon.
    EXPECT_TRUE(s->imgclipup->isVisibleTo(s));
    EXPECT_FALSE(s->AttachImage && s->AttachImage->isVisibleTo(s));

    // The sticker moves: the window hangs under it.
    s->move(320, 130);
    EXPECT_EQ(w->pos(), QPoint(320, 130 + s->height()));
    // The window moves (dragged by its title): the sticker follows.
    w->move(40, 400);
    // The sticker's height is subtracted because the window's position is the sticker's lower
    // edge: for a sticker 160 high, a window at 400 puts it at 240.
    EXPECT_EQ(s->pos(), QPoint(40, 400 - s->height()));
    EXPECT_EQ(w->pos(), QPoint(40, 400));

    // Dragging the title by hand where the window manager does not move it.
    const QPoint start = w->GradientLabel1->mapToGlobal(QPoint(60, 10));
    QTest::mousePress(w->GradientLabel1, Qt::LeftButton, {}, QPoint(60, 10));
    // The event is built by hand so that it carries the global position computed before the drag.
    // The move of (25, 20) from the press point takes the window from (40, 400) to (65, 420). The
    // button is NoButton with LeftButton held, as Qt reports a mouse move.
    QMouseEvent drag(QEvent::MouseMove, QPointF(85, 30), QPointF(start + QPoint(25, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->GradientLabel1, &drag);
    QTest::mouseRelease(w->GradientLabel1, Qt::LeftButton, {}, QPoint(85, 30));
    EXPECT_EQ(w->pos(), QPoint(65, 420));
    EXPECT_EQ(s->pos(), QPoint(65, 420 - s->height()));

    // At most one window: showing again brings back the same one.
    w->hide();
    QTest::mouseClick(s->btnSys, Qt::LeftButton); // closes nothing
    s->PopupMenu1->hide();
    s->ShowAttachments();
    EXPECT_EQ(Window(s), w);
    EXPECT_TRUE(w->isVisible());
    // Counts visible windows among all top-level widgets, since a second window could exist
    // without the sticker's pointer referring to it.
    int windows = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        windows += qobject_cast<TfrmAttach *>(top) && top->isVisible() ? 1 : 0;
    EXPECT_EQ(windows, 1);
}

// Status 2 is the rolled-up sticker and 1 the rolled-down one. The icon and the marker take turns:
// the marker shows while the window is open, the icon once it has closed and files are attached.
TEST_F(AttachWindowTest, TheIconOpensItRollingUpClosesItAndClosingRestoresTheIcon)
{
    TfrmStick *s = Sticker(100, 50);
    Attach(s, {Source("a.txt", "aaa")});
    ASSERT_TRUE(s->AttachImage->isVisibleTo(s));

    // A rolled sticker rolls down for its attachments.
    s->SetFormStatus(2);
    ASSERT_TRUE(s->AttachImage->isVisibleTo(s));
    QTest::mouseClick(s->AttachImage, Qt::LeftButton, {}, QPoint(5, 5));
    QPointer<TfrmAttach> w = Window(s);
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(s->FormStatus, 1);
    EXPECT_EQ(w->pos(), QPoint(s->x(), s->y() + s->height()));
    EXPECT_EQ(s->height(), 160);

    // Rolling up closes it, and the icon comes back.
    s->SetFormStatus(2);
    // Closing only schedules the deletion, so the QPointer is checked after the pending deletes
    // have run.
    FlushDeletes();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(s->AttachWindow.isNull());
    EXPECT_FALSE(s->imgclipup->isVisibleTo(s));
    EXPECT_TRUE(s->AttachImage->isVisibleTo(s));

    // Its own close button closes it too.
    s->SetFormStatus(1);
    w = Open(s);
    ASSERT_FALSE(w.isNull());
    QTest::mouseClick(w->btnClose, Qt::LeftButton, {}, QPoint(8, 8));
    FlushDeletes();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(s->AttachImage->isVisibleTo(s));

    // Hiding and closing the sticker close it.
    w = Open(s);
    // A visible status of 1 hides the sticker and 0 shows it again. The window does not come back
    // with it and has to be opened anew.
    s->SetVisibleStatus(1);
    FlushDeletes();
    EXPECT_TRUE(w.isNull());
    s->SetVisibleStatus(0);
    w = Open(s);
    host().Closing = true; // no questions
    s->close();
    FlushDeletes();
    EXPECT_TRUE(w.isNull());
}

// Checks the rows twice over: as built when the window opens, and as changed by "Attach..." while
// it is open. Both ways must give the same captions, order and sizes.
TEST_F(AttachWindowTest, RowsShowTheStoredFilesWithTheirOwnSizeAndTypeByName)
{
    TfrmStick *s = Sticker();
    const QByteArray text(3000, 'x');
    const QByteArray small(38, 's');
    Attach(s, {Source("notes.txt", text), Source("no extension", "12345"), Source("empty.png", ""),
               Source("Small.txt", small)});
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    // By name, without regard to letter case.
    EXPECT_EQ(w->Captions(), (QStringList{"empty.png", "no extension", "notes.txt", "Small.txt"}));
    const QMimeDatabase mimes;
    // The fallback of -1 used with this table keeps an unexpected caption from passing as the
    // empty file, whose true size is 0.
    const QHash<QString, qint64> sizes{{"empty.png", 0}, {"no extension", 5}, {"notes.txt", 3000}, {"Small.txt", 38}};
    for (int r = 0; r < w->Rows->rowCount(); ++r) {
        const QString caption = w->Rows->item(r, 0)->text();
        // The size of the file as attached, not of its packed copy.
        EXPECT_EQ(w->Rows->item(r, 1)->text(), FormatFileSize(sizes.value(caption, -1))) << caption.toStdString();
        // By the name: the packed contents would read as zlib data.
        EXPECT_EQ(w->Rows->item(r, 2)->text(),
                  mimes.mimeTypeForFile(caption, QMimeDatabase::MatchExtension).comment());
        EXPECT_FALSE(w->Rows->item(r, 0)->icon().isNull());
    }
    EXPECT_EQ(w->Rows->item(3, 1)->text(), "38 Bytes");
    EXPECT_NE(QFileInfo(Folder(s) + "Small.txt").size(), 38) << "the stored copy is packed";
    EXPECT_EQ(w->Rows->item(2, 2)->text(), mimes.mimeTypeForName("text/plain").comment());
    EXPECT_EQ(w->Rows->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(w->Rows->headerData(1, Qt::Horizontal).toString(), "Size");
    EXPECT_EQ(w->Rows->headerData(2, Qt::Horizontal).toString(), "Type");

    // "Attach..." on the sticker while the window is open: the row joins in
    // its place by name, with the same size the window shows after
    // reopening; a replaced name stays one row.
    Attach(s, {Source("later.bin", QByteArray(2048, 'y'))});
    EXPECT_EQ(w->Captions(), (QStringList{"empty.png", "later.bin", "no extension", "notes.txt", "Small.txt"}));
    EXPECT_EQ(w->Rows->item(1, 1)->text(), FormatFileSize(2048));
    Attach(s, {Source("notes.txt", "short")});
    EXPECT_EQ(w->Captions().count("notes.txt"), 1);
    // After later.bin joined, notes.txt is row 3. Its size follows the replaced contents, "short",
    // which are 5 bytes instead of the earlier 3000.
    EXPECT_EQ(w->Rows->item(3, 1)->text(), "5 Bytes");
    // The texts are collected before closing and compared with a freshly filled window, so a size
    // computed from the packed copy on one path and from the original on the other would show up.
    QStringList shown;
    for (int r = 0; r < w->Rows->rowCount(); ++r)
        shown << w->Rows->item(r, 1)->text();
    w->close();
    FlushDeletes();
    w = Open(s);
    ASSERT_NE(w, nullptr);
    QStringList reopened;
    for (int r = 0; r < w->Rows->rowCount(); ++r)
        reopened << w->Rows->item(r, 1)->text();
    EXPECT_EQ(reopened, shown);
}

// The long name and the sizes in megabytes make all three columns compete for a window 225 pixels
// wide. The widths are compared with the viewport, which excludes the frame and any scroll bar.
TEST_F(AttachWindowTest, DetailsKeepsAllThreeColumnsInTheNarrowWindow)
{
    TfrmStick *s = Sticker();
    Attach(s, {Source("a rather long file name for a narrow window.txt", QByteArray(5 << 20, 'z')),
               Source("b.bin", QByteArray(1234567, 'q'))});
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    w->SetViewStyle(pv::AttachViewStyle::Details);
    // Lets pending layout and resize events run, as the column widths depend on the final viewport
    // width.
    QApplication::processEvents();
    ASSERT_TRUE(w->ListDetails->isVisible());
    EXPECT_EQ(w->width(), 225);
    const int viewport = w->ListDetails->viewport()->width();
    const int name = w->ListDetails->columnWidth(0), size = w->ListDetails->columnWidth(1),
              type = w->ListDetails->columnWidth(2);
    EXPECT_LE(name + size + type, viewport) << name << "+" << size << "+" << type;
    EXPECT_GT(name, type);
    EXPECT_GT(type, 20);
    // Sizes are never cut short.
    const QFontMetrics metrics(w->ListDetails->font());
    for (int r = 0; r < w->Rows->rowCount(); ++r)
        EXPECT_GE(size, metrics.horizontalAdvance(w->Rows->item(r, 1)->text())) << r;
    // The type column may be too narrow for its text, so the tooltip carries the full text.
    EXPECT_EQ(w->Rows->item(0, 2)->toolTip(), w->Rows->item(0, 2)->text());
    EXPECT_EQ(w->ListDetails->horizontalScrollBar()->maximum(), 0) << "nothing to scroll to";
}

TEST_F(AttachWindowTest, TheMenuEnablesByTheSelectionAndItsKeysWork)
{
    TfrmStick *s = Sticker();
    Attach(s, {Source("a.txt", "a"), Source("b.txt", "b")});
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);

    QStringList captions;
    QStringList shortcuts;
    // The ampersands that mark mnemonics are removed before comparing, so a changed mnemonic does
    // not break this test; another test checks that they differ.
    for (QAction *a : w->PopupMenu1->actions()) {
        captions.append(a->isSeparator() ? QStringLiteral("-") : a->text().remove(u'&')); // as shown
        shortcuts.append(a->shortcut().toString());
    }
    EXPECT_EQ(captions, (QStringList{"Add...", "Extract...", "Extract All...", "Delete...", "-", "View", "-", "Close"}));
    EXPECT_EQ(shortcuts, (QStringList{"Ins", "F12", "", "Del", "", "", "", ""}));
    QStringList views;
    for (QAction *a : w->View1->actions())
        views.append(a->text().remove(u'&'));
    EXPECT_EQ(views, (QStringList{"Icons", "List", "Details"}));

    // Calls the handler directly, without showing the menu. The enabled states are refreshed
    // there, so it is called again after the selection changes.
    w->PopupMenu1Popup();
    EXPECT_FALSE(w->Extract1->isEnabled());
    EXPECT_FALSE(w->Delete1->isEnabled());
    EXPECT_TRUE(w->ExtractAll1->isEnabled());
    EXPECT_TRUE(w->Add1->isEnabled());
    w->SelectCaptions({"b.txt"});
    w->PopupMenu1Popup();
    EXPECT_TRUE(w->Extract1->isEnabled());
    EXPECT_TRUE(w->Delete1->isEnabled());

    // The radio group ticks the current style when "View" opens.
    emit w->View1->aboutToShow();
    EXPECT_TRUE(w->List1->isChecked());
    EXPECT_FALSE(w->Icons1->isChecked());

    // Keys on the list: Delete asks, F12 extracts, Insert adds, F9 sends.
    m_dialogs.answers = {false};
    // The answer is No, so b.txt stays stored and selected, and the F12 step below can extract it.
    QTest::keyClick(w->ListView, Qt::Key_Delete);
    EXPECT_EQ(m_dialogs.questions, QStringList{"Delete selected item?"});
    EXPECT_EQ(w->Captions().size(), 2);
    m_dialogs.saveAs = {Out("b copy.txt")};
    QTest::keyClick(w->ListView, Qt::Key_F12);
    EXPECT_EQ(Read(Out("b copy.txt")), "b");
    // No files are scripted, so the dialog counts as cancelled and nothing is added; the counter
    // alone proves that Insert reached it.
    QTest::keyClick(w->ListView, Qt::Key_Insert);
    EXPECT_EQ(m_dialogs.fileDialogs, 1);

    QList<TfrmStick *> sent;
    m_stickers.Context.Windows.RunSendDialog = [&sent](TfrmStick *t) { sent.append(t); };
    host().Settings.NetworkEnabled = true;
    QTest::keyClick(w->ListView, Qt::Key_F9);
    // This key goes to the window itself and not to the list, which shows that sending does not
    // depend on which of the two has the focus.
    QTest::keyClick(w, Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(sent, (QList<TfrmStick *>{s, s}));
    host().Settings.NetworkEnabled = false;
    QTest::keyClick(w->ListView, Qt::Key_F9);
    EXPECT_EQ(sent.size(), 2) << "the sticker's Send... needs networking";

    // The menu button pops the menu up under itself.
    QTest::mousePress(w->btnSys, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(w->PopupMenu1->isVisible());
    w->PopupMenu1->hide();
}

// Staying on top would let the notes cover the file dialog, so both windows give it up for that
// time and take it back afterwards, whether or not files were chosen.
TEST_F(AttachWindowTest, AddLeavesStayOnTopForTheDialogAndStoresEachChosenFile)
{
    TfrmStick *s = Sticker();
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    // Without this the later check that the sticker is not on top during the dialog would prove
    // nothing.
    ASSERT_TRUE(s->StayOnTop());

    // Cancelled: both are normal windows during the dialog and on top again after.
    m_dialogs.files = {QStringList()};
    w->Add1->trigger();
    EXPECT_EQ(m_dialogs.windowOnTopDuringDialog, false);
    EXPECT_EQ(m_dialogs.stickerOnTopDuringDialog, false);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(s->StayOnTop());
    EXPECT_TRUE(w->isVisible());
    // Qt hides a shown widget when its window flags are set, so visibility and docking are checked
    // again after the flags have been changed back.
    EXPECT_EQ(w->pos(), QPoint(s->x(), s->y() + s->height()));
    EXPECT_FALSE(s->AttachmentNames && !s->AttachmentNames->isEmpty());

    // Two files, one that cannot be read: the other is stored and listed.
    const QString good = Source("good.txt", "good");
    // The missing file comes first on purpose: one failure must not end the loop before the good
    // file is stored.
    m_dialogs.files = {{m_dir.path() + "/src/missing.txt", good}};
    w->Add1->trigger();
    EXPECT_EQ(m_storeErrors.size(), 1);
    EXPECT_EQ(w->Captions(), QStringList{"good.txt"});
    EXPECT_EQ(FolderFiles(s), QStringList{"good.txt"});
    ASSERT_TRUE(s->AttachmentNames.has_value());
    EXPECT_EQ(*s->AttachmentNames, QStringList{"good.txt"});
    EXPECT_FALSE(s->AttachImage && s->AttachImage->isVisibleTo(s)) << "the window is open: the marker shows instead";

    // A normal sticker stays normal.
    s->SetStayOnTop(false);
    m_dialogs.files = {QStringList()};
    w->Add1->trigger();
    EXPECT_FALSE(s->StayOnTop());
    // The window is on top again although its sticker is not; each gets back its own earlier
    // state.
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(AttachWindowTest, AddOpensTheFileDialogAboveTheOtherNotesWithTheFocus)
{
    // The program's own dialog, not a scripted one.
    pv::AttachWindowServices services = m_dialogs.Services();
    // Without a callback the window falls back to the program's own file dialog. The services are
    // installed again before the sticker opens its window.
    services.ChooseFiles = nullptr;
    pv::InstallAttachmentsWindow(m_stickers.Context.Windows, services);
    TfrmStick *s = Sticker();
    // The second note overlaps the first and stays on top, which is the situation where the dialog
    // could end up underneath.
    TfrmStick *other = Sticker(150, 80, QStringLiteral("85010224100001"));
    ASSERT_TRUE(other->StayOnTop());
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);

    bool seen = false;
    // Registered before the action is triggered, because trigger() does not return until the
    // dialog has closed. The callback has to reject the dialog, or the test would hang.
    pv::test::WhenModal([&](QDialog &dialog) {
        seen = true;
        EXPECT_NE(qobject_cast<QFileDialog *>(&dialog), nullptr);
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(QApplication::activeWindow(), &dialog);
        EXPECT_EQ(dialog.windowTitle(), pv::AttachDialogTitle);
        dialog.reject();
    });
    w->Add1->trigger();
    // Without this check the test would also pass if no dialog had appeared and the callback had
    // not run.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(w->Captions().isEmpty());
}

TEST_F(AttachWindowTest, ExtractAllOnlyForANoteWithFiles)
{
    TfrmStick *s = Sticker();
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    emit w->PopupMenu1->aboutToShow();
    EXPECT_FALSE(w->ExtractAll1->isEnabled());

    m_dialogs.files = {{Source("one.txt", "1")}};
    w->Add1->trigger();
    ASSERT_EQ(w->Captions(), QStringList{"one.txt"});
    emit w->PopupMenu1->aboutToShow();
    EXPECT_TRUE(w->ExtractAll1->isEnabled());
}

TEST_F(AttachWindowTest, ExtractOneRowOffersItsTypeAndNameAndWritesTheBytes)
{
    TfrmStick *s = Sticker();
    const QByteArray bytes = QByteArray("line one\nline two\n").repeated(500);
    Attach(s, {Source("report.txt", bytes), Source("Makefile", "all:\n")});
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);

    // Nothing selected: nothing happens.
    w->Extract1Click();
    EXPECT_TRUE(m_dialogs.saveFilters.isEmpty());

    const QMimeDatabase mimes;
    w->SelectCaptions({"report.txt"});
    m_dialogs.saveAs = {Out("chosen name.txt")};
    w->Extract1->trigger();
    EXPECT_EQ(m_dialogs.savePreset, "report.txt");
    EXPECT_EQ(m_dialogs.saveFilters,
              (QStringList{mimes.mimeTypeForName("text/plain").comment() + " (*.txt)", "All Files (*)"}));
    EXPECT_EQ(Read(Out("chosen name.txt")), bytes);
    // The extracted file takes its modification time from the stored copy, not from the moment of
    // extraction.
    EXPECT_EQ(QFileInfo(Out("chosen name.txt")).lastModified(), QFileInfo(Folder(s) + "report.txt").lastModified());

    // A name without extension: a lone asterisk. Double click extracts too.
    w->SelectCaptions({"Makefile"});
    m_dialogs.saveAs = {Out("Makefile")};
    w->ListViewDblClick();
    EXPECT_EQ(m_dialogs.saveFilters.value(0), mimes.mimeTypeForFile("Makefile", QMimeDatabase::MatchExtension).comment() + " (*)");
    EXPECT_EQ(Read(Out("Makefile")), "all:\n");

    // Cancelled: nothing written, nothing said.
    m_dialogs.saveAs = {QString()};
    w->Extract1->trigger();
    EXPECT_TRUE(m_dialogs.errors.isEmpty());

    // A place that cannot be written: the error box names it.
    const QString nowhere = m_dir.path() + "/no such folder/report.txt";
    w->SelectCaptions({"report.txt"});
    m_dialogs.saveAs = {nowhere};
    w->Extract1->trigger();
    EXPECT_EQ(m_dialogs.errors, QStringList{"Can not create file '" + nowhere + "'"});
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// Extraction into a folder decides per file: a name already present is asked about, a new one is
// written at once. A No skips that one file and does not end the run.
TEST_F(AttachWindowTest, ExtractAllIntoAFolderHoldingOneOfTheFilesAsksOnceForThatFile)
{
    TfrmStick *s = Sticker();
    Attach(s, {Source("a.txt", "alpha"), Source("b.txt", "beta"), Source("c.txt", "gamma")});
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    {
        QFile f(Out("b.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old beta");
    }

    // Cancelling the folder dialog stops everything.
    m_dialogs.folders = {QString()};
    w->ExtractAll1->trigger();
    EXPECT_FALSE(QFileInfo::exists(Out("a.txt")));

    // No: that file stays, the others are written.
    m_dialogs.folders = {Out()};
    m_dialogs.answers = {false};
    w->ExtractAll1->trigger();
    // Exactly one question in total also proves that the cancelled folder dialog before it asked
    // nothing.
    EXPECT_EQ(m_dialogs.questions, QStringList{Out("b.txt") + " already exists.\nDo you want to replace it?"});
    EXPECT_EQ(m_dialogs.warnings, QList<bool>{true});
    EXPECT_EQ(Read(Out("a.txt")), "alpha");
    EXPECT_EQ(Read(Out("b.txt")), "old beta");
    EXPECT_EQ(Read(Out("c.txt")), "gamma");

    // Several selected rows go the same way, only those rows; Yes replaces.
    QFile::remove(Out("a.txt"));
    // Both files written earlier are removed first. If a.txt then reappears, a row that was not
    // selected has been extracted.
    QFile::remove(Out("c.txt"));
    m_dialogs.questions.clear();
    w->SelectCaptions({"b.txt", "c.txt"});
    m_dialogs.folders = {Out()};
    m_dialogs.answers = {true};
    w->Extract1->trigger();
    EXPECT_EQ(m_dialogs.questions.size(), 1);
    EXPECT_EQ(Read(Out("b.txt")), "beta");
    EXPECT_EQ(Read(Out("c.txt")), "gamma");
    EXPECT_FALSE(QFileInfo::exists(Out("a.txt")));
    EXPECT_TRUE(m_dialogs.errors.isEmpty());
    // Hidden files are listed as well, so a leftover temporary file whose name starts with a dot
    // would be counted. The two expected ones are b.txt and c.txt.
    EXPECT_EQ(QDir(Out()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

TEST_F(AttachWindowTest, AFailedExtractionNamesTheTargetLeavesNothingHalfWrittenAndTheRestGoOn)
{
    TfrmStick *s = Sticker();
    QByteArray big(3 * 1024 * 1024, '\0');
    // The pattern is the same in every run, so the extracted bytes can be compared exactly. The
    // arithmetic is unsigned because the product exceeds 32 bits near the end, and unsigned
    // overflow wraps in a defined way.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((unsigned(i) * 7919u) >> 3);
    Attach(s, {Source("a.txt", "small a"), Source("big.bin", big), Source("z.txt", "small z")});
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);

    // A folder of the row's name is in the way: error for that row only.
    QDir(Out()).mkdir("a.txt");
    // A full disk while writing the big one (writes fail beyond 1 MiB).
    {
        QFile old(Out("big.bin"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous contents");
    }
    m_dialogs.folders = {Out()};
    // Two answers are needed: the folder called a.txt counts as existing just like the old
    // big.bin, so both are asked about before their writes fail. z.txt is new and needs none.
    m_dialogs.answers = {true, true};
    {
        // The limit covers the extraction alone and ends with this block. The 3 MiB file hits it
        // while the small files fit, so one failure sits between two other rows.
        FileSizeLimit limit(1024 * 1024);
        // If the limit could not be set, the big file would be written normally and the failure
        // would not be tested.
        ASSERT_TRUE(limit.active());
        w->ExtractAll1->trigger();
    }
    EXPECT_EQ(m_dialogs.errors,
              (QStringList{"Can not create file '" + Out("a.txt") + "'", "Can not create file '" + Out("big.bin") + "'"}));
    // Keeping the old contents means that the new bytes must not go into the existing file before
    // they are complete.
    EXPECT_EQ(Read(Out("big.bin")), "previous contents") << "the earlier file is kept whole";
    EXPECT_EQ(Read(Out("z.txt")), "small z");
    // Only files are listed here, so the folder named a.txt does not appear.
    const QStringList left = QDir(Out()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, (QStringList{"big.bin", "z.txt"})) << "no partial file";

    // A link in the chosen folder is replaced, never written through.
    const QString outside = m_dir.path() + "/outside.txt";
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    QFile::remove(Out("z.txt"));
    // The link points outside the chosen folder. Opening z.txt for writing would follow it and
    // overwrite that other file, so the extraction has to put a new file in the link's place.
    ASSERT_TRUE(QFile::link(outside, Out("z.txt")));
    m_dialogs.errors.clear();
    w->SelectCaptions({"big.bin", "z.txt"});
    m_dialogs.folders = {Out()};
    m_dialogs.answers = {true, true};
    w->Extract1Click();
    EXPECT_TRUE(m_dialogs.errors.isEmpty());
    // The size limit is gone by now, so the same row that failed before is written in full.
    EXPECT_EQ(Read(Out("big.bin")), big);
    EXPECT_EQ(Read(outside), "keep me");
    EXPECT_FALSE(QFileInfo(Out("z.txt")).isSymLink());
    EXPECT_EQ(Read(Out("z.txt")), "small z");
}

// Three things have to agree after each delete: the files in the folder, the rows of the window
// and the sticker's own list of names.
TEST_F(AttachWindowTest, DeleteRemovesEverySelectedFileAndTheListMatchesTheFolder)
{
    TfrmStick *s = Sticker();
    Attach(s, {Source("a.txt", "a"), Source("b.txt", "b"), Source("c.txt", "c"), Source("d.txt", "d")});
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);

    // No: nothing changes.
    w->SelectCaptions({"a.txt", "c.txt"});
    m_dialogs.answers = {false};
    w->Delete1->trigger();
    EXPECT_EQ(FolderFiles(s).size(), 4);
    EXPECT_EQ(w->Captions().size(), 4);

    // Yes: one question for both, both files go, both rows go.
    m_dialogs.answers = {true};
    w->Delete1->trigger();
    // The list keeps growing over the test: one entry from the No above and one from this Yes. Two
    // selected files asking separately would make it three.
    EXPECT_EQ(m_dialogs.questions, (QStringList{"Delete selected item?", "Delete selected item?"}));
    EXPECT_EQ(FolderFiles(s), (QStringList{"b.txt", "d.txt"}));
    EXPECT_EQ(w->Captions(), FolderFiles(s));
    EXPECT_EQ(*s->AttachmentNames, FolderFiles(s));

    // A file someone else removed already: its row goes too.
    QFile::remove(Folder(s) + "b.txt");
    w->SelectCaptions({"b.txt"});
    m_dialogs.answers = {true};
    // A delete whose file is already missing counts as done. Otherwise its row could not be
    // removed from the open window.
    QTest::keyClick(w->ListView, Qt::Key_Delete);
    EXPECT_EQ(w->Captions(), QStringList{"d.txt"});
    EXPECT_EQ(*s->AttachmentNames, QStringList{"d.txt"});

    // The last one: the sticker has nothing left, so no icon once the window closes.
    w->SelectCaptions({"d.txt"});
    m_dialogs.answers = {true};
    w->Delete1Click();
    EXPECT_TRUE(w->Captions().isEmpty());
    EXPECT_TRUE(FolderFiles(s).isEmpty());
    w->close();
    EXPECT_FALSE(s->AttachImage && s->AttachImage->isVisibleTo(s));

    // The send dialog's way: a row by caption, letter case ignored.
    w = Open(s);
    // The row is added straight from a path and takes its caption from the file name. The second
    // delete returns false because the first one has already taken the row.
    w->AddFileRow(Source("Mixed.TXT", "m"));
    EXPECT_TRUE(w->DeleteRowByCaption("mixed.txt"));
    EXPECT_FALSE(w->DeleteRowByCaption("mixed.txt"));
}

// The style lives on the sticker as a byte, 0 for Icons, 2 for List and 3 for Details, so it
// survives the window but not the sticker object.
TEST_F(AttachWindowTest, DetailsIsKeptAcrossCloseAndOpenForTheRunOnly)
{
    TfrmStick *s = Sticker();
    Attach(s, {Source("a.txt", "a")});
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ViewStyle(), pv::AttachViewStyle::List);
    EXPECT_TRUE(w->ListView->isVisible());

    w->Details1->trigger();
    EXPECT_EQ(s->AttachViewStyle, 3);
    EXPECT_TRUE(w->ListDetails->isVisible());
    EXPECT_FALSE(w->ListView->isVisible());
    w->close();
    FlushDeletes();

    w = Open(s);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ViewStyle(), pv::AttachViewStyle::Details);
    EXPECT_TRUE(w->ListDetails->isVisible());
    emit w->View1->aboutToShow();
    EXPECT_TRUE(w->Details1->isChecked());
    // The selection is shared by the views.
    w->SelectCaptions({"a.txt"});
    w->Icons1->trigger();
    EXPECT_EQ(s->AttachViewStyle, 0);
    EXPECT_EQ(w->ListView->viewMode(), QListView::IconMode);
    // Both views work on one selection, so switching the style must not lose it.
    EXPECT_EQ(w->SelectedCaptions(), QStringList{"a.txt"});
    w->close();

    // The style is not stored with the note: a sticker made again starts with List.
    const QString id = s->ID;
    host().Closing = true;
    s->close();
    FlushDeletes();
    host().Closing = false;
    // The same ID finds the stored file again, which separates the two lifetimes: the attachment
    // is kept on disk, the view style starts over at 2.
    TfrmStick *again = Sticker(100, 50, id);
    EXPECT_EQ(again->AttachViewStyle, 2);
    w = Open(again);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ViewStyle(), pv::AttachViewStyle::List);
    EXPECT_EQ(w->Captions(), QStringList{"a.txt"});
}

TEST_F(AttachWindowTest, AStickerWithoutAttachmentsOpensAnEmptyWindowAndExtractAllWritesNothing)
{
    TfrmStick *s = Sticker();
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Captions().isEmpty());
    m_dialogs.folders = {Out()};
    w->ExtractAll1->trigger();
    // The scripted folder has been taken from the queue, so the dialog did run even though there
    // was nothing to extract.
    EXPECT_TRUE(m_dialogs.folders.empty()) << "the folder was asked for";
    EXPECT_TRUE(QDir(Out()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(m_dialogs.errors.isEmpty());
}

} // namespace

namespace {

// The real message boxes: the replace warning with Yes and No, the error box
// with OK, both showing names as plain text.
TEST_F(AttachWindowTest, TheDefaultBoxesAskAndReportInPlainText)
{
    pv::AttachWindowServices services = m_dialogs.Services();
    // Null callbacks make the window use its real message boxes, while the folder dialog stays
    // scripted.
    services.Ask = nullptr;
    services.ShowError = nullptr;
    pv::InstallAttachmentsWindow(m_stickers.Context.Windows, services);
    TfrmStick *s = Sticker();
    // In rich text "<b>" would be read as a tag and vanish from the message. As plain text the
    // name must appear exactly as it is.
    Attach(s, {Source("<b>x.txt", "markup"), Source("plain.txt", "new")});
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    QDir(Out()).mkdir("<b>x.txt"); // in the way
    {
        QFile f(Out("plain.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    struct Seen
    {
        QString text;
        QMessageBox::Icon icon;
        Qt::TextFormat format;
        int buttons;
    };
    QList<Seen> seen;
    // Answers each box as it comes: No to the first, OK or Yes after.
    QTimer answer;
    // A message box blocks ExtractAll1->trigger() in its own event loop, where the timer still
    // fires. Polling is needed because the test cannot act between one box and the next.
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen.append({box->text(), box->icon(), box->textFormat(), int(box->buttons().size())});
        // Only the error box has an OK button, so its absence marks a question.
        QAbstractButton *button = box->button(QMessageBox::Ok);
        // The box was appended just before, so a size of 1 means the first question. That one gets
        // No and the following questions get Yes.
        if (!button)
            button = box->button(seen.size() == 1 ? QMessageBox::No : QMessageBox::Yes);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    answer.start();
    m_dialogs.folders = {Out(), Out()};
    w->ExtractAll1->trigger(); // "<b>x.txt": No; "plain.txt": Yes
    w->ExtractAll1->trigger(); // "<b>x.txt": Yes, then the error; "plain.txt": Yes
    answer.stop();
    // The first run shows two questions. In the second, Yes for "<b>x.txt" leads to an error box
    // because a folder is in the way, and then plain.txt is asked about: 2 + 3 = 5.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0].text, Out("<b>x.txt") + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(seen[0].buttons, 2);
    EXPECT_EQ(seen[1].text, Out("plain.txt") + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(seen[2].text, Out("<b>x.txt") + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(seen[3].text, "Can not create file '" + Out("<b>x.txt") + "'");
    EXPECT_EQ(seen[3].icon, QMessageBox::Critical);
    EXPECT_EQ(seen[3].buttons, 1);
    EXPECT_EQ(seen[4].text, seen[1].text) << "the rows after a failure go on";
    for (const Seen &box : seen)
        EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(Read(Out("plain.txt")), "new");
}

TEST_F(AttachWindowTest, UnderALowNoteItOpensAboveAndThePairMovesAsOne)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // For a sticker 160 pixels high this leaves about 40 pixels below it, too few for the window,
    // so it has to open above.
    TfrmStick *s = Sticker(120, area.bottom() - 200);
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    // Whole on the screen, against the sticker's top edge.
    EXPECT_TRUE(area.contains(w->geometry())) << w->y() << " in " << area.bottom();
    EXPECT_EQ(w->pos(), QPoint(120, s->y() - w->height()));

    // Dragging the window takes the sticker along under it.
    w->move(200, 100);
    // The window remembers that it hangs above, so the sticker is placed at the window's y plus
    // the window's height instead of being subtracted from it.
    EXPECT_EQ(s->pos(), QPoint(200, 100 + w->height()));
    EXPECT_EQ(w->pos(), QPoint(200, 100));

    // The sticker moved up on its own: the window hangs under it again.
    s->move(60, 40);
    EXPECT_EQ(w->pos(), QPoint(60, 40 + s->height()));
    // The side has changed with the sticker's last move, so dragging the window now puts the
    // sticker above it again.
    w->move(70, 260);
    EXPECT_EQ(s->pos(), QPoint(70, 260 - s->height()));

    // And past the right edge it stays on the screen too.
    s->move(area.right() - 100, 40);
    // The sticker is 225 wide but only about 100 pixels remain, so the window is shifted left to
    // fit and no longer lines up with the sticker's left edge. Its y still follows the sticker.
    EXPECT_TRUE(area.contains(w->geometry()));
    EXPECT_EQ(w->y(), 40 + s->height());
}

// Attaching and extracting with the real progress window; the work is slowed
// down so that the window shows, and "Cancel" is clicked in it.
class AttachWindowWaits : public AttachWindowTest
{
protected:
    // Runs jobs with the real progress window, each buffer taking 40 ms.
    static pv::JobOutcome SlowRun(QWidget *parent, const QString &text, const pv::FileJob &job)
    {
        // Wraps the job rather than the progress window: the job gets a progress function that
        // sleeps and then calls the real one. The real result is passed back, since that is how a
        // click on "Cancel" reaches the job.
        return pv::RunJobWithProgress(
            text,
            [&](const pv::StreamProgress &progress) {
                return job([&](qint64 done, qint64 total) {
                    QThread::msleep(40);
                    return progress(done, total);
                });
            },
            parent);
    }

    // Clicks "Cancel" in the progress window once it shows; records its text.
    void CancelWhenShown()
    {
        // Polls for the window because the action that opens it blocks the caller. It must be
        // started before that action is triggered.
        m_cancel.setInterval(20);
        m_cancel.callOnTimeout([this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *window = qobject_cast<QProgressDialog *>(top);
                if (!window || !window->isVisible() || top->objectName() != "frmFileProgress")
                    continue;
                // Stopped before the click, so one call cancels one job and records one text. A
                // later job in the same test runs through undisturbed unless this is called again.
                m_cancel.stop();
                m_progressTexts << window->labelText();
                // QProgressDialog offers no access to its cancel button, so it is found by its
                // label.
                for (QPushButton *b : window->findChildren<QPushButton *>())
                    if (b->text() == "Cancel")
                        b->click();
            }
        });
        m_cancel.start();
    }

    QTimer m_cancel;
    QStringList m_progressTexts;
};

TEST_F(AttachWindowWaits, CancelWhileAddingStoresNothingAndEndsTheAdd)
{
    TfrmStick *s = Sticker();
    Attach(s, {Source("big.bin", "small earlier version")});
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    // These are the packed bytes as stored. Comparing them before and after shows that the
    // replacement did not touch the file, not even with equal contents.
    const QByteArray before = Read(Folder(s) + "big.bin");

    // Adding runs its jobs through the program-wide prompts, not through the window's services. It
    // is set only after the first Attach, which therefore runs at normal speed.
    pv::CurrentAttachPrompts().RunJob = [](const QString &text, const pv::FileJob &job) {
        return SlowRun(nullptr, text, job);
    };
    // Replacing a stored file by a large one, then a second file.
    m_dialogs.files = {{Source("big.bin", QByteArray(4 << 20, 'b')), Source("next.txt", "next")}};
    CancelWhenShown();
    w->Add1->trigger();
    // A single text means that the job for next.txt was not started: a cancel ends the whole
    // batch, while an unreadable file only skips itself.
    EXPECT_EQ(m_progressTexts, QStringList{"Attaching 'big.bin'..."});
    EXPECT_EQ(Read(Folder(s) + "big.bin"), before) << "the earlier stored file is kept";
    EXPECT_EQ(FolderFiles(s), QStringList{"big.bin"}) << "nothing half-written, and the rest not added";
    EXPECT_EQ(w->Captions(), QStringList{"big.bin"});
    EXPECT_EQ(*s->AttachmentNames, QStringList{"big.bin"});
    EXPECT_TRUE(m_storeErrors.isEmpty());
    EXPECT_TRUE(m_dialogs.errors.isEmpty());
}

TEST_F(AttachWindowWaits, CancelWhileExtractingWritesNothingAndEndsTheExtraction)
{
    pv::AttachWindowServices services = m_dialogs.Services();
    // Extraction takes its job runner from the window's services, so the slow runner has to be
    // installed there before the window is opened.
    services.RunJob = SlowRun;
    pv::InstallAttachmentsWindow(m_stickers.Context.Windows, services);
    TfrmStick *s = Sticker();
    // Noise: its packed copy is as large, so unpacking takes many buffers.
    const auto noise = [](quint32 x) {
        QByteArray bytes(3 << 20, Qt::Uninitialized);
        // A linear congruential generator: x wraps at 32 bits and the top byte is used, as its low
        // bits repeat quickly. Seeds 1 and 2 give two different but repeatable files.
        for (char &c : bytes)
            c = char((x = x * 1664525u + 1013904223u) >> 24);
        return bytes;
    };
    const QByteArray a = noise(1), b = noise(2);
    Attach(s, {Source("a.bin", a), Source("b.bin", b)});
    TfrmAttach *w = Open(s);
    ASSERT_NE(w, nullptr);
    {
        QFile f(Out("a.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }

    m_dialogs.folders = {Out()};
    m_dialogs.answers = {true}; // replace a.bin
    CancelWhenShown();
    w->ExtractAll1->trigger();
    EXPECT_EQ(m_progressTexts, QStringList{"Extracting 'a.bin'..."});
    EXPECT_EQ(Read(Out("a.bin")), "kept");
    EXPECT_EQ(QDir(Out()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.bin"})
        << "no partial file and no second file";
    EXPECT_TRUE(m_dialogs.errors.isEmpty());

    // Uncancelled, the same extraction completes behind the window.
    m_progressTexts.clear();
    // The cancel timer stopped itself after its click, so nothing interrupts this run. One answer
    // is enough again, because a.bin exists and b.bin was not written.
    m_dialogs.folders = {Out()};
    m_dialogs.answers = {true};
    w->ExtractAll1->trigger();
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(Read(Out("a.bin")) == a);
    EXPECT_TRUE(Read(Out("b.bin")) == b);
}

// The add loop runs a nested event loop for the progress window, and the sticker and its window
// can be closed inside it. After each job the loop has to find out whether they still exist before
// it touches the row list or starts on two.bin.
TEST_F(AttachWindowWaits, TheStickerClosingWhileItsFileIsPackedEndsTheAddSafely)
{
    TfrmStick *s = Sticker();
    QPointer<TfrmAttach> w = Open(s);
    ASSERT_FALSE(w.isNull());
    QPointer<TfrmStick> sticker(s);
    pv::CurrentAttachPrompts().RunJob = [&](const QString &text, const pv::FileJob &job) {
        // The note is closed (by the manager, say) while its file is packed.
        QTimer::singleShot(0, [&] {
            host().Closing = true;
            // The check covers a second call of this runner, when the sticker may be gone already.
            if (sticker)
                sticker->close();
        });
        return SlowRun(nullptr, text, job);
    };
    m_dialogs.files = {{Source("one.bin", QByteArray(1 << 20, '1')), Source("two.bin", "2")}};
    w->Add1->trigger();
    FlushDeletes();
    // Both pointers are tested after the pending deletes, which shows that the interrupted add
    // does not keep either object alive.
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(sticker.isNull());
    EXPECT_TRUE(m_storeErrors.isEmpty());
}

} // namespace

// ---- Keyboard and assistive technology -----------------------------------------------------

// The painted close picture is a push button to assistive technology, and
// its press action closes the window as a click does.
TEST_F(AttachWindowTest, TheClosePictureIsAPushButtonWhosePressCloses)
{
    TfrmStick *s = Sticker(100, 50);
    QPointer<TfrmAttach> w = Open(s);
    ASSERT_TRUE(w);
    QAccessibleInterface *close = QAccessible::queryAccessibleInterface(w->btnClose);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->role(), QAccessible::Button);
    EXPECT_EQ(close->text(QAccessible::Name), "Close");
    ASSERT_NE(close->actionInterface(), nullptr);
    ASSERT_TRUE(close->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The action goes through the accessibility interface, without any mouse event, so it covers a
    // route that the click test does not.
    close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Queued, as a button's press is.
    EXPECT_TRUE(w->isVisible());
    // Accepts either outcome, a deleted window or a hidden one, because the wait may end before
    // the deferred delete has run. The null check on w has to come first.
    EXPECT_TRUE(QTest::qWaitFor([&w] { return w.isNull() || !w->isVisible(); }));
    EXPECT_EQ(s->AttachWindow, nullptr);
}

TEST_F(AttachWindowTest, EveryControlIsNamedTheMenuHasMnemonicsAndEscCloses)
{
    TfrmStick *s = Sticker(100, 50);
    Attach(s, {Source(QStringLiteral("a.txt"), "abc")});
    QPointer<TfrmAttach> w = Open(s);
    ASSERT_TRUE(w);
    w->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the Esc
    // step below depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(pv::test::UnnamedControls(w), QStringList());
    // Both views are checked although just one of them is visible at a time, as the user can
    // switch to the other.
    for (QWidget *list : {static_cast<QWidget *>(w->ListView), static_cast<QWidget *>(w->ListDetails)}) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), "Attached files");
    }
    // Mnemonics have to differ within one menu only, so the main menu and "View" are checked
    // separately.
    for (QMenu *menu : {w->PopupMenu1, w->View1})
        pv::test::ExpectDistinctMnemonics(*menu);

    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The key goes to whichever widget has the focus, as it would from a real keyboard, and not to
    // the window directly. This shows that the focused control does not swallow Esc.
    QTest::keyClick(focus, Qt::Key_Escape);
    FlushDeletes();
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    EXPECT_EQ(s->AttachWindow, nullptr);
}
