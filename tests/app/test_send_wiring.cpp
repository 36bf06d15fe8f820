// The send dialog inside the program: which commands open it, and a sticker
// sent from a sticker of the program to its own receiving server on
// 127.0.0.2 (the user-interface thread serves the server's hand-over while
// it waits for the sender).
#include "ServerTestSupport.h"

#include "attach/AttachWindow.h"
#include "core/Attachments.h"
#include "manager/ManagerWindow.h"
#include "net/SendDialog.h"
#include "support/OpenWindow.h"

#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>

using namespace pv::test;

namespace {

// A port on 127.0.0.2 where nothing listens.
quint16 ClosedPort()
{
    // Port 0 lets the system pick a free port. The server is destroyed on return, which ends the
    // listening, so the number handed back belongs to a port that refuses connections.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    return server.serverPort();
}

// Closes every send dialog that opens while it lives, counting them.
class SendDialogCounter
{
public:
    // A command that opens the dialog returns only once the dialog is closed, so the closing has
    // to come from a timer that fires while the dialog waits. The counter must therefore exist
    // before the command is given.
    SendDialogCounter()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            TfrmSend *dialog = pv::test::OpenWindow<TfrmSend>("frmSend");
            // A rejected dialog is no longer visible, so a later tick does not count the same
            // opening twice.
            if (dialog && dialog->isVisible()) {
                ++count;
                sticker = dialog->Sticker();
                dialog->reject();
            }
        });
        m_timer.start();
    }
    int count = 0;
    // The sticker of the last dialog seen; it stays null when none opened.
    TfrmStick *sticker = nullptr;

private:
    // The timeout handler captures this. As a member the timer goes with the counter, so no tick
    // can reach a counter that is gone.
    QTimer m_timer;
};

// A main form on top of the shell fixture. The form is made after the base is set up and destroyed
// before the base is torn down, so it never outlives what the base provides.
class SendWiring : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        form = std::make_unique<TfrmStickerMain>();
        // Messages for the error box are gathered in the list instead.
        form->ErrorBox = [this](const QString &message) { errors << message; };
    }
    void TearDown() override
    {
        form.reset();
        ShellTest::TearDown();
    }

    std::unique_ptr<TfrmStickerMain> form;
    QStringList errors;
};

} // namespace

TEST_F(SendWiring, SendOpensTheDialogOnlyWithNetworkingOn)
{
    ASSERT_TRUE(form->StickerContext().Windows.RunSendDialog);
    TfrmStick *s = Restore(QStringLiteral("note"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));

    for (const bool network : {false, true}) {
        SCOPED_TRACE(network);
        form->Settings.NetworkEnabled = network;
        // The setting was changed directly, so the menu's popup handler is called by hand to bring
        // the Send item in line with it before the item is checked and triggered.
        s->PopupMenu1Popup();
        EXPECT_EQ(s->PopupMenu1->miSend->isEnabled(), network);

        // A fresh counter for each round, so the count starts at 0. With networking on, F9 and the
        // menu item open one dialog each, which makes 2; with it off neither may open one.
        SendDialogCounter dialogs;
        QTest::keyClick(s, Qt::Key_F9);
        s->PopupMenu1->miSend->trigger();
        EXPECT_EQ(dialogs.count, network ? 2 : 0);
        if (network)
            EXPECT_EQ(dialogs.sticker, s);
    }
    EXPECT_EQ(pv::test::OpenWindow<TfrmSend>("frmSend"), nullptr);
}

TEST_F(SendWiring, F9InTheAttachmentsWindowAndTheManagersSend)
{
    form->Settings.NetworkEnabled = true;
    TfrmStick *s = Restore(QStringLiteral("note"));
    s->ShowAttachments();
    QWidget *window = s->AttachWindow;
    ASSERT_TRUE(window);
    {
        // The block ends this counter before the next one is made. Two live timers would compete
        // for the same dialog, and the one that came second would miss it.
        SendDialogCounter dialogs;
        QTest::keyClick(window, Qt::Key_F9);
        EXPECT_EQ(dialogs.count, 1);
        EXPECT_EQ(dialogs.sticker, s);
    }
    const pv::ManagerContext context = form->ManagerContextFor();
    ASSERT_TRUE(context.RunSendDialog);
    SendDialogCounter dialogs;
    // The manager's callback is called directly, without a manager window.
    context.RunSendDialog(s);
    EXPECT_EQ(dialogs.count, 1);
}

TEST_F(ReceivingServerTest, AStickerSentThroughTheDialogArrivesFromTheListeningAddress)
{
    // Sending goes to the peer's DefaultPort, here the one the server got.
    form->Settings.DefaultPort = port;
    TAlarmRecord alarm;
    alarm.AlarmEnabled = true;
    alarm.AlarmTime = EncodeDateTime(QDate(2031, 5, 6), QTime(7, 8, 0));
    alarm.ExpiredTime = EncodeDateTime(QDate(2031, 5, 6), QTime(8, 8, 0));
    alarm.NoticeCount = 2;
    TfrmStick *s = Restore(QStringLiteral("to myself\r\nline two"), 40, 60, 0, 1, 1, alarm);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));

    QString outcome;
    QTimer answer;
    answer.setInterval(10);
    // Plays the user while SendSticker waits below. The empty recipient field marks a dialog not
    // yet filled in: once the address is typed the first branch is skipped, so Send is clicked
    // once. Later ticks look for the message box.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        TfrmSend *dialog = pv::test::OpenWindow<TfrmSend>("frmSend");
        if (dialog && dialog->isVisible() && dialog->ComboBox1->currentText().isEmpty()) {
            dialog->ComboBox1->setEditText(QStringLiteral("127.0.0.2"));
            dialog->chbHide->setChecked(true);
            // Queued, so that this handler returns first. A direct click would wait in here for
            // the transfer and its message box, and a Qt timer does not fire again while its own
            // handler runs, so the box would never be accepted.
            QMetaObject::invokeMethod(dialog->btnSend, &QPushButton::click, Qt::QueuedConnection);
        }
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            outcome = box->text();
            box->accept();
        }
    });
    answer.start();
    // Returns after the dialog has closed, so the outcome is complete when the timer is stopped.
    s->SendSticker();
    answer.stop();

    EXPECT_EQ(outcome, QStringLiteral("Recipient: 127.0.0.2\nSticker successfully transferred!"));
    // The receiving side makes its sticker on its own turn of the event loop,
    // which a loaded machine may bring after the sender's message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Board().StickerList().size() == 2; }, 10000));
    // The sender's sticker was there first, at index 0; the received one is added behind it.
    TfrmStick *received = form->Board().StickerList()[1];
    // The ID begins with the sender's address, its dots turned into underscores.
    EXPECT_TRUE(received->ID.startsWith(QStringLiteral("127_0_0_2_35"))) << received->ID.toStdString();
    EXPECT_EQ(received->RemoteIP(), QStringLiteral("127.0.0.2"));
    // The note was stored with CR LF and arrives with a plain LF.
    EXPECT_EQ(received->Note(), QStringLiteral("to myself\nline two"));
    EXPECT_EQ(received->ColorIndex, s->ColorIndex);
    EXPECT_TRUE(received->AlarmEnabled);
    EXPECT_EQ(received->AlarmTime, alarm.AlarmTime);
    EXPECT_EQ(received->NoticeCount, 2);
    // The received sticker stays hidden; the balloon checked next is what tells the user about it.
    EXPECT_FALSE(received->isVisible());
    ASSERT_EQ(balloons.size(), 1);
    // Sent to itself: its own key, one address at both ends.
    EXPECT_TRUE(balloons[0].contains(QStringLiteral("(127.0.0.2)\nVerified: its key is pinned.\n")))
        << balloons[0].toStdString();
    EXPECT_TRUE(balloons[0].endsWith(QStringLiteral("\nClick here to view this note...")));
    // A successful send stores the recipient in the ini file.
    EXPECT_EQ(pv::net::ReadRecipients(IniFile(IniPath)), QStringList{QStringLiteral("127.0.0.2")});
    // The sender's own sticker is as it was.
    EXPECT_TRUE(s->isVisible());
    EXPECT_NE(s->ID, received->ID);
}

namespace {

// One stored attachment of the sender's sticker: its name and bytes, and
// what becomes of it at the recipient.
struct Offered
{
    QString name;
    QByteArray bytes;
    std::optional<pv::net::FileRefusal> refused; // nothing: it arrives
    QString arrivesAs = {};                      // empty: under its own name
};

} // namespace

TEST_F(ReceivingServerTest, FilesTheRecipientRefusesAreNamedInTheOutcome)
{
    using pv::net::FileRefusal;
    form->Settings.DefaultPort = port;
    // 2000 bytes pass a limit of 500 KB but not one of 1 KB, which is 1024 bytes.
    const QByteArray big(2000, 'b'); // over 1 KB
    struct Case
    {
        const char *name;
        bool allowAttachments;
        int filesCount;
        int maxFileSizeKB;
        QList<Offered> files;
        pv::SendOutcomeKind kind;
    };
    // The limit itself is still allowed: 1024 bytes pass at 1 KB. In the last case the colon,
    // backslash and tab become underscores, and so do the dots of a name made of dots alone.
    // "minutes 10:30.txt" would turn into "minutes 10_30.txt", which another file already bears,
    // so the changed one gets " (2)" and the file with the acceptable name keeps it.
    const QList<Case> cases = {
        {"all arrive", true, 10, 500, {{"a.txt", "aa", {}}, {"b.bin", big, {}}}, pv::SendOutcomeKind::Success},
        {"over Max File Size", true, 10, 1, {{"big.bin", big, FileRefusal::TooLarge}, {"small.txt", "s", {}}},
         pv::SendOutcomeKind::Warning},
        {"exactly Max File Size", true, 10, 1, {{"edge.bin", QByteArray(1024, 'e'), {}}}, pv::SendOutcomeKind::Success},
        {"Receive Attachments off", false, 10, 500,
         {{"a.txt", "aa", FileRefusal::NoAttachments}, {"b.bin", "bb", FileRefusal::NoAttachments}},
         pv::SendOutcomeKind::Warning},
        // The second by name is one too many.
        {"beyond Max Files Count", true, 1, 500, {{"one.txt", "1", {}}, {"two.txt", "2", {}}},
         pv::SendOutcomeKind::Warning},
        {"names the receiver refuses arrive changed", true, 10, 500,
         {{"minutes 10:30.txt", "m", {}, "minutes 10_30 (2).txt"},
          {"minutes 10_30.txt", "other", {}},
          {"back\\slash.txt", "b", {}, "back_slash.txt"},
          {"tab\there", "t", {}, "tab_here"},
          {"...", "d", {}, "___"}},
         pv::SendOutcomeKind::Success},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All three limits are set for every case, so none carries over from the case before.
        form->Settings.AllowAttachments = c.allowAttachments;
        form->Settings.FilesCount = c.filesCount;
        form->Settings.MaxFileSize = c.maxFileSizeKB;
        // The number is padded to four digits, so the first case gets 35010224100001. A different
        // ID per case gives every sticker an attachment folder of its own.
        const QString id = QStringLiteral("3501022410%1").arg(++number, 4, 10, QLatin1Char('0'));
        TfrmStick *s = RestoreSticker(Stickers(), {.Note = QStringLiteral("with files"), .Left = 10, .Top = 10,
                                       .Created = QStringLiteral("x"), .ColorIndex = 35, .ID = id,
                                       .AlphaBlend = false});
        ASSERT_TRUE(s);
        const QString folder = pv::AttachmentFolder(id);
        ASSERT_TRUE(QDir().mkpath(folder));
        // The list has to exist before names can be appended to it.
        s->AttachmentNames = QStringList();
        for (const Offered &file : c.files) {
            WriteFile(folder + file.name, file.bytes);
            s->AttachmentNames->append(file.name);
        }
        QList<Offered> files = c.files;
        // Works out which files exceed the count. With a limit of 1, "one.txt" has index 0 and
        // passes, while "two.txt" has index 1 and is expected back as NoMoreFiles.
        if (c.filesCount < files.size()) {
            // The files go in the order the lists show them.
            QStringList order = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
            std::sort(order.begin(), order.end(), pv::AttachmentNameLess);
            for (Offered &file : files)
                if (order.indexOf(file.name) >= c.filesCount)
                    file.refused = FileRefusal::NoMoreFiles;
        }

        // Taken after the sender's sticker was restored, and stickers of earlier cases stay on the
        // board: 1 in the first case, 3 in the second.
        const qsizetype before = form->Board().StickerList().size();
        const pv::net::SendResult result =
            TransferSticker(s, QStringLiteral("127.0.0.2"), false, form->Network().SendServices().Options);
        // Refused files do not make the send fail. Success stays true, and the outcome kind
        // checked below tells a full delivery from a partial one.
        ASSERT_TRUE(result.Success) << result.Text.toStdString();
        ASSERT_TRUE(WaitUntil([&] { return form->Board().StickerList().size() == before + 1; }));
        const QString arrived = pv::AttachmentFolder(form->Board().StickerList().last()->ID);

        // Every file arrived, under the name expected, or is named with its reason.
        QStringList expectedHere;
        QList<pv::net::UndeliveredFile> expectedMissing;
        QList<pv::net::RenamedFile> expectedRenamed;
        for (const Offered &file : files) {
            if (file.refused) {
                expectedMissing.append({file.name, *file.refused});
                continue;
            }
            const QString as = file.arrivesAs.isEmpty() ? file.name : file.arrivesAs;
            expectedHere.append(as);
            if (as != file.name)
                expectedRenamed.append({file.name, as});
            EXPECT_EQ(ReadFile(arrived + as), file.bytes) << as.toStdString();
        }
        QStringList here = QDir(arrived).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        expectedHere.sort();
        // Whole lists are compared, so a file that should have been refused but was stored fails
        // the test too.
        EXPECT_EQ(here, expectedHere);
        // Turns the list into sorted "name/reason" texts, so the order in which refusals are
        // reported does not matter.
        const auto sortedMissing = [](QList<pv::net::UndeliveredFile> list) {
            QStringList out;
            for (const auto &f : list)
                out.append(f.Name + QLatin1Char('/') + pv::net::FileRefusalText(f.Why));
            out.sort();
            return out;
        };
        EXPECT_EQ(sortedMissing(result.Undelivered), sortedMissing(expectedMissing));
        QStringList renamed;
        for (const auto &r : result.Renamed)
            renamed.append(r.Name + QStringLiteral(" -> ") + r.SentAs);
        QStringList expectedRenamedText;
        for (const auto &r : expectedRenamed)
            expectedRenamedText.append(r.Name + QStringLiteral(" -> ") + r.SentAs);
        renamed.sort();
        expectedRenamedText.sort();
        EXPECT_EQ(renamed, expectedRenamedText);
        EXPECT_EQ(pv::SendOutcomeKindOf(result), c.kind);
        // The general refusal text must end the message when attachments are turned off, and must
        // not when single files are refused for size or count.
        EXPECT_EQ(result.Text.endsWith(pv::net::AttachmentsRefusedText), !c.allowAttachments);
        // The box names each file that did not arrive.
        const QString box = pv::SendOutcomeText(QStringLiteral("127.0.0.2"), result, port);
        for (const pv::net::UndeliveredFile &f : expectedMissing)
            EXPECT_TRUE(box.contains(f.Name + QStringLiteral(" \u2013 ") + pv::net::FileRefusalText(f.Why)))
                << box.toStdString();
    }
}

TEST_F(ReceivingServerTest, ASendThatCannotConnectSaysWhatToCheckAndKeepsTheRecipient)
{
    // The program's own send dialog against a port where nothing listens.
    form->Settings.DefaultPort = ClosedPort();
    TfrmStick *s = Restore(QStringLiteral("note"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
    QStringList boxes;
    bool retried = false;
    QString recipientAfter;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Looked at first, since the dialog stays open beneath the box and must not be touched
        // until the box is gone.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->text();
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            box->accept();
            return;
        }
        TfrmSend *dialog = pv::test::OpenWindow<TfrmSend>("frmSend");
        // Being visible is not enough: the dialog must also be the active modal widget, so that
        // nothing stands in front of it.
        if (!dialog || !dialog->isVisible() || QApplication::activeModalWidget() != dialog)
            return;
        if (dialog->ComboBox1->currentText().isEmpty()) {
            dialog->ComboBox1->setEditText(QStringLiteral("127.0.0.2"));
            QMetaObject::invokeMethod(dialog->btnSend, &QPushButton::click, Qt::QueuedConnection);
        } else if (!boxes.isEmpty() && !retried) {
            // Back in the dialog after the box, the recipient still typed.
            retried = true;
            recipientAfter = dialog->ComboBox1->currentText();
            // Closing the dialog is what lets SendSticker return.
            dialog->reject();
        }
    });
    answer.start();
    s->SendSticker();
    answer.stop();

    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Recipient: 127.0.0.2\nConnection refused\n\nPlease check:\n")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("with incoming connections allowed")));
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("use the port %1").arg(form->Settings.DefaultPort)));
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("firewall")));
    EXPECT_TRUE(retried);
    EXPECT_EQ(recipientAfter, QStringLiteral("127.0.0.2"));
    // A recipient that could not be reached is not stored, unlike after a successful send.
    EXPECT_TRUE(pv::net::ReadRecipients(IniFile(IniPath)).isEmpty());
}
