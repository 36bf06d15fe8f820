// The computer browser window: the cache rule, the walk on a thread, the
// poll of the cache file, a walk without result, and the pick it hands back.
#include "FakeDiscovery.h"
#include "WaitFor.h"
#include "common/GradientLabel.h"
#include "core/Globals.h"
#include "net/SelectPCWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it stands in the global namespace, where
// QString lives, and not in the anonymous one below.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using pv::test::WaitFor;

// Lets the event loop run for a while (timers fire).
void Spin(int milliseconds)
{
    // Runs for the full time, unlike WaitFor, which returns as soon as its condition holds. The
    // tests use it to show that something does not happen.
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// A test prepares the cache file and the script first and then calls Open(), because the window
// decides on opening whether it shows the cache or starts a walk. TearDown waits for the walk
// threads, so one test's walk cannot disturb the next.
class SelectPC : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        context.CachePath = dir.filePath(QStringLiteral("network.res"));
        // Reads the member at the time of the call, so a test can set network to false after
        // SetUp.
        context.NetworkPresent = [this] { return network; };
        // The script is shared with the discovery made from it: a test changes the script later
        // and the next walk follows it.
        context.Discovery = FakeDiscovery::Factory(script);
    }

    void TearDown() override
    {
        // No walk may outlive the test that started it.
        script->gated = false;
        // The gate opens before the wait below. A walk still held at the gate could not end, and
        // the count of live threads would not reach 0.
        script->Open();
        window.reset();
        EXPECT_TRUE(WaitFor([] { return TStickerThread::LiveCount() == 0; }));
    }

    // Sets the file's time back by daysOld days; 0 makes it as new as now. A failed ASSERT leaves
    // this helper but not the calling test.
    void WriteCache(const QByteArray &text, int daysOld)
    {
        QFile file(context.CachePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        // Written out first, or closing would stamp the file again.
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-daysOld),
                                     QFileDevice::FileModificationTime));
    }

    // A missing file and an empty one both give an empty array. Tests that must tell them apart
    // ask QFile::exists.
    QByteArray Cache() const
    {
        QFile file(context.CachePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The reference holds until the next window.reset() or Open(). A second Open() builds the new
    // window before the old one is destroyed, so tests that open twice reset the first one
    // themselves.
    TfrmSelectPC &Open()
    {
        window = std::make_unique<TfrmSelectPC>(context);
        window->show();
        return *window;
    }

    // Gives one text for each row, "name|note". A row without a computer name therefore starts
    // with the bar.
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < window->ListView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = window->ListView->topLevelItem(i);
            rows << item->text(0) + QLatin1Char('|') + item->text(1);
        }
        return rows;
    }

    // A widget without a cursor of its own reports its parent's, so the attribute is asked first:
    // the wait cursor must be set on the list itself.
    bool Busy() const
    {
        return window->ListView->testAttribute(Qt::WA_SetCursor)
               && window->ListView->cursor().shape() == Qt::WaitCursor;
    }

    // False means that the walk was still running when WaitFor gave up. Callers assert on it,
    // because the rows and the status are settled when the walk ends.
    bool WalkEnded()
    {
        return WaitFor([this] { return !window->WalkRunning(); });
    }

    // A hidden label counts as no status, whatever text it still holds. isVisibleTo leaves out
    // whether the window itself is on screen.
    QString Status() const { return window->lblStatus->isVisibleTo(window.get()) ? window->lblStatus->text() : QString(); }

    // Members are destroyed in reverse order: the window first, then the context and the script it
    // works with, and the folder with the cache file last.
    QTemporaryDir dir;
    bool network = true;
    std::shared_ptr<DiscoveryScript> script = std::make_shared<DiscoveryScript>();
    pv::SelectPCContext context;
    std::unique_ptr<TfrmSelectPC> window;
};

// The lines cover three cases of the format. The first splits into name and note. The second has
// no comma, so it becomes a note with an empty name. The third splits at its first comma, which
// leaves "Files, photos" whole.
const QByteArray kCache = "\\\\desk.local, desk (Pinvale runs here)\r\n"
                          "no comma in this line\r\n"
                          "\\\\nas.local, Files, photos\r\n";

TEST_F(SelectPC, LayoutAsDesigned)
{
    // A cache one day old fills the list at once, so there are rows whose icons can be checked and
    // no walk is needed.
    WriteCache(kCache, 1);
    TfrmSelectPC &w = Open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Select computer"));
    EXPECT_EQ(w.ListView->headerItem()->text(0), QStringLiteral("Computer Name"));
    EXPECT_EQ(w.ListView->headerItem()->text(1), QStringLiteral("Note"));
    EXPECT_EQ(w.ListView->columnWidth(0), 150);
    EXPECT_EQ(w.ListView->columnWidth(1), 145);
    EXPECT_EQ(w.ListView->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(w.ListView->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w.btnRefresh->text(), QStringLiteral("Refresh"));
    EXPECT_EQ(w.btnOK->text(), QStringLiteral("OK"));
    EXPECT_TRUE(w.btnOK->isDefault());
    EXPECT_EQ(w.btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(w.GradientLabel1->Caption(), QStringLiteral("Network"));
    // The waits in the poll tests build on this interval: 600 and 700 ms are each longer than one
    // poll.
    EXPECT_EQ(w.Timer1->interval(), 500);
    EXPECT_FALSE(w.Image1->pixmap().isNull());
    for (int i = 0; i < w.ListView->topLevelItemCount(); ++i)
        EXPECT_FALSE(w.ListView->topLevelItem(i)->icon(0).isNull()) << i;
    // A fixed dialog.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
}

TEST_F(SelectPC, AFreshCacheIsShownWithoutWalkingTheNetwork)
{
    // 14 days still counts as fresh, while the next test takes 16 days as too old.
    WriteCache(kCache, 14);
    TfrmSelectPC &w = Open();
    // The two leading backslashes of a cache line do not appear in the name column.
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("desk.local|desk (Pinvale runs here)"),
                                   QStringLiteral("|no comma in this line"), QStringLiteral("nas.local|Files, photos")}));
    // Time for a walk started by mistake to be counted.
    Spin(100);
    EXPECT_EQ(script->walks.load(), 0);
    EXPECT_FALSE(w.WalkRunning());
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(w.btnRefresh->isEnabled());
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(Status(), QString());
}

TEST_F(SelectPC, AnOldOrMissingCacheIsWalkedAgainAndNotShownMeanwhile)
{
    // 16 stands for a cache that is too old, -1 for no cache file.
    for (const int daysOld : {16, -1}) {
        SCOPED_TRACE(daysOld);
        // The walk of the first pass leaves a new cache behind. Without removing it the second
        // pass would find a fresh file and not walk.
        QFile::remove(context.CachePath);
        if (daysOld >= 0)
            WriteCache(kCache, daysOld);
        script->walks = 0;
        // Holds the walk at the gate, so the state during a walk can be checked without racing
        // against its end.
        script->gated = true;
        script->SetServices({Service("_pinvale._tcp", "lab", "lab.local"), Service("_smb._tcp", "NAS", "nas.local")});
        TfrmSelectPC &w = Open();

        // The walk starts on a thread of its own, so the test waits until it is counted before it
        // looks at the window.
        ASSERT_TRUE(WaitFor([this] { return script->walks.load() == 1; }));
        EXPECT_TRUE(w.WalkRunning());
        EXPECT_TRUE(Rows().isEmpty());
        EXPECT_TRUE(Busy());
        EXPECT_FALSE(w.btnRefresh->isEnabled());
        EXPECT_TRUE(w.Timer1->isActive());
        EXPECT_FALSE(Status().isEmpty());

        // Opens the gate of the script; it is not the fixture's Open(), which makes a window.
        script->Open();
        ASSERT_TRUE(WalkEnded());
        // The service type decides the note: "_pinvale._tcp" adds "(Pinvale runs here)" to the
        // name, "_smb._tcp" leaves the name alone.
        EXPECT_EQ(Rows(), (QStringList{QStringLiteral("lab.local|lab (Pinvale runs here)"),
                                       QStringLiteral("nas.local|NAS")}));
        // The file has the format that kCache uses: two backslashes, the host, a comma and a
        // blank, the note, and CR LF. That is what the window reads back the next time.
        EXPECT_EQ(Cache(), QByteArray("\\\\lab.local, lab (Pinvale runs here)\r\n\\\\nas.local, NAS\r\n"));
        EXPECT_FALSE(Busy());
        EXPECT_TRUE(w.btnRefresh->isEnabled());
        EXPECT_FALSE(w.Timer1->isActive());
        EXPECT_EQ(Status(), QString());
        window.reset();
    }
}

TEST_F(SelectPC, TheFilePollPicksUpANewerCacheWhileTheWalkStillRuns)
{
    script->gated = true;
    TfrmSelectPC &w = Open();
    ASSERT_TRUE(WaitFor([this] { return script->walks.load() == 1; }));
    // Longer than one poll of 500 ms, so the poll has run without a file and must have left the
    // list empty and the window busy.
    Spin(600);
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(Busy());

    WriteCache("\\\\other.local, Written meanwhile\r\n", 0);
    // 2000 ms leaves room for several polls. The walk is still held at the gate, so the row can
    // come only from the file.
    ASSERT_TRUE(WaitFor([this] { return !Rows().isEmpty(); }, 2000));
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("other.local|Written meanwhile")});
    // News from the file ends the busy state although the walk has not ended. TearDown lets that
    // walk go.
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(w.btnRefresh->isEnabled());
}

TEST_F(SelectPC, AWalkThatFindsNothingEndsVisibly)
{
    // Without a cache the list stays empty and says so.
    TfrmSelectPC &w = Open();
    // The script has no services set, so the walk ends without a computer.
    ASSERT_TRUE(WalkEnded());
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(w.btnRefresh->isEnabled());
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(Status(), QStringLiteral("No computers were found on the local network."));
    // A walk without result must not leave an empty cache file, which would count as fresh on the
    // next opening.
    EXPECT_FALSE(QFile::exists(context.CachePath));
    window.reset();

    // With a cache, the rows stay and the window says they are older.
    WriteCache(kCache, 2);
    TfrmSelectPC &again = Open();
    ASSERT_EQ(Rows().size(), 3);
    // The two-day-old cache kept the window from walking when it opened, so this click starts the
    // walk that WalkEnded() waits for.
    again.btnRefresh->click();
    ASSERT_TRUE(WalkEnded());
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(again.btnRefresh->isEnabled());
    EXPECT_EQ(Status(), QStringLiteral("No computer answered this time; the list shows the computers found before."));
    // The file stays as it was, byte for byte, so the computers found earlier are there the next
    // time as well.
    EXPECT_EQ(Cache(), kCache);
}

TEST_F(SelectPC, WithoutTheDiscoveryServiceTheWindowSaysSo)
{
    pv::BrowseResult answer;
    // Unavailable differs from a walk that finds nothing: it has its own message, with the text
    // from Error in brackets.
    answer.State = pv::BrowseResult::Status::Unavailable;
    answer.Error = QStringLiteral("Daemon not running");
    script->SetAnswer(answer);
    TfrmSelectPC &w = Open();
    ASSERT_TRUE(WalkEnded());
    EXPECT_EQ(Status(), QStringLiteral("Computers cannot be listed: the Avahi zero-configuration service is not "
                                       "running on this computer (Daemon not running)."));
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(w.btnRefresh->isEnabled());
    EXPECT_FALSE(QFile::exists(context.CachePath));
}

TEST_F(SelectPC, WithoutANetworkRefreshDoesNothing)
{
    network = false;
    WriteCache(kCache, 3);
    TfrmSelectPC &w = Open();
    ASSERT_EQ(Rows().size(), 3);
    // The button stays enabled without a network; the click itself must start nothing.
    w.btnRefresh->click();
    Spin(100);
    EXPECT_EQ(script->walks.load(), 0);
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(w.btnRefresh->isEnabled());
    EXPECT_EQ(Rows().size(), 3);
    window.reset();

    // A cache too old is not shown, and no walk replaces it.
    WriteCache(kCache, 20);
    Open();
    Spin(100);
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(script->walks.load(), 0);
    EXPECT_FALSE(Busy());
    EXPECT_EQ(Status(), QStringLiteral("This computer is not connected to a network."));
}

TEST_F(SelectPC, ASecondRefreshWaitsForItsOwnWalk)
{
    script->SetServices({Service("_smb._tcp", "First", "first.local")});
    // There is no cache yet, so opening starts the first walk, and its result becomes a fresh
    // cache file.
    TfrmSelectPC &w = Open();
    ASSERT_TRUE(WalkEnded());
    ASSERT_EQ(Rows(), QStringList{QStringLiteral("first.local|First")});

    script->gated = true;
    script->SetServices({Service("_smb._tcp", "Second", "second.local")});
    w.btnRefresh->click();
    // The first walk's file is no news to the poll.
    Spin(700);
    // 700 ms is past one poll. Had the poll taken the file of the first walk for the new result,
    // the busy state would have ended by now.
    EXPECT_TRUE(w.WalkRunning());
    EXPECT_TRUE(Busy());
    EXPECT_FALSE(w.btnRefresh->isEnabled());
    script->Open();
    ASSERT_TRUE(WalkEnded());
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("second.local|Second")});
    EXPECT_FALSE(Busy());
}

TEST_F(SelectPC, FoundComputersAreListedEvenWhenTheCacheCannotBeWritten)
{
    // A plain file stands where the path below needs a folder, so "file/network.res" cannot be
    // created.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    context.CachePath = dir.filePath(QStringLiteral("file/network.res"));
    script->SetServices({Service("_smb._tcp", "NAS", "nas.local")});
    TfrmSelectPC &w = Open();
    ASSERT_TRUE(WalkEnded());
    // The rows come from the walk's result itself, as there is no file to read them from.
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("nas.local|NAS")});
    EXPECT_TRUE(Status().startsWith(QStringLiteral("The list of computers could not be kept for next time: ")));
    EXPECT_TRUE(w.btnRefresh->isEnabled());
    EXPECT_FALSE(Busy());
}

TEST_F(SelectPC, ClosingDuringAWalkLetsItFillTheCache)
{
    script->gated = true;
    script->SetServices({Service("_smb._tcp", "NAS", "nas.local")});
    TfrmSelectPC &w = Open();
    ASSERT_TRUE(WaitFor([this] { return script->walks.load() == 1; }));
    w.btnCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Timer1->isActive());
    // The window is destroyed while the walk is still held, so the walk must be able to finish and
    // write the cache without it.
    window.reset();
    script->Open();
    ASSERT_TRUE(WaitFor([this] { return !Cache().isEmpty(); }));
    EXPECT_EQ(Cache(), QByteArray("\\\\nas.local, NAS\r\n"));
}

// ---- What the window hands back ----------------------------------------------------------------

struct PickCase
{
    // One way to leave the window. The row is an index into the rows of kCache; viaDoubleClick is
    // looked at before cancel, and with both false the OK button is pressed. An empty expected
    // means that nothing is picked.
    const char *what;
    int row;         // -1: none selected
    bool viaDoubleClick;
    bool cancel;
    std::optional<pv::PickedComputer> expected;
};

TEST_F(SelectPC, PickingGivesTheRowsNameAndNoteOrNothing)
{
    // A cache as new as now is shown without a walk, so the rows are there when the window
    // appears; the last line of the test checks that none was started.
    WriteCache(kCache, 0);
    const PickCase cases[] = {
        {"OK on a row", 2, false, false, pv::PickedComputer{QStringLiteral("nas.local"), QStringLiteral("Files, photos")}},
        {"double click on a row", 0, true, false,
         pv::PickedComputer{QStringLiteral("desk.local"), QStringLiteral("desk (Pinvale runs here)")}},
        {"OK without a row", -1, false, false, std::nullopt},
        {"a row without a computer name", 1, false, false, std::nullopt},
        {"Cancel on a row", 2, false, true, std::nullopt},
    };
    for (const PickCase &c : cases) {
        bool answered = false;
        // Answers once the modal window is up; gives up (Cancel) if it stays open.
        QTimer answer;
        // PickComputer does not return until its window closes. The timer is therefore started
        // before it and runs inside the window's own event loop.
        answer.setInterval(10);
        int ticks = 0;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *w = qobject_cast<TfrmSelectPC *>(QApplication::activeModalWidget());
            if (!w)
                return;
            if (answered) {
                // A watch against hanging: after the answer, 100 more ticks of 10 ms, about one
                // second, are allowed. Tick 101 rejects the window, and the check for at most 100
                // ticks then fails.
                if (++ticks > 100)
                    w->reject();
                return;
            }
            // Set before acting, so a later tick counts the waiting time and does not answer a
            // second time.
            answered = true;
            if (c.row >= 0)
                w->ListView->setCurrentItem(w->ListView->topLevelItem(c.row));
            if (c.viaDoubleClick) {
                emit w->ListView->itemDoubleClicked(w->ListView->topLevelItem(c.row), 0);
            } else if (c.cancel) {
                w->btnCancel->click();
            } else {
                w->btnOK->click();
            }
        });
        answer.start();
        const std::optional<pv::PickedComputer> picked = TfrmSelectPC::PickComputer(context);
        answer.stop();
        EXPECT_TRUE(answered) << c.what;
        EXPECT_LE(ticks, 100) << c.what << ": the window stayed open";
        EXPECT_EQ(picked.has_value(), c.expected.has_value()) << c.what;
        // Names and notes are compared when both sides have a computer; a difference in that is
        // reported by the check before.
        if (picked && c.expected) {
            EXPECT_EQ(picked->Name, c.expected->Name) << c.what;
            EXPECT_EQ(picked->Comment, c.expected->Comment) << c.what;
        }
    }
    EXPECT_EQ(script->walks.load(), 0);
}

TEST_F(SelectPC, DoubleClickOnEmptySpaceKeepsTheWindowOpen)
{
    WriteCache(kCache, 0);
    TfrmSelectPC &w = Open();
    w.ListView->clearSelection();
    // Five pixels from the left and the bottom edge of the list, below its three short rows.
    QTest::mouseDClick(w.ListView->viewport(), Qt::LeftButton, {}, QPoint(5, w.ListView->viewport()->height() - 5));
    EXPECT_TRUE(w.isVisible());
}

// The address book opens it through the context; the real one reads the
// cache in CommonDataFolder.
TEST_F(SelectPC, TheDefaultContextUsesTheCommonDataFolder)
{
    // This folder is a program-wide value that the fixture does not restore. The checks below are
    // EXPECT and not ASSERT, so the line that puts it back is reached after a failure too.
    const QString saved = CommonDataFolder;
    CommonDataFolder = dir.path() + QLatin1Char('/');
    EXPECT_EQ(pv::DefaultSelectPCContext().CachePath, dir.filePath(QStringLiteral("network.res")));
    CommonDataFolder.clear();
    // Without a folder the path is empty, not a bare "network.res", which would lie in the current
    // directory.
    EXPECT_EQ(pv::DefaultSelectPCContext().CachePath, QString());
    CommonDataFolder = saved;
}

} // namespace
