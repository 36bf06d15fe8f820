// The send dialog over real stickers and folders: its layout and history,
// the attachments it lists and changes, "Send" with its refusals, outcome
// boxes and history updates, the wait window with its progress and Cancel,
// and the dialog kept open for a retry after a failure.
#include "attach/AttachWindow.h"
#include "attach/AttachWiring.h"
#include "common/AttachmentPrompts.h"
#include "common/GradientLabel.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/Utils.h"
#include "net/SendDialog.h"
#include "net/SendProgressWindow.h"
#include "sticker/StickForm.h"
#include "sticker/StickerHost.h"
#include "sticker/WindowEffects.h"
#include "support/AccessibleWalk.h"
#include "support/FakeStickerContext.h"
#include "support/ProgramStateGuard.h"
#include "support/OpenWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>
#include <ostream>

// The quotes make blanks at either end visible in a failure message, as in " peer ". Being inline,
// the same definition may stand in several test sources.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using pv::SendOutcomeKind;
using pv::net::SendResult;

namespace {

// One call of the transfer and what the program looked like during it.
struct TransferCall
{
    QPointer<TfrmStick> sticker;
    QString host;
    bool hidden = false;
    bool dialogVisible = true;
    // The object name of the modal window during the call; empty if there was none.
    QString modalWidget;
    Qt::CursorShape stickerCursor = Qt::ArrowCursor;
};

// A send context whose every answer and effect is recorded.
struct Services
{
    // The callbacks keep a pointer to this object, so it must not be copied or moved once built,
    // and it must outlive the dialog that uses the context.
    Services()
    {
        context.PickHost = [this](QWidget *) { return picked; };
        context.ChooseFiles = [this](QWidget *) { return files; };
        // Takes the prepared answers from front to back. A question without one fails the test and
        // counts as "no", so nothing is deleted by accident and no real box waits for a click.
        context.Ask = [this](QWidget *, const QString &question) {
            questions.append(question);
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question " << question.toStdString();
                return false;
            }
            const bool a = answers.front();
            answers.pop_front();
            return a;
        };
        // Records the box instead of showing it, and notes whether a modal window was open at that
        // moment.
        context.ShowOutcome = [this](const QString &text, SendOutcomeKind kind) {
            outcomes.append({text, kind});
            modalDuringOutcome = QApplication::activeModalWidget() != nullptr;
        };
        context.ShowError = [this](const QString &message) { errors.append(message); };
        context.Beep = [this] { ++beeps; };
        context.Help = [this](QWidget *, int topic) { helpTopics.append(topic); };
        // The picture is taken inside the call, because cursor, modal window and visibility change
        // again once the send is over. The call is recorded before during runs, so it is counted
        // however that ends.
        context.Transfer = [this](TfrmStick *sticker, const QString &host, bool hidden,
                                  const pv::net::SendWatch &watch) {
            TransferCall call;
            call.sticker = sticker;
            call.host = host;
            call.hidden = hidden;
            call.dialogVisible = pv::test::OpenWindow<TfrmSend>("frmSend") && pv::test::OpenWindow<TfrmSend>("frmSend")->isVisible();
            if (QWidget *modal = QApplication::activeModalWidget())
                call.modalWidget = modal->objectName();
            call.stickerCursor = sticker->cursor().shape();
            calls.append(call);
            if (during)
                return during(watch);
            return next;
        };
    }

    pv::SendContext context;
    QString picked;
    QStringList files;
    // Answers for Ask, one for each expected question in the order asked.
    std::deque<bool> answers;
    QStringList questions;
    QList<std::pair<QString, SendOutcomeKind>> outcomes;
    bool modalDuringOutcome = false;
    QStringList errors;
    int beeps = 0;
    QList<int> helpTopics;
    QList<TransferCall> calls;
    SendResult next{true, pv::net::TransferredText};
    // Runs in place of returning `next`, while the transfer waits.
    std::function<SendResult(const pv::net::SendWatch &watch)> during;
};

// The wait window of the running send, or null.
pv::SendProgressWindow *WaitWindow()
{
    // Looks through the top-level windows, because the test gets no pointer to the wait window.
    // One that exists but is not shown yet gives null.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *wait = qobject_cast<pv::SendProgressWindow *>(w); wait && wait->isVisible())
            return wait;
    return nullptr;
}

// Gives each test a folder of its own with the ini file, the documents and the source files.
// m_state is declared first and so destroyed last: it puts the program-wide values back after the
// other members are gone.
class SendDialogTest : public ::testing::Test
{
protected:
    // Every program-wide value the test changes comes back when it ends.
    pv::test::ProgramStateGuard m_state;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Starts from default settings, so what an earlier test set in the shared host does not
        // carry over.
        host().Settings = TSettingsRec();
        host().Settings.NetworkEnabled = true;
        host().Stickers.clear();
        m_stickers.Context.Windows = {};
        pv::SetAnimationsEnabled(false);
        DocumentsDataFolder = m_dir.path() + QStringLiteral("/docs/");
        QDir().mkpath(DocumentsDataFolder);
        IniPath = m_dir.path() + QStringLiteral("/sticker.ini");
        // The dialog takes the path from its context, while WriteIni() and History() use the
        // global. Both must name the same file.
        services.context.IniPath = IniPath;
        // Says yes to a replace prompt, so adding a name that is already attached goes on without
        // a box. An error message, on the other hand, fails the test.
        pv::CurrentAttachPrompts().AskReplace = [](const QString &) { return true; };
        pv::CurrentAttachPrompts().ShowError = [](const QString &m) { ADD_FAILURE() << m.toStdString(); };
        // Comes after Windows was cleared above; the other way round the clearing would undo it.
        pv::InstallAttachmentsWindow(m_stickers.Context.Windows);
        QDir(m_dir.path()).mkpath(QStringLiteral("src"));
    }

    void TearDown() override
    {
        // The dialog was built on a sticker, so it goes before the stickers do.
        m_dialog.reset();
        // A copy of the list, so the loop stays valid if a sticker takes itself off the host's
        // list while it is deleted.
        const QList<TfrmStick *> left = host().Stickers;
        for (TfrmStick *s : left)
            delete s;
        // No event loop runs here, so objects waiting for deleteLater are deleted by hand before
        // the test ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stickers.Context.Windows = {};
    }

    pv::test::StandaloneStickerHost &host() { return m_stickers.Host; }
    pv::test::FakeStickerContext m_stickers;

    // The caller does not own the sticker; TearDown deletes what is left in the host's list. The
    // attachment folder is found by the ID, so a second sticker in the same test needs an ID of
    // its own.
    TfrmStick *Sticker(const QString &id = QStringLiteral("85010224100000"))
    {
        TfrmStick *s = RestoreSticker(m_stickers, {.Note = QStringLiteral("note"), .Left = 100, .Top = 50,
                                       .Created = QStringLiteral("1/2/2024 10:00"), .ColorIndex = 85, .ID = id,
                                       .ExpIndex = 1});
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s));
        return s;
    }

    // Writes the file under src and gives its path. The same name again replaces the content,
    // which is how a test makes a new version of a file. The data is on disk when the function
    // returns, as QFile closes itself at the end of its scope.
    QString Source(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.path() + QStringLiteral("/src/") + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Stores the files as attachments of the sticker, as "Attach..." does.
    void Attach(TfrmStick *s, const QStringList &paths)
    {
        // Stands in for the file dialog: the menu action gets these paths. It is cleared again
        // below, so a later "Attach..." does not pick them up.
        host().AttachFiles = [paths] { return paths; };
        s->MakeMenu();
        s->PopupMenu1->Attach1->trigger();
        host().AttachFiles = nullptr;
    }

    // Uses show() and not exec(), so the test goes on while the dialog is open. The reference
    // holds until m_dialog is reset; a test that opens a second dialog resets the first one
    // before.
    TfrmSend &Open(TfrmStick *s)
    {
        m_dialog = std::make_unique<TfrmSend>(s, services.context);
        m_dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
        return *m_dialog;
    }

    // Writes plain text instead of going through IniFile, so the test decides the order of the
    // keys.
    void WriteIni(const QByteArray &text)
    {
        QFile f(IniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Reads the file anew at each call, so it tells what was stored and not what the open dialog
    // lists.
    QStringList History() const { return pv::net::ReadRecipients(IniFile(IniPath)); }

    // The caption must match exactly one row. Otherwise the ASSERT ends this helper with the
    // selection unchanged, and the calling test goes on.
    static void Select(TfrmSend &dialog, const QString &caption)
    {
        const QList<QTreeWidgetItem *> found = dialog.ListView->findItems(caption, Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        dialog.ListView->setCurrentItem(found.first());
    }

    Services services;
    QTemporaryDir m_dir;
    // Declared after services, so the dialog is destroyed before the callbacks it holds lose their
    // object.
    std::unique_ptr<TfrmSend> m_dialog;

private:
};

} // namespace

TEST_F(SendDialogTest, LayoutAndTheHistoryInFileOrder)
{
    // The keys are neither sorted nor all of the form R and a number. The list must follow the
    // lines of the file: R1, zz, R0.
    WriteIni("[Recipients]\nR1=alpha\nzz=Beta\nR0=10.0.0.7\n");
    TfrmSend &d = Open(Sticker());
    EXPECT_EQ(pv::test::OpenWindow<TfrmSend>("frmSend"), &d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Delivery Manager"));
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_EQ(d.ComboBox1->count(), 3);
    EXPECT_EQ(d.ComboBox1->itemText(0), QStringLiteral("alpha"));
    EXPECT_EQ(d.ComboBox1->itemText(1), QStringLiteral("Beta"));
    EXPECT_EQ(d.ComboBox1->itemText(2), QStringLiteral("10.0.0.7"));
    EXPECT_TRUE(d.ComboBox1->isEditable());
    // The history fills the list but not the field: the dialog does not propose the last
    // recipient.
    EXPECT_EQ(d.ComboBox1->currentText(), QString());
    EXPECT_EQ(d.GradientLabel1->Caption(), QStringLiteral("Send Sticker"));
    EXPECT_EQ(d.Panel1->height(), d.Image1->height());
    EXPECT_FALSE(d.Image1->pixmap().isNull());
    EXPECT_EQ(d.ListView->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(d.ListView->headerItem()->text(1), QStringLiteral("Size"));
    EXPECT_EQ(d.ListView->headerItem()->text(2), QStringLiteral("Type"));
    EXPECT_EQ(d.ListView->columnWidth(0), 210);
    EXPECT_EQ(d.ListView->columnWidth(1), 90);
    EXPECT_EQ(d.ListView->columnWidth(2), 94);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{d.btnAddressBook, d.btnAdd, d.btnRemove,
                                                                       d.chbHide, d.btnSend, d.btnCancel, d.btnHelp})
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_EQ(d.btnAddressBook->text(), QStringLiteral("Address Book"));
    EXPECT_EQ(d.btnAdd->text(), QStringLiteral("Add..."));
    EXPECT_EQ(d.btnRemove->text(), QStringLiteral("Remove..."));
    EXPECT_EQ(d.chbHide->text(), QStringLiteral("To hide a sticker"));
    EXPECT_FALSE(d.chbHide->isChecked());
    EXPECT_TRUE(d.btnSend->isDefault());

    // Without an address book the button is greyed.
    m_dialog.reset();
    // Also shows that OpenWindow finds nothing once the dialog is destroyed, which the transfer
    // callback relies on.
    EXPECT_EQ(pv::test::OpenWindow<TfrmSend>("frmSend"), nullptr);
    services.context.PickHost = nullptr;
    EXPECT_FALSE(Open(host().Stickers.first()).btnAddressBook->isEnabled());
}

TEST_F(SendDialogTest, ListsTheStoredFilesOfTheSticker)
{
    TfrmStick *s = Sticker();
    // Attached as c, a, B to test the sorting. A sort by character code would put B.bin first; the
    // expected order a, B, c ignores case.
    Attach(s, {Source(QStringLiteral("c.txt"), "sea"), Source(QStringLiteral("a.txt"), QByteArray(3000, 'a')),
               Source(QStringLiteral("B.bin"), "bee")});
    TfrmSend &d = Open(s);
    // The order of the attachments window: by name, whatever the folder's order.
    EXPECT_EQ(d.Captions(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("B.bin"), QStringLiteral("c.txt")}));
    EXPECT_EQ(d.Captions(), pv::AttachmentFiles(pv::AttachmentFolder(s->ID)));
    const QTreeWidgetItem *row = d.ListView->findItems(QStringLiteral("a.txt"), Qt::MatchExactly, 0).value(0);
    ASSERT_TRUE(row);
    // The size of the file as attached, not of its packed copy.
    EXPECT_EQ(row->text(1), FormatFileSize(3000));
    EXPECT_EQ(d.ListView->topLevelItem(1)->text(1), QStringLiteral("3 Bytes"));
    // The alignment value also holds a vertical part, so only the horizontal bits are compared.
    EXPECT_EQ(row->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_FALSE(row->text(2).isEmpty());
    EXPECT_FALSE(row->icon(0).isNull());

    // A sticker without a folder lists nothing.
    m_dialog.reset();
    // The new ID leads to a folder that does not exist, which must give an empty list and no
    // error.
    EXPECT_TRUE(Open(Sticker(QStringLiteral("85010224100001"))).Captions().isEmpty());
}

TEST_F(SendDialogTest, SendWithoutARecipientBeepsTwiceAndStaysOpen)
{
    TfrmSend &d = Open(Sticker());
    // Blanks alone count as no recipient, just like an empty field.
    for (const QString &text : {QString(), QStringLiteral("   ")}) {
        // Set back in each pass, so the count of 2 belongs to one click.
        services.beeps = 0;
        d.ComboBox1->setEditText(text);
        QTest::mouseClick(d.btnSend, Qt::LeftButton);
        EXPECT_EQ(services.beeps, 2);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(services.calls.isEmpty());
        // The recipient field takes the focus again. On a platform that gives no window the focus
        // there is no focus widget, and that is accepted.
        EXPECT_TRUE(d.ComboBox1->hasFocus() || !QApplication::focusWidget());
    }
}

TEST_F(SendDialogTest, SendReportsEachOutcomeAndKeepsTheHistory)
{
    // One result of the transfer with the box it must lead to. A success with undelivered files is
    // a Warning, a success without them a Success, and a result without success a Failure.
    struct Case
    {
        const char *name;
        SendResult result;
        bool hidden;
        SendOutcomeKind kind;
        QString text; // after "Recipient: peer\n"
    };
    // The note itself arrived, so this is still a success, with one line for each undelivered file
    // and its reason.
    SendResult refusedFiles{true, pv::net::TransferredText};
    refusedFiles.Undelivered = {{QStringLiteral("big.iso"), pv::net::FileRefusal::TooLarge},
                                {QStringLiteral("c.txt"), pv::net::FileRefusal::NoMoreFiles}};
    SendResult noAttachments{true, pv::net::TransferredText + pv::net::AttachmentsRefusedText};
    noAttachments.Undelivered = {{QStringLiteral("a.txt"), pv::net::FileRefusal::NoAttachments}};
    // A changed name alone does not make a warning: the file was delivered, and the box just names
    // both spellings.
    SendResult renamed{true, pv::net::TransferredText};
    renamed.Renamed = {{QStringLiteral("minutes 10:30.txt"), QStringLiteral("minutes 10_30.txt")}};
    SendResult unreachable{false, QStringLiteral("Connection refused")};
    // NotReached adds the list of things to check. The access denied case, without it, shows the
    // bare message.
    unreachable.NotReached = true;
    const QList<Case> cases = {
        {"sent", {true, pv::net::TransferredText}, false, SendOutcomeKind::Success, pv::net::TransferredText},
        {"sent hidden, attachments refused", noAttachments, true, SendOutcomeKind::Warning,
         QStringLiteral("Sticker successfully transferred! Attachments not accepted.\n\nNot delivered:\n"
                        "a.txt \u2013 the recipient takes no attachments")},
        {"files refused", refusedFiles, false, SendOutcomeKind::Warning,
         QStringLiteral("Sticker successfully transferred!\n\nNot delivered:\n"
                        "big.iso \u2013 larger than the recipient allows\n"
                        "c.txt \u2013 the recipient takes no more files")},
        {"a file renamed", renamed, false, SendOutcomeKind::Success,
         QStringLiteral("Sticker successfully transferred!\n\nDelivered under another name:\n"
                        "minutes 10:30.txt as minutes 10_30.txt")},
        {"access denied", {false, pv::net::AccessDeniedText}, false, SendOutcomeKind::Failure,
         pv::net::AccessDeniedText},
        {"refused later", {false, QString()}, true, SendOutcomeKind::Failure, QString()},
        {"not reached", unreachable, false, SendOutcomeKind::Failure,
         QStringLiteral("Connection refused\n\nPlease check:\n"
                        "\u2022 the name or address of the computer;\n"
                        "\u2022 that Pinvale is running there with incoming connections allowed (Settings, "
                        "\"Network\" page);\n"
                        "\u2022 that both computers use the port 6190;\n"
                        "\u2022 that no firewall blocks that port.")},
    };
    // The "not reached" text names this port, so the number must match the one in the table above.
    services.context.Options.Port = 6190;
    TfrmStick *s = Sticker();
    // A cursor other than the default arrow, so that restoring the old one can be told from merely
    // clearing the busy one.
    s->setCursor(Qt::PointingHandCursor);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Peer stands last, so a success is seen by its move to the front: one, two, peer becomes
        // peer, one, two. A failure must leave the order as it is. The file is written again for
        // each case, since a success changes it.
        WriteIni("[Recipients]\nR0=one\nR1=two\nR2=peer\n");
        services.calls.clear();
        services.outcomes.clear();
        services.next = c.result;
        TfrmSend &d = Open(s);
        // The blanks are cut off for the transfer and the history, but the field keeps the text as
        // typed.
        d.ComboBox1->setEditText(QStringLiteral(" peer "));
        d.chbHide->setChecked(c.hidden);
        QTest::mouseClick(d.btnSend, Qt::LeftButton);

        ASSERT_EQ(services.calls.size(), 1);
        const TransferCall &call = services.calls.first();
        EXPECT_EQ(call.sticker, s);
        EXPECT_EQ(call.host, QStringLiteral("peer"));
        EXPECT_EQ(call.hidden, c.hidden);
        EXPECT_TRUE(call.dialogVisible) << "the Delivery Manager stays in view";
        // The recorded transfer returns at once, before the wait window is due, so the guard is
        // the modal window here. With a delay of 0 the wait window takes its place, as a later
        // test shows.
        EXPECT_EQ(call.modalWidget, QStringLiteral("SendModalGuard")) << "the program must stay modal";
        EXPECT_EQ(call.stickerCursor, Qt::BusyCursor);

        ASSERT_EQ(services.outcomes.size(), 1);
        EXPECT_EQ(services.outcomes.first().first, QStringLiteral("Recipient: peer\n") + c.text);
        EXPECT_EQ(services.outcomes.first().second, c.kind);
        // The box comes while a modal window is still open, so there is no gap in which the
        // program takes other input.
        EXPECT_TRUE(services.modalDuringOutcome);
        EXPECT_EQ(History(), c.result.Success
                                 ? (QStringList{QStringLiteral("peer"), QStringLiteral("one"), QStringLiteral("two")})
                                 : (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("peer")}));

        // Sent: the dialog closes. Failed: it stays with the recipient, for a retry.
        EXPECT_EQ(d.isVisible(), !c.result.Success);
        if (c.result.Success)
            EXPECT_EQ(d.result(), QDialog::Accepted);
        else
            EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral(" peer "));
        // After the click nothing modal and no wait window may be left, whatever the result, or
        // the program would stay blocked.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(WaitWindow(), nullptr);
        EXPECT_EQ(s->cursor().shape(), Qt::PointingHandCursor);
        // Sending changes nothing of the sticker.
        EXPECT_EQ(s->ID, QStringLiteral("85010224100000"));
        EXPECT_EQ(s->Note(), QStringLiteral("note"));
        // The next pass opens a new dialog, and the transfer callback looks it up by name, so the
        // old one must be gone first.
        m_dialog.reset();
    }
}

TEST_F(SendDialogTest, AFailedSendKeepsTheRecipientForARetry)
{
    services.next = SendResult{false, QStringLiteral("Connection refused")};
    services.next.NotReached = true;
    TfrmSend &d = Open(Sticker());
    d.ComboBox1->setFocus();
    QTest::keyClicks(d.ComboBox1, QStringLiteral("desk-9"));
    // The key goes to the combo box and not to the button, so the field has to pass Enter on to
    // "Send".
    QTest::keyClick(d.ComboBox1, Qt::Key_Return);
    ASSERT_EQ(services.outcomes.size(), 1);
    EXPECT_EQ(services.outcomes.first().second, SendOutcomeKind::Failure);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("desk-9"));
    // A host enters the history after a successful send, so a mistyped name is not remembered.
    EXPECT_TRUE(History().isEmpty());

    // Enter again tries again; this time it goes through and the dialog closes.
    services.next = SendResult{true, pv::net::TransferredText};
    QTest::keyClick(d.ComboBox1, Qt::Key_Return);
    // Two calls in all: the second Enter sent again from the same dialog, without the name being
    // typed anew.
    ASSERT_EQ(services.calls.size(), 2);
    EXPECT_EQ(services.calls[1].host, QStringLiteral("desk-9"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(History(), QStringList{QStringLiteral("desk-9")});
}

TEST_F(SendDialogTest, TheWaitNamesTheRecipientFollowsTheFilesAndCancels)
{
    // With no delay the wait window is up before the transfer callback runs, so the callback can
    // look at it.
    services.context.ProgressDelayMs = 0;
    QStringList seen;
    int progressValue = -1;
    bool modal = false;
    // Runs inside btnSendClick() below, so the local variables it refers to are still alive. It
    // plays the transfer: reports progress through the watch, then presses Cancel.
    services.during = [&](const pv::net::SendWatch &watch) {
        pv::SendProgressWindow *wait = WaitWindow();
        if (!wait) {
            // ASSERT would need a function returning void, so the failure is added by hand and a
            // result is returned, which lets the send come to its end.
            ADD_FAILURE() << "no wait window";
            return SendResult{false, QString()};
        }
        modal = QApplication::activeModalWidget() == wait;
        seen.append(wait->windowTitle());
        seen.append(wait->lblRecipient->text());
        seen.append(wait->lblStep->text());
        // Number 0 of 2 with an empty file name stands for the note itself, hence the text
        // "Sending the note...".
        watch.Progress({0, 2, QString(), 0, 1000});
        seen.append(wait->lblStep->text());
        // The name looks like markup and must stay in the label's text as it is. 750 of 1000 must
        // show as 750 on the bar.
        watch.Progress({2, 2, QStringLiteral("<b>b.bin</b>"), 750, 1000});
        seen.append(wait->lblStep->text());
        progressValue = wait->ProgressBar->value();
        // Cancel, as the conversation sees it.
        EXPECT_FALSE(watch.Cancel->load());
        QTest::mouseClick(wait->btnCancel, Qt::LeftButton);
        // The click sets the flag that the transfer watches and changes the step text; the window
        // stays until the transfer returns.
        EXPECT_TRUE(watch.Cancel->load());
        seen.append(wait->lblStep->text());
        return SendResult{false, pv::net::CancelledText};
    };
    TfrmSend &d = Open(Sticker());
    d.ComboBox1->setEditText(QStringLiteral("desk-3"));
    d.btnSendClick();
    EXPECT_TRUE(modal) << "the wait takes the input while it shows";
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Sending Sticker"), QStringLiteral("Sending to desk-3"),
                                 QStringLiteral("Connecting..."), QStringLiteral("Sending the note..."),
                                 QStringLiteral("Attachment 2 of 2: <b>b.bin</b>"), QStringLiteral("Cancelling...")}));
    EXPECT_EQ(progressValue, 750);
    // Cancelled: no box, the dialog stays with its recipient.
    EXPECT_TRUE(services.outcomes.isEmpty());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("desk-3"));
    EXPECT_EQ(WaitWindow(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(History().isEmpty());
}

TEST_F(SendDialogTest, EnterInTheRecipientSends)
{
    TfrmSend &d = Open(Sticker());
    d.ComboBox1->setFocus();
    QTest::keyClicks(d.ComboBox1, QStringLiteral("desk-2"));
    QTest::keyClick(d.ComboBox1, Qt::Key_Return);
    ASSERT_EQ(services.calls.size(), 1);
    // The dialog is sent to from an empty history, so the name must come from the typed text and
    // not from a list entry.
    EXPECT_EQ(services.calls.first().host, QStringLiteral("desk-2"));
    // The typed host is not added to the list before it was sent to.
    EXPECT_EQ(History(), QStringList{QStringLiteral("desk-2")});
}

TEST_F(SendDialogTest, TheHistoryHoldsTwentyOneHosts)
{
    // Fills the history to its limit: host0 to host20 are 21 entries.
    QByteArray ini = "[Recipients]\n";
    for (int i = 0; i < 21; ++i)
        ini += "R" + QByteArray::number(i) + "=host" + QByteArray::number(i) + "\n";
    WriteIni(ini);
    TfrmStick *s = Sticker();

    TfrmSend &first = Open(s);
    // Differs from the stored host2 in case alone. It must count as the same host, move to the
    // front in its stored spelling, and leave 21 entries with host20 still last.
    first.ComboBox1->setEditText(QStringLiteral("HOST2"));
    first.btnSendClick();
    QStringList history = History();
    ASSERT_EQ(history.size(), 21);
    EXPECT_EQ(history.first(), QStringLiteral("host2"));
    EXPECT_EQ(history.at(1), QStringLiteral("host0"));
    EXPECT_EQ(history.last(), QStringLiteral("host20"));
    m_dialog.reset();

    TfrmSend &second = Open(s);
    // A newly opened dialog reads the changed order from the file.
    EXPECT_EQ(second.ComboBox1->itemText(0), QStringLiteral("host2"));
    second.ComboBox1->setEditText(QStringLiteral("newcomer"));
    // A new name would make 22 entries, so the last one, host20, drops out and host19 becomes the
    // last.
    second.btnSendClick();
    history = History();
    ASSERT_EQ(history.size(), 21);
    EXPECT_EQ(history.first(), QStringLiteral("newcomer"));
    EXPECT_EQ(history.last(), QStringLiteral("host19"));
    EXPECT_FALSE(history.contains(QStringLiteral("host20")));
}

TEST_F(SendDialogTest, AHistoryThatCannotBeWrittenIsReportedAfterTheOutcome)
{
    // A folder where sticker.ini should be: the file cannot be written.
    QDir().mkpath(IniPath);
    TfrmSend &d = Open(Sticker());
    d.ComboBox1->setEditText(QStringLiteral("peer"));
    d.btnSendClick();
    ASSERT_EQ(services.outcomes.size(), 1);
    // The sticker was delivered, so the outcome stays a success. The trouble with the file goes to
    // ShowError as a message of its own.
    EXPECT_EQ(services.outcomes.first().second, SendOutcomeKind::Success);
    ASSERT_EQ(services.errors.size(), 1);
    EXPECT_TRUE(services.errors.first().startsWith(QStringLiteral("Unable to write to"))) << services.errors.first().toStdString();
}

TEST_F(SendDialogTest, AddAndRemoveChangeTheStickerAndItsOpenWindow)
{
    TfrmStick *s = Sticker();
    Attach(s, {Source(QStringLiteral("old.txt"), "old")});
    // Opens the sticker's attachments window beside the dialog. Both show the same files, so
    // changes made in the dialog must reach it too.
    s->ShowAttachments();
    auto *window = qobject_cast<TfrmAttach *>(s->AttachWindow.data());
    ASSERT_TRUE(window);
    TfrmSend &d = Open(s);
    const QString folder = pv::AttachmentFolder(s->ID);

    services.files = {Source(QStringLiteral("new one.txt"), QByteArray(5000, 'n')), Source(QStringLiteral("b.bin"), "b")};
    d.btnAddClick();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("new one.txt")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("b.bin")));
    // The list of names is held by a pointer that can be null, so it is checked before the
    // following lines use it.
    ASSERT_TRUE(s->AttachmentNames);
    EXPECT_TRUE(s->AttachmentNames->contains(QStringLiteral("new one.txt")));
    EXPECT_TRUE(s->AttachmentNames->contains(QStringLiteral("b.bin")));
    EXPECT_EQ(d.Captions().size(), 3);
    EXPECT_TRUE(d.Captions().contains(QStringLiteral("new one.txt")));
    // The new row shows the source file's size.
    EXPECT_EQ(d.ListView->findItems(QStringLiteral("new one.txt"), Qt::MatchExactly, 0).value(0)->text(1),
              FormatFileSize(5000));
    EXPECT_TRUE(window->Captions().contains(QStringLiteral("new one.txt")));
    EXPECT_TRUE(window->Captions().contains(QStringLiteral("b.bin")));
    // Rows join both lists in their place by name.
    EXPECT_EQ(d.Captions(), (QStringList{QStringLiteral("b.bin"), QStringLiteral("new one.txt"), QStringLiteral("old.txt")}));
    // Comparing the two lists shows that the window took over the new rows in the same order,
    // without being opened again.
    EXPECT_EQ(window->Captions(), d.Captions());

    // Adding a listed name again replaces the file: still one row.
    services.files = {Source(QStringLiteral("b.bin"), "bigger")};
    d.btnAddClick();
    // The replacing asks nothing through the context: a question there would have failed the test,
    // as no answer is prepared.
    EXPECT_EQ(d.Captions().count(QStringLiteral("b.bin")), 1);

    // Nothing selected: no question.
    d.ListView->clearSelection();
    // clearSelection leaves the current item in place, so that is cleared as well. Otherwise
    // "Remove..." could still find a row to work on.
    d.ListView->setCurrentItem(nullptr);
    d.btnRemoveClick();
    EXPECT_TRUE(services.questions.isEmpty());

    Select(d, QStringLiteral("old.txt"));
    services.answers = {false};
    d.btnRemoveClick();
    // The question comes before anything is deleted. With "no", the file, the row and its
    // selection stay.
    EXPECT_EQ(services.questions, QStringList{QStringLiteral("Delete selected item?")});
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("old.txt")));
    EXPECT_TRUE(d.Captions().contains(QStringLiteral("old.txt")));

    // The row is still current after the refusal, so the second attempt needs no new Select().
    services.answers = {true};
    d.btnRemoveClick();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("old.txt")));
    EXPECT_FALSE(s->AttachmentNames->contains(QStringLiteral("old.txt")));
    EXPECT_FALSE(d.Captions().contains(QStringLiteral("old.txt")));
    EXPECT_FALSE(window->Captions().contains(QStringLiteral("old.txt")));
    // Three files less old.txt leave b.bin and new one.txt, in the window as in the dialog.
    EXPECT_EQ(window->Captions().size(), 2);

    // Cancelled file dialog: nothing happens.
    services.files = {};
    d.btnAddClick();
    EXPECT_EQ(d.Captions().size(), 2);
}

TEST_F(SendDialogTest, AddressBookFillsTheRecipient)
{
    TfrmSend &d = Open(Sticker());
    services.picked = QStringLiteral("desk-7");
    QTest::mouseClick(d.btnAddressBook, Qt::LeftButton);
    EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("desk-7"));
    services.picked.clear();
    // An empty pick stands for an address book closed without a choice, and it must not wipe out
    // the recipient already there.
    QTest::mouseClick(d.btnAddressBook, Qt::LeftButton);
    EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("desk-7"));
}

TEST_F(SendDialogTest, CancelEscapeAndHelp)
{
    TfrmStick *s = Sticker();
    TfrmSend &d = Open(s);
    QTest::mouseClick(d.btnHelp, Qt::LeftButton);
    QTest::keyClick(&d, Qt::Key_F1);
    // Button and F1 open the same topic, and neither closes the dialog.
    EXPECT_EQ(services.helpTopics, (QList<int>{320, 320}));
    EXPECT_TRUE(d.isVisible());
    d.ComboBox1->setEditText(QStringLiteral("peer"));
    // Sent to the field and not to the dialog, because the focus is usually there. The field must
    // let Escape through.
    QTest::keyClick(d.ComboBox1, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    m_dialog.reset();

    TfrmSend &again = Open(s);
    again.ComboBox1->setEditText(QStringLiteral("peer"));
    QTest::mouseClick(again.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(again.isVisible());
    // Both ways out are taken with a recipient filled in, so it is the cancelling that keeps the
    // sticker from being sent.
    EXPECT_TRUE(services.calls.isEmpty());
    EXPECT_TRUE(services.outcomes.isEmpty());
}

TEST_F(SendDialogTest, ARealTransferToASilentPeerEndsWithinItsTimeOut)
{
    // Accepted by the system, never answered.
    QTcpServer server;
    // Port 0 lets the system choose a free port, which is then put into the options. The system
    // completes the connection for the listening socket, so the sender connects and waits for a
    // reply that does not come.
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    // Without a callback the dialog runs its real transfer.
    services.context.Transfer = nullptr;
    services.context.Options.Port = server.serverPort();
    // The 800 here is the "0.8 seconds" of the expected message, so the two must be changed
    // together.
    services.context.Options.Limits = pv::net::Timeouts{2000, 800, 800};
    TfrmSend &d = Open(Sticker());
    d.ComboBox1->setEditText(QStringLiteral("127.0.0.1"));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    // Ticks during the send prove that events are still handled. 800 ms hold about 40 ticks of 20
    // ms; asking for 10 leaves room for a slow machine.
    timer.start(20);
    d.btnSendClick();
    EXPECT_GE(ticks, 10) << "the user-interface thread was blocked";
    ASSERT_EQ(services.outcomes.size(), 1);
    EXPECT_EQ(services.outcomes.first().first,
              QStringLiteral("Recipient: 127.0.0.1\n127.0.0.1 stopped answering: no reply within 0.8 seconds."));
    EXPECT_EQ(services.outcomes.first().second, SendOutcomeKind::Failure);
    EXPECT_TRUE(History().isEmpty());
}

TEST_F(SendDialogTest, CancelEndsARealTransferAtOnceWhileWindowsPaint)
{
    // Accepted by the system, never answered; the reply time-out is far.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    services.context.Transfer = nullptr;
    services.context.Options.Port = server.serverPort();
    // With 30000 ms to wait for a reply, an early end can come only from the Escape below.
    services.context.Options.Limits = pv::net::Timeouts{2000, 30000, 30000};
    services.context.ProgressDelayMs = 300;
    TfrmStick *s = Sticker();
    TfrmSend &d = Open(s);
    d.ComboBox1->setEditText(QStringLiteral("127.0.0.1"));
    int paints = 0;
    bool waitShown = false;
    QElapsedTimer clock;
    QTimer watcher;
    // Runs during btnSendClick(), which returns once the send is over. If the send blocked the
    // thread, this would not be called and Escape would not be pressed.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Another window still repaints.
        s->repaint();
        ++paints;
        pv::SendProgressWindow *wait = WaitWindow();
        // The wait window is due after 300 ms; Escape comes after 800 ms, when it has been up for
        // a while. waitShown keeps a later tick from pressing it again.
        if (wait && !waitShown && clock.elapsed() > 800) {
            waitShown = true;
            EXPECT_EQ(wait->lblRecipient->text(), QStringLiteral("Sending to 127.0.0.1"));
            QTest::keyClick(wait, Qt::Key_Escape);
            clock.restart();
        }
    });
    watcher.start(20);
    clock.start();
    d.btnSendClick();
    watcher.stop();
    EXPECT_TRUE(waitShown);
    // By the time of Escape about 800 / 20 = 40 ticks are due. Half of that is asked for, since
    // painting and a busy machine can stretch them.
    EXPECT_GE(paints, 20);
    // The reply time-out would have ended it with a failure to report.
    EXPECT_TRUE(services.outcomes.isEmpty());
    // Cancelling counts as no outcome: no box, and the dialog stays open with its recipient for
    // another try.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("127.0.0.1"));
}

TEST_F(SendDialogTest, EveryControlIsNamedAndTabGoesRound)
{
    TfrmSend &d = Open(Sticker());
    d.activateWindow();
    // Tab moves the focus within the active window, so the walk cannot start before the dialog is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Gives the walk a starting point where activation alone has set no focus.
    if (!QApplication::focusWidget())
        d.ComboBox1->setFocus(Qt::TabFocusReason);
    pv::test::ExpectNamedAndTabRound(&d);
    // The "Attachments:" label does not name a list; the list has its own name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(d.ListView)->text(QAccessible::Name), "Attachments");
}
