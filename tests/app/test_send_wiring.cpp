// The send dialog inside the program: which commands open it, and a sticker
// sent from a sticker of the program to its own receiving server on
// 127.0.0.2 (the user-interface thread serves the server's hand-over while
// it waits for the sender).
#include "ServerTestSupport.h"

#include "attach/AttachWindow.h"
#include "manager/ManagerWindow.h"
#include "net/SendDialog.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace pv::test;

namespace {

// Closes every send dialog that opens while it lives, counting them.
class SendDialogCounter
{
public:
    SendDialogCounter()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (frmSend && frmSend->isVisible()) {
                ++count;
                sticker = frmSend->Sticker();
                frmSend->reject();
            }
        });
        m_timer.start();
    }
    int count = 0;
    TfrmStick *sticker = nullptr;

private:
    QTimer m_timer;
};

class SendWiring : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        form = std::make_unique<TfrmStickerMain>();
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
    ASSERT_TRUE(pv::StickerWindows().RunSendDialog);
    TfrmStick *s = Restore(QStringLiteral("note"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));

    for (const bool network : {false, true}) {
        SCOPED_TRACE(network);
        form->Settings.NetworkEnabled = network;
        s->PopupMenu1Popup();
        EXPECT_EQ(s->miSend->isEnabled(), network);

        SendDialogCounter dialogs;
        QTest::keyClick(s, Qt::Key_F9);
        s->miSend->trigger();
        EXPECT_EQ(dialogs.count, network ? 2 : 0);
        if (network)
            EXPECT_EQ(dialogs.sticker, s);
    }
    EXPECT_EQ(frmSend, nullptr);
}

TEST_F(SendWiring, F9InTheAttachmentsWindowAndTheManagersSend)
{
    form->Settings.NetworkEnabled = true;
    TfrmStick *s = Restore(QStringLiteral("note"));
    s->ShowAttachments();
    QWidget *window = s->AttachWindow;
    ASSERT_TRUE(window);
    {
        SendDialogCounter dialogs;
        QTest::keyClick(window, Qt::Key_F9);
        EXPECT_EQ(dialogs.count, 1);
        EXPECT_EQ(dialogs.sticker, s);
    }
    const pv::ManagerContext context = form->ManagerContextFor();
    ASSERT_TRUE(context.RunSendDialog);
    SendDialogCounter dialogs;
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
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (frmSend && frmSend->isVisible() && frmSend->ComboBox1->currentText().isEmpty()) {
            frmSend->ComboBox1->setEditText(QStringLiteral("127.0.0.2"));
            frmSend->chbHide->setChecked(true);
            QMetaObject::invokeMethod(frmSend->btnSend, &QPushButton::click, Qt::QueuedConnection);
        }
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            outcome = box->text();
            box->accept();
        }
    });
    answer.start();
    s->SendSticker();
    answer.stop();

    EXPECT_EQ(outcome, QStringLiteral("Recipient: 127.0.0.2\nSticker successfully transferred!"));
    ASSERT_EQ(form->Stickers.size(), 2);
    TfrmStick *received = form->Stickers[1];
    EXPECT_TRUE(received->ID.startsWith(QStringLiteral("127_0_0_2_35"))) << received->ID.toStdString();
    EXPECT_EQ(received->RemoteIP(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(received->Note(), QStringLiteral("to myself\nline two"));
    EXPECT_EQ(received->ColorIndex, s->ColorIndex);
    EXPECT_TRUE(received->AlarmEnabled);
    EXPECT_EQ(received->AlarmTime, alarm.AlarmTime);
    EXPECT_EQ(received->NoticeCount, 2);
    EXPECT_FALSE(received->isVisible());
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_TRUE(balloons[0].endsWith(QStringLiteral("(127.0.0.2)\nClick here to view this note...")));
    EXPECT_EQ(pv::net::ReadRecipients(IniFile(IniPath)), QStringList{QStringLiteral("127.0.0.2")});
    // The sender's own sticker is as it was.
    EXPECT_TRUE(s->isVisible());
    EXPECT_NE(s->ID, received->ID);
}
