// The address-book window and its entry dialog: enabling rules, refusals,
// and what reaches the book.
#include "support/AccessibleWalk.h"
#include "net/AddressBookWindow.h"
#include "support/OpenWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <ostream>

// Drives the two address-book dialogs through their real widgets while a recording context stands
// in for saving, questions, errors, sound, help and file choice. A test builds a Services, queues
// the answers it needs, opens a window on its context, clicks, and then reads both the widgets and
// the recorded effects. Answers have to be queued before the click that uses them, since the
// callbacks run inside that click. The window tests also replace the entry dialog with queued
// records, so list behaviour is checked apart from the dialog's own rules. The printing helpers at
// the top make failed comparisons readable.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
// Prints a record as its book line, so a failed comparison shows the fields in one piece of text.
inline void PrintTo(const TBookRecord &e, std::ostream *os)
{
    *os << pv::BookLine(e).toStdString();
}

using namespace pv::test;

namespace {

TBookRecord Entry(const char *name, const char *host, bool blocked = false, bool sound = false, const char *wav = "",
                  bool balloon = false, const char *note = "")
{
    return TBookRecord{QString::fromUtf8(name), QString::fromUtf8(host), QString::fromUtf8(note), blocked, sound,
                       QString::fromUtf8(wav), balloon};
}

// A context whose every answer and effect is recorded.
class Services
{
public:
    // The callbacks capture this, so the object must stay where it was built: a copy's callbacks
    // would still record into the first object. It also has to outlive the dialogs that use its
    // context.
    Services()
    {
        // The window works on this very book, so a test reads s.book to see what was really
        // stored, as opposed to what the list shows.
        context.Book = &book;
        context.Save = [this] {
            ++saves;
            saved = book;
            return saveResult;
        };
        context.Ask = [this](QWidget *, const QString &question, QMessageBox::StandardButtons) {
            questions << question;
            // Answers are used up in order, one per question. A question nobody planned for gets
            // No, and still shows up in the recorded questions.
            return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
        };
        context.ShowError = [this](QWidget *, const QString &message) { errors << message; };
        context.Beep = [this] { ++beeps; };
        context.Help = [this](QWidget *, int topic) { helpTopics << topic; };
        context.ChooseWavFile = [this](QWidget *) { return chosenWav; };
        context.PlaySound = [this](const QString &file) { played << file; };
        context.StopSound = [this] { ++stops; };
    }

    TAddressBook book;
    TAddressBook saved;
    pv::AddressBookContext context;
    int saves = 0;
    // Set to false to make the save callback report failure; the call is counted either way.
    bool saveResult = true;
    QStringList questions;
    QList<QMessageBox::StandardButton> answers;
    QStringList errors;
    int beeps = 0;
    QList<int> helpTopics;
    QString chosenWav;
    QStringList played;
    int stops = 0;
};

// Clicking a disabled button does nothing in Qt, so without this check a test could go on as if
// the click had worked. The assertion returns from this helper only: the calling test is marked
// failed but continues.
void Click(QAbstractButton *button)
{
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    button->click();
}

} // namespace

// ---- Entry dialog -----------------------------------------------------------------

TEST(EntryDialog, CaptionsAndFieldsOfANewAndAnEditedEntry)
{
    Services s;
    TfrmNewRec fresh(s.context, nullptr);
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("New Record"));
    EXPECT_EQ(fresh.Record(), TBookRecord());

    // Passing an existing record selects edit mode. Reading the record back without touching a
    // field must give an equal one, so opening and accepting an entry loses nothing.
    const TBookRecord existing = Entry("lab", "10.0.0.7", false, true, "/s.wav", true, "upstairs");
    TfrmNewRec edit(s.context, &existing);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Edit Record"));
    EXPECT_EQ(edit.Record(), existing);
    EXPECT_EQ(edit.btnSelectHost->toolTip(), QStringLiteral("Select"));
    EXPECT_EQ(edit.btnBrowse->toolTip(), QStringLiteral("Browse"));
    EXPECT_EQ(edit.btnPlay->toolTip(), QStringLiteral("Play"));
    EXPECT_EQ(edit.GroupBox1->title(), QStringLiteral("When a sticker is received from this user: "));
}

// Goes from an empty dialog to a valid one, mending one lack at a time. Each refusal must leave
// the dialog open and put the focus on the field at fault, so the order of the steps decides which
// check is reached.
TEST(EntryDialog, OkIsRefusedUntilTheFieldsCanBeStored)
{
    Services s;
    TfrmNewRec dialog(s.context, nullptr);
    dialog.show();

    // No host.
    Click(dialog.btnOK);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(s.beeps, 1);
    EXPECT_TRUE(dialog.focusWidget() == dialog.edHost);

    // A sound without a file.
    dialog.edHost->setText(QStringLiteral("PC1"));
    Click(dialog.cbPlay);
    Click(dialog.btnOK);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(s.beeps, 2);
    EXPECT_TRUE(dialog.focusWidget() == dialog.edWavFile);
    // The list holds one message after two refusals: the missing host only beeped, while the
    // missing sound file beeped and explained itself.
    EXPECT_EQ(s.errors, QStringList{pv::NoEntrySoundMessage}) << "it says what is missing";

    // Texts the file cannot hold.
    dialog.edWavFile->setText(QStringLiteral("/s.wav"));
    // Spoils one field at a time by appending text with a bar, then restores it, so the focus can
    // only be explained by that field. The host, for example, becomes "PC1a|b" and then "PC1"
    // again.
    for (QLineEdit *field : {dialog.edName, dialog.edHost, dialog.edNote, dialog.edWavFile}) {
        const QString kept = field->text();
        field->setText(kept + QStringLiteral("a|b"));
        Click(dialog.btnOK);
        EXPECT_TRUE(dialog.isVisible()) << field->objectName().toStdString();
        EXPECT_TRUE(dialog.focusWidget() == field) << field->objectName().toStdString();
        field->setText(kept);
    }
    // One message for the missing sound file plus one for each of the four spoiled fields: 1 + 4 =
    // 5.
    EXPECT_EQ(s.errors.size(), 5);

    Click(dialog.btnOK);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The name is still empty here, so an entry needs a host but not a name.
    EXPECT_EQ(dialog.Record(), Entry("", "PC1", false, true, "/s.wav"));
    // A dialog closing with a sound path stops the sound.
    EXPECT_EQ(s.stops, 1);
}

TEST(EntryDialog, CancelAlwaysCloses)
{
    Services s;
    TfrmNewRec dialog(s.context, nullptr);
    dialog.show();
    Click(dialog.btnCancel);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // No sound path was entered, so closing has nothing to stop; compare the accepted dialog
    // above, which had one.
    EXPECT_EQ(s.stops, 0);
}

TEST(EntryDialog, EnablingRules)
{
    Services s;
    TfrmNewRec dialog(s.context, nullptr);
    dialog.show();
    // At first: no sound, no path.
    EXPECT_FALSE(dialog.edWavFile->isEnabled());
    // Browsing is available even while the path field is disabled.
    EXPECT_TRUE(dialog.btnBrowse->isEnabled());
    EXPECT_FALSE(dialog.btnPlay->isEnabled());

    Click(dialog.cbPlay);
    EXPECT_TRUE(dialog.edWavFile->isEnabled());
    dialog.edWavFile->setText(QStringLiteral("/s.wav"));
    EXPECT_TRUE(dialog.btnPlay->isEnabled());
    dialog.edWavFile->clear();
    EXPECT_FALSE(dialog.btnPlay->isEnabled());
    // The path is put back so that the play button has its own condition met; otherwise it would
    // stay disabled after unblocking and the second loop below would fail.
    dialog.edWavFile->setText(QStringLiteral("/s.wav"));

    // Blocking disables the whole group.
    Click(dialog.cbDeny);
    // The list type is spelled out because the controls have different widget classes, and a plain
    // braced list of them has no single type to deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{dialog.GroupBox1, dialog.cbPlay, dialog.cbBaloon,
                                                      dialog.edWavFile, dialog.btnBrowse, dialog.btnPlay})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    Click(dialog.cbDeny);
    for (QWidget *w : std::initializer_list<QWidget *>{dialog.GroupBox1, dialog.cbPlay, dialog.cbBaloon,
                                                      dialog.edWavFile, dialog.btnBrowse, dialog.btnPlay})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // ... the play button only with a path.
    dialog.edWavFile->clear();
    // Blocks and unblocks with an empty path. Unblocking must apply the path rule again and not
    // simply enable everything in the group.
    Click(dialog.cbDeny);
    Click(dialog.cbDeny);
    EXPECT_FALSE(dialog.btnPlay->isEnabled());

    // A blocked entry opens with its group disabled.
    const TBookRecord blocked = Entry("x", "h", true, true, "/s.wav");
    // The record has a sound and a path, which would normally enable the play button, so only the
    // blocking can account for it being disabled.
    TfrmNewRec edit(s.context, &blocked);
    edit.show();
    EXPECT_FALSE(edit.GroupBox1->isEnabled());
    EXPECT_FALSE(edit.btnPlay->isEnabled());
}

TEST(EntryDialog, BrowsingPlayingAndHelp)
{
    Services s;
    s.chosenWav = QStringLiteral("/chosen.wav");
    TfrmNewRec dialog(s.context, nullptr);
    dialog.show();
    Click(dialog.cbPlay);
    Click(dialog.btnBrowse);
    EXPECT_EQ(dialog.edWavFile->text(), QStringLiteral("/chosen.wav"));
    // A file that is not there is not played.
    Click(dialog.btnPlay);
    // Relies on /chosen.wav not existing on the machine that runs the test.
    EXPECT_TRUE(s.played.isEmpty());
    // The running test program is a file certain to exist. Its content doesn't matter, because the
    // play callback only records the path.
    dialog.edWavFile->setText(QCoreApplication::applicationFilePath());
    Click(dialog.btnPlay);
    EXPECT_EQ(s.played, QStringList{QCoreApplication::applicationFilePath()});
    Click(dialog.btnHelp);
    EXPECT_EQ(s.helpTopics, QList<int>{310});

    // The host browser: enabled only with a network and a browser.
    EXPECT_FALSE(dialog.btnSelectHost->isEnabled());
    // Both the network flag and the browser are set before a second dialog is built, so that
    // dialog sees them from the start.
    s.context.NetworkPresent = true;
    s.context.BrowseComputer = [](QWidget *) {
        return std::optional<pv::PickedComputer>(pv::PickedComputer{QStringLiteral("WS7"), QStringLiteral("Lab")});
    };
    TfrmNewRec withBrowser(s.context, nullptr);
    // Picking a computer fills in the host and the name; the note typed beforehand shows that the
    // other text is left alone.
    withBrowser.edNote->setText(QStringLiteral("kept"));
    Click(withBrowser.btnSelectHost);
    EXPECT_EQ(withBrowser.edHost->text(), QStringLiteral("WS7"));
    EXPECT_EQ(withBrowser.edName->text(), QStringLiteral("Lab"));
    EXPECT_EQ(withBrowser.edNote->text(), QStringLiteral("kept"));
}

// ---- Address-book window --------------------------------------------------------------

namespace {

// Gives each test a fresh two-row book and a scripted entry dialog. What the window passes to that
// dialog lands in edited, and what the dialog returns comes from entryAnswers.
class BookWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Row 0 is a blocked entry with the remaining options off; row 1 is unblocked and has
        // sound, path, balloon and note set. Together they exercise both values of each flag.
        s.book = {Entry("desk", "PC1", true), Entry("lab", "10.0.0.7", false, true, "/s.wav", true, "note")};
        s.context.RunEntryDialog = [this](QWidget *, const TBookRecord *existing) -> std::optional<TBookRecord> {
            // Stores a copy of the record, so later edits to the row cannot change what was
            // captured. An empty value means the window asked for a new entry, not an edit.
            edited.append(existing ? std::optional<TBookRecord>(*existing) : std::nullopt);
            // With no answer queued the dialog counts as cancelled, which is how the tests below
            // get a cancel without further setup.
            if (entryAnswers.isEmpty())
                return std::nullopt;
            return entryAnswers.takeFirst();
        };
    }
    void Select(TfrmAddressBook &w, int row) { w.ListView->setCurrentItem(w.ListView->topLevelItem(row)); }

    Services s;
    QList<std::optional<TBookRecord>> entryAnswers;
    QList<std::optional<TBookRecord>> edited;
};

} // namespace

TEST_F(BookWindow, ListShowsTheBookAndSelectionDrivesTheButtons)
{
    TfrmAddressBook w(s.context, TfrmAddressBook::Mode::Picker);
    w.show();
    EXPECT_EQ(pv::test::OpenWindow<TfrmAddressBook>("frmAddressBook"), &w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Address Book"));
    EXPECT_EQ(w.minimumSize(), QSize(390, 250));
    ASSERT_EQ(w.ListView->topLevelItemCount(), 2);
    EXPECT_EQ(w.ListView->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(w.ListView->headerItem()->text(1), QStringLiteral("Host/IP"));
    EXPECT_EQ(w.ListView->headerItem()->text(2), QStringLiteral("Note"));
    EXPECT_EQ(w.ListView->columnWidth(0), 150);
    EXPECT_EQ(w.ListView->columnWidth(1), 100);
    EXPECT_EQ(w.ListView->columnWidth(2), 156);
    QTreeWidgetItem *lab = w.ListView->topLevelItem(1);
    // The hidden columns carry the fields that have no visible column: blocked "0", sound "1", the
    // path and balloon "1" for the lab entry.
    EXPECT_EQ((QStringList{lab->text(3), lab->text(4), lab->text(5), lab->text(6)}),
              (QStringList{"0", "1", "/s.wav", "1"}));
    for (int column = 3; column < 7; ++column)
        EXPECT_TRUE(w.ListView->isColumnHidden(column));
    // Reads the records back out of the rows; equality with the book shows that the columns
    // together hold a whole record.
    EXPECT_EQ(w.RowEntries(), s.book);

    EXPECT_FALSE(w.btnEdit->isEnabled());
    EXPECT_FALSE(w.btnRemove->isEnabled());
    EXPECT_FALSE(w.btnBrowse->isEnabled()); // no computer browser yet
    Select(w, 1);
    EXPECT_EQ(w.edName->text(), QStringLiteral("10.0.0.7"));
    EXPECT_TRUE(w.btnEdit->isEnabled());
    EXPECT_TRUE(w.btnRemove->isEnabled());
    w.ListView->clearSelection();
    EXPECT_FALSE(w.btnEdit->isEnabled());
    EXPECT_FALSE(w.btnRemove->isEnabled());
    // Selecting a row fills the host field, but that must not count as a change to the book.
    EXPECT_FALSE(w.Changed());
}

TEST_F(BookWindow, AddingAndClosingWithOkSavesWithoutAsking)
{
    TfrmAddressBook w(s.context, TfrmAddressBook::Mode::Picker);
    w.show();
    // A cancelled entry dialog adds nothing.
    Click(w.btnAdd);
    EXPECT_EQ(w.ListView->topLevelItemCount(), 2);
    EXPECT_FALSE(w.Changed());

    entryAnswers = {Entry("new", "PC9", false, false, "", true)};
    Click(w.btnAdd);
    ASSERT_EQ(w.ListView->topLevelItemCount(), 3);
    // The added row becomes the selected one, which is why the host field below already shows its
    // host.
    EXPECT_TRUE(w.ListView->topLevelItem(2)->isSelected());
    EXPECT_EQ(w.edName->text(), QStringLiteral("PC9"));
    EXPECT_TRUE(w.Changed());
    Click(w.btnOK);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // OK itself means save, so the question about unsaved changes must not appear.
    EXPECT_TRUE(s.questions.isEmpty());
    EXPECT_EQ(s.saves, 1);
    ASSERT_EQ(s.book.size(), 3);
    EXPECT_EQ(s.book[2], Entry("new", "PC9", false, false, "", true));
}

TEST_F(BookWindow, RemovingThenCancelAsksAndNoLeavesTheBook)
{
    // Copied before the window opens, to prove at the end that the removal touched the rows only
    // and never reached the book.
    const TAddressBook before = s.book;
    TfrmAddressBook w(s.context, TfrmAddressBook::Mode::Editing);
    w.show();
    Select(w, 0);
    // "No" to the delete question keeps the row.
    s.answers = {QMessageBox::No};
    Click(w.btnRemove);
    EXPECT_EQ(w.ListView->topLevelItemCount(), 2);
    s.answers = {QMessageBox::Yes};
    Click(w.btnRemove);
    EXPECT_EQ(w.ListView->topLevelItemCount(), 1);
    EXPECT_EQ(s.questions, (QStringList{"Delete selected item?", "Delete selected item?"}));

    // Cancel asks; "Cancel" keeps the window, "No" closes without saving.
    s.answers = {QMessageBox::Cancel};
    Click(w.btnCancel);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(s.questions.last(), QStringLiteral("Changes not saved! Save Address Book?"));
    s.answers = {QMessageBox::No};
    Click(w.btnCancel);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(s.saves, 0);
    EXPECT_EQ(s.book, before);
}

TEST_F(BookWindow, ClosingAnotherWayWithYesSavesTheEmptiedBook)
{
    TfrmAddressBook w(s.context, TfrmAddressBook::Mode::Editing);
    w.show();
    // Two answers are for the delete questions and the third is for the save question that closing
    // raises.
    s.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    for (int i = 0; i < 2; ++i) {
        // Row 0 is right both times: after the first removal the other entry moves up into its
        // place.
        Select(w, 0);
        Click(w.btnRemove);
    }
    w.close(); // the window's close button
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(s.saves, 1);
    // An emptied book is a change like any other and has to be stored, not taken for a book with
    // nothing to save.
    EXPECT_TRUE(s.book.isEmpty());
}

TEST_F(BookWindow, EditingARowByButtonDoubleClickAndEnter)
{
    TfrmAddressBook w(s.context, TfrmAddressBook::Mode::Editing);
    w.show();
    Select(w, 0);
    // Cancelled: nothing changes.
    Click(w.btnEdit);
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited[0], s.book[0]);
    EXPECT_FALSE(w.Changed());

    entryAnswers = {Entry("desk", "PC1", false, true, "/b.wav")};
    // The row selected at the start is still current after the cancelled edit, so Return acts on
    // row 0.
    QTest::keyClick(w.ListView, Qt::Key_Return);
    EXPECT_EQ(w.RowEntries()[0], Entry("desk", "PC1", false, true, "/b.wav"));
    EXPECT_TRUE(w.Changed());

    entryAnswers = {Entry("desk2", "PC2", true)};
    // Emits the signal directly, which spares the test from working out where the row lies on
    // screen.
    emit w.ListView->itemDoubleClicked(w.ListView->topLevelItem(0), 0);
    // One call each for the button, the Return key and the double click; the cancelled one counts
    // too.
    EXPECT_EQ(edited.size(), 3);
    EXPECT_EQ(w.RowEntries()[0], Entry("desk2", "PC2", true));
    EXPECT_EQ(w.edName->text(), QStringLiteral("PC2"));

    Click(w.btnSave);
    EXPECT_EQ(s.saves, 1);
    // Saving resets the changed mark, so the rows and the book agree again from here.
    EXPECT_FALSE(w.Changed());
    EXPECT_EQ(s.book[0], Entry("desk2", "PC2", true));
}

TEST_F(BookWindow, EditingModeHidesTheHostRowAndPickerModeReturnsTheHost)
{
    {
        TfrmAddressBook editing(s.context, TfrmAddressBook::Mode::Editing);
        editing.show();
        EXPECT_FALSE(editing.lblHost->isVisible());
        EXPECT_FALSE(editing.edName->isVisible());
        EXPECT_FALSE(editing.btnBrowse->isVisible());
        EXPECT_TRUE(editing.btnAdd->isVisible());
        editing.close();
    }

    QString picked;
    // PickHost does not return until its window closes, so the clicks must be scheduled first. The
    // timer fires once the window's own event loop is running.
    QTimer::singleShot(0, [this] {
        TfrmAddressBook *open = pv::test::OpenWindow<TfrmAddressBook>("frmAddressBook");
        ASSERT_TRUE(open);
        Select(*open, 1);
        QTest::mouseClick(open->btnOK, Qt::LeftButton);
    });
    picked = TfrmAddressBook::PickHost(s.context);
    EXPECT_EQ(picked, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(pv::test::OpenWindow<TfrmAddressBook>("frmAddressBook"), nullptr);

    QTimer::singleShot(0, [] {
        QTest::mouseClick(pv::test::OpenWindow<TfrmAddressBook>("frmAddressBook")->btnCancel, Qt::LeftButton);
    });
    // Cancelling yields an empty host. Qt compares a null and an empty string as equal, so this
    // does not tell the two apart.
    EXPECT_EQ(TfrmAddressBook::PickHost(s.context), QString());
}

TEST_F(BookWindow, AFailedSaveKeepsTheWindowOpen)
{
    // The added entry gives OK something to save, and the save then reports failure. The window
    // must stay open with its changes still marked, or the user's edits would be lost.
    s.saveResult = false;
    entryAnswers = {Entry("n", "h")};
    TfrmAddressBook w(s.context, TfrmAddressBook::Mode::Editing);
    w.show();
    Click(w.btnAdd);
    Click(w.btnOK);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Changed());
}

// ---- Pinned keys --------------------------------------------------------------------

TEST(AddressBookWindow, ListsThePinnedKeysAndForgetsOne)
{
    Services s;
    const QString laptop = pv::net::KeyFingerprint("laptop key"), desk = pv::net::KeyFingerprint("desk key");
    // Three pins but only two keys: the laptop's key is pinned for two addresses, which is what
    // the forgetting step below depends on. The desk pin has no name.
    pv::net::PinnedKeys pins{{laptop, QStringLiteral("LAPTOP"), QStringLiteral("10.0.0.5")},
                             {desk, QString(), QStringLiteral("desk")},
                             {laptop, QStringLiteral("LAPTOP"), QStringLiteral("10.0.0.9")}};
    int pinSaves = 0;
    // Set before the window is built, because the key list exists only when the context has pins.
    s.context.Pins = &pins;
    s.context.SavePins = [&] {
        ++pinSaves;
        return true;
    };
    TfrmAddressBook window(s.context, TfrmAddressBook::Mode::Editing);
    ASSERT_TRUE(window.KeyList && window.btnForgetKey);
    EXPECT_EQ(window.btnForgetKey->text(), QStringLiteral("Forget key"));
    ASSERT_EQ(window.KeyList->topLevelItemCount(), 3);
    EXPECT_EQ(window.KeyList->topLevelItem(0)->text(0), QStringLiteral("LAPTOP"));
    EXPECT_EQ(window.KeyList->topLevelItem(1)->text(1), QStringLiteral("desk"));
    EXPECT_EQ(window.KeyList->topLevelItem(1)->text(2), pv::net::GroupedFingerprint(desk));
    EXPECT_FALSE(window.btnForgetKey->isEnabled()) << "nothing selected";

    // Forgetting a key forgets it for every address of that computer, saved at once.
    window.KeyList->setCurrentItem(window.KeyList->topLevelItem(0));
    Click(window.btnForgetKey);
    // Selecting the first laptop row also removes the laptop's other address, so 3 - 2 = 1 pin
    // remains, and the two removals share a single save.
    ASSERT_EQ(pins.size(), 1);
    EXPECT_EQ(pins[0].Fingerprint, desk);
    EXPECT_EQ(pinSaves, 1);
    EXPECT_EQ(window.KeyList->topLevelItemCount(), 1);
    EXPECT_EQ(s.saves, 0) << "abook.res is not touched";

    // Without pinned keys the window has no such list.
    Services plain;
    TfrmAddressBook without(plain.context, TfrmAddressBook::Mode::Editing);
    // The pointer is null in such a window, so code using the key list has to check it first.
    EXPECT_EQ(without.KeyList, nullptr);
}

// ---- Keyboard and assistive technology -------------------------------------------

TEST_F(BookWindow, EveryControlIsNamedAndTabGoesRound)
{
    TfrmAddressBook w(s.context, TfrmAddressBook::Mode::Picker);
    w.show();
    w.activateWindow();
    // Keyboard focus only moves reliably in an active window, so the tab walk must wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.edName->setFocus(Qt::TabFocusReason);
    ExpectNamedAndTabRound(&w);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.edName)->text(QAccessible::Name), "Host name or IP");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.ListView)->text(QAccessible::Name), "Address book entries");
    // The hidden columns' headers are named too (the walk covers every header).
    for (const AccessibleNode &node : AccessibleNodes(&w)) {
        // Hidden columns are checked as well because a screen reader may still reach their
        // headers.
        if (node.role == QAccessible::ColumnHeader)
            EXPECT_FALSE(node.name.trimmed().isEmpty());
    }
}

TEST(EntryDialog, EveryFieldIsNamedByItsLabelAndTabGoesRound)
{
    Services s;
    TfrmNewRec dialog(s.context, nullptr);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.edName->setFocus(Qt::TabFocusReason);
    ExpectNamedAndTabRound(&dialog);
    const std::pair<QWidget *, QString> names[] = {
        {dialog.edName, "Name"}, {dialog.edHost, "Host name (IP address)"}, {dialog.edNote, "Note"},
        {dialog.btnSelectHost, "Select computer"}, {dialog.btnBrowse, "Browse for sound file"},
    };
    for (const auto &[control, name] : names)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name), name);
    // Escape goes to whichever control has the focus after the walk, and it must close the dialog
    // from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}
