// The receiving server of the main form on a loopback address, driven by a
// client that speaks raw bytes, and by the real sender.
#include "ServerTestSupport.h"

#include "core/DateTime.h"
#include "core/Utils.h"
#include "net/OutgoingSticker.h"
#include "net/ReceivingServer.h"
#include "net/SocketChannel.h"
#include "platform/Sound.h"

#include <QDateTime>
#include <QDir>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTreeWidget>
#include <QPushButton>

using namespace pv::test;


// The real sender and the real receiver run against each other, so the wire format, the ID made
// for the note, the window and the stored files are checked in one go. Nothing here is compared
// with hand-written bytes; later tests do that.
TEST_F(ReceivingServerTest, StickerWithTwoAttachmentsArrivesAsAWindow)
{
    // The sender's sticker and its stored (packed) attachments.
    const QString source = DocumentsDataFolder + QStringLiteral("sender-note/");
    QDir().mkpath(source);
    // A time well in the past. If the receiver merely wrote the files, they would carry today's
    // time and the two lastModified() checks at the end would fail.
    const QDateTime when(QDate(2023, 5, 6), QTime(7, 8, 10));
    // The attachments are already packed in the sender's folder, and the same packed bytes are
    // expected in the receiver's folder. They must therefore travel unchanged, neither unpacked
    // nor packed a second time. One is long and repetitive, the other a few bytes.
    const QByteArray packedA = pv::PackBytes(QByteArray(5000, 'a'));
    const QByteArray packedB = pv::PackBytes("second file");
    WriteFile(source + QStringLiteral("a.txt"), packedA);
    WriteFile(source + QStringLiteral("b.txt"), packedB);
    for (const char *name : {"a.txt", "b.txt"}) {
        QFile file(source + QLatin1String(name));
        // setFileTime() works on an open file, hence the open() for a file whose content is not
        // touched. Leaving the loop body closes it again.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

    pv::net::OutgoingSticker sticker;
    sticker.FromUser = QStringLiteral("ann");
    sticker.FromPC = QStringLiteral("desk");
    sticker.Note = QStringLiteral("first\nsecond");
    sticker.ColorIndex = 35;
    sticker.Left = 50;
    sticker.Top = 60;
    sticker.AttachmentFolder = source;
    sticker.HasAttachments = true;
    // Colour and moment come back in the received ID: ColorIndex 35, then day 14, month 12, year
    // 24, and 17:14:05 as 171405, which together give the ending "_35141224171405" expected below.
    const TDateTime moment = EncodeDateTime(QDate(2024, 12, 14), QTime(17, 14, 5));
    const quint16 p = port;
    // The send is handed to RunBeside because the receiving form lives in this thread; a blocking
    // send made right here would leave nobody to answer it.
    const pv::net::SendResult result = RunBeside<pv::net::SendResult>(
        [&] { return pv::net::SendSticker(QStringLiteral("127.0.0.2"), p, sticker, moment); });
    EXPECT_TRUE(result.Success) << result.Text.toStdString();
    EXPECT_EQ(result.Text, QStringLiteral("Sticker successfully transferred!"));

    // The sender's success does not mean that the window already exists, so the test waits for it.
    // ASSERT is needed because first() on an empty list is not allowed.
    ASSERT_TRUE(WaitUntil([&] { return form->Board().StickerList().size() == 1; }));
    TfrmStick *received = form->Board().StickerList().first();
    EXPECT_TRUE(received->ID.endsWith(QStringLiteral("_35141224171405"))) << received->ID.toStdString();
    // The front of the ID is an address with underscores for dots. Its last part is left open
    // here, as it is in the RemoteIP() check.
    EXPECT_TRUE(received->ID.startsWith(QStringLiteral("127_0_0_"))) << received->ID.toStdString();
    EXPECT_EQ(received->Note(), QStringLiteral("first\nsecond"));
    EXPECT_TRUE(received->isVisible());
    EXPECT_TRUE(received->RemoteIP().startsWith(QStringLiteral("127.0.0.")));
    EXPECT_EQ(received->FromUser(), QStringLiteral("From ann"));
    const auto *sender = received->findChild<QWidget *>(QStringLiteral("lblRemoteIP"));
    ASSERT_TRUE(sender);
    // This exchange uses no identity, so the line naming the sender must also say that the name is
    // a mere claim.
    EXPECT_EQ(sender->toolTip(), QStringLiteral("From ann\nIts sender could not be verified (unencrypted)."));
    // AttachmentNames is dereferenced on the next line, so a sticker without a list has to end the
    // test here instead of crashing it.
    ASSERT_TRUE(received->AttachmentNames);
    EXPECT_EQ(*received->AttachmentNames, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

    // Received attachments lie in a folder named after the new ID, not after the sender's folder
    // "sender-note".
    const QString stored = DocumentsDataFolder + received->ID + QLatin1Char('/');
    EXPECT_EQ(ReadFile(stored + QStringLiteral("a.txt")), packedA);
    EXPECT_EQ(ReadFile(stored + QStringLiteral("b.txt")), packedB);
    EXPECT_EQ(QFileInfo(stored + QStringLiteral("a.txt")).lastModified(), when);
    EXPECT_EQ(QFileInfo(stored + QStringLiteral("b.txt")).lastModified(), when);
    // The received file is gone once the sticker exists.
    EXPECT_TRUE(QDir(DocumentsDataFolder).entryList({QStringLiteral("*.pvn")}, QDir::Files).isEmpty());
}

TEST_F(ReceivingServerTest, NotesArriveAsTypedFromThisProgramAndFromSingleBytePeers)
{
    // From this program: typed carets, a caret before a line break, tabs.
    pv::net::OutgoingSticker sticker;
    sticker.FromUser = QStringLiteral("ann");
    sticker.FromPC = QStringLiteral("desk");
    // On the wire "^^" stands for a line break, so typed carets are ambiguous unless the sender
    // marks them. Plainly replaced, "x^" and a line break would become "x^^^" and come back as
    // "x", a line break and "^"; "C^^D" would fall apart into two lines.
    sticker.Note = QStringLiteral("C^^D\nx^\n\tend\t");
    const quint16 p = port;
    const pv::net::SendResult result = RunBeside<pv::net::SendResult>([&] {
        return pv::net::SendSticker(QStringLiteral("127.0.0.2"), p, sticker, Now());
    });
    EXPECT_TRUE(result.Success) << result.Text.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return form->Board().StickerList().size() == 1; }));
    EXPECT_EQ(form->Board().StickerList()[0]->Note(), sticker.Note);

    // From a peer that sends single-byte Windows-1252 text and "^^" for line breaks.
    const QByteArray ident = BytesToHex(qCompress(QByteArray("Caf\xe9-PC\tJ\xf6rg"), 9).mid(4)).toLatin1();
    // In Windows-1252 the bytes e9, e8 and 80 are é, è and €. The euro sign matters most: Latin-1
    // has a control character at 80, so decoding with the wrong single-byte set would show up
    // here.
    QByteArray text = NoteText("Caf\xe9^^cr\xe8me \x80", 0, "P1");
    // The user name stands in the identification and again in the note's text. The sticker's
    // "From" line is checked against this one and the balloon against the other, so both have to
    // be decoded.
    text.replace("FromUser=ann", "FromUser=J\xf6rg");
    // Written here in UTF-8, matched against the decoded single-byte name.
    form->Network().AddressBook = {TBookRecord{QStringLiteral("nobody"), QString::fromUtf8("Café-pc"), QString(), false, false,
                                     QString(), true}};
    EXPECT_EQ(Exchange(WireLine(ident) + WireLine("SHOWSTICKER!") + WireLine("P1") + WireBlock(pv::PackBytes(text))
                       + WireLine("ATTACHMENTS!") + WireLine("FILE!") + WireU32(1) + WireLine("r\xe9sum\xe9.txt")
                       + WireU32(0) + WireBlock("x") + WireLine("NOFILES!"),
                       10),
              Replies(10));
    // The second sticker is expected without a WaitUntil: the last reply has been received by now,
    // and the sticker must exist by then.
    ASSERT_EQ(form->Board().StickerList().size(), 2);
    TfrmStick *received = form->Board().StickerList()[1];
    // Coming from this peer, "^^" is a line break, whereas the same two characters typed in this
    // program survived as carets above.
    EXPECT_EQ(received->Note(), QString::fromUtf8("Café\ncrème €"));
    EXPECT_EQ(received->FromUser(), QString::fromUtf8("From Jörg"));
    ASSERT_TRUE(received->AttachmentNames);
    EXPECT_EQ(*received->AttachmentNames, QStringList{QString::fromUtf8("résumé.txt")});
    // The balloon of the address book entry (matched on the decoded name)
    // names the sender as decoded; only ASCII letters are upper-cased.
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_TRUE(balloons[0].startsWith(QString::fromUtf8("Incoming connection from JöRG\nComputer: CAFé-PC (")))
        << balloons[0].toStdString();
}

TEST_F(ReceivingServerTest, BlockedSenderGetsNo)
{
    // The user "x" does not match the sender "ann", but the host does, although the letter case
    // differs. One matching field is enough, and the first of the flags is what refuses the
    // sender.
    form->Network().AddressBook = {TBookRecord{QStringLiteral("x"), QStringLiteral("Desk"), QString(), true, false, QString(),
                                     false}};
    // Two replies are awaited because the connection stays open after "NO!". The client goes on
    // sending its note, and further errors may follow the second reply, hence startsWith() instead
    // of a full comparison.
    const QByteArray replies = Exchange(NoteConversation("ID1", NoteText("n", 0, "ID1")), 2);
    // The lines after the refusal are taken as new, unreadable identifications.
    EXPECT_TRUE(replies.startsWith("NO!\r\nERROR!\r\n")) << replies.toStdString();
    EXPECT_TRUE(form->Board().StickerList().isEmpty());
    // A refused note must not leave a received file or an attachment folder behind either.
    EXPECT_TRUE(DocumentEntries().isEmpty());
}

TEST_F(ReceivingServerTest, AnnouncedSenderPlaysItsSoundAndShowsABalloon)
{
    // The counterpart of the blocked entry: here the user name matches and the host "elsewhere"
    // does not. The second flag and the sound path ask for a sound, the last flag for the balloon.
    form->Network().AddressBook = {TBookRecord{QStringLiteral("ANN"), QStringLiteral("elsewhere"), QString(), false, true,
                                     QStringLiteral("/nowhere/s.wav"), true}};
    // Announcing a sender does not hold up the exchange: the conversation gets the same five
    // replies as one from an unknown sender.
    EXPECT_EQ(Exchange(NoteConversation("ID1", NoteText("n", 0, "ID1"))), Replies(5));
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_TRUE(balloons[0].startsWith(QStringLiteral("Incoming connection from ANN\nComputer: DESK (127.0.0.")))
        << balloons[0].toStdString();
    EXPECT_EQ(form->Player->CurrentFile(), QString()); // the missing file beeped instead
    EXPECT_EQ(form->Board().StickerList().size(), 1);
}

TEST_F(ReceivingServerTest, HiddenArrivalIsAnnouncedAndShownByTheBalloonClick)
{
    // The 1 passed to NoteText marks the note as hidden on arrival; the other tests pass 0 and get
    // a visible window or do not look.
    EXPECT_EQ(Exchange(NoteConversation("HID1", NoteText("secret", 1, "HID1"))), Replies(5));
    ASSERT_EQ(form->Board().StickerList().size(), 1);
    // The pointer is kept because the second half of the test has to show that this very window
    // stays hidden when the other one is opened.
    TfrmStick *first = form->Board().StickerList()[0];
    EXPECT_FALSE(first->isVisible());
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_TRUE(balloons[0].startsWith(QStringLiteral("Sender: ann (127.0.0.")));
    EXPECT_TRUE(balloons[0].endsWith(
        QStringLiteral(")\nIts sender could not be verified (unencrypted).\nClick here to view this note...")))
        << balloons[0].toStdString();
    // The balloon itself carries no reference to a note, so the ID is remembered here for the
    // click handler. There is room for one ID.
    EXPECT_EQ(form->Network().PendingBalloonNoteId, QStringLiteral("HID1"));

    // A second hidden arrival replaces the pending one; the first stays hidden.
    EXPECT_EQ(Exchange(NoteConversation("HID2", NoteText("other", 1, "HID2"))), Replies(5));
    ASSERT_EQ(form->Board().StickerList().size(), 2);
    EXPECT_EQ(form->Network().PendingBalloonNoteId, QStringLiteral("HID2"));
    // The tray icon's signal is emitted by hand in place of a real click, so the test does not
    // depend on a desktop that shows balloons.
    emit form->Tray().Icon()->messageClicked();
    EXPECT_TRUE(form->Board().StickerList()[1]->isVisible());
    EXPECT_FALSE(first->isVisible());
    // The click uses the ID up; a later click on some other balloon then has no old note to bring
    // up.
    EXPECT_TRUE(form->Network().PendingBalloonNoteId.isEmpty());
}

TEST_F(ReceivingServerTest, TextWithBadNumbersMakesNoStickerAndLeavesNothing)
{
    QByteArray text = NoteText("n", 0, "BAD1");
    // A single field is spoilt and the rest stays valid, so the refusal can be put down to this
    // number. The replacement relies on NoteText writing "Left=30"; with another default it would
    // change nothing and a sticker would appear.
    text.replace("Left=30", "Left=thirty");
    const QByteArray conversation =
        WireLine(pv::net::IdentificationLine(QStringLiteral("desk"), QStringLiteral("ann"))) + WireLine("SHOWSTICKER!")
        + WireLine("BAD1") + WireBlock(pv::PackBytes(text)) + WireLine("ATTACHMENTS!") + WireLine("FILE!")
        + WireU32(1) + WireLine("f") + WireU32(0) + WireBlock("x") + WireLine("NOFILES!");
    // The sender gets the same ten replies as for a good note with one attachment. The bad number
    // shows up in the missing sticker, not in the conversation.
    EXPECT_EQ(Exchange(conversation, 10), Replies(10));
    EXPECT_TRUE(form->Board().StickerList().isEmpty());
    // By now a received text and an attachment have been taken in. Both must be cleared away when
    // no sticker comes of them.
    EXPECT_TRUE(DocumentEntries().isEmpty()) << DocumentEntries().join(',').toStdString();
}

TEST_F(ReceivingServerTest, AnIdTakenByAnOpenNoteOrAFolderGetsTheNextFreeVariant)
{
    // "SAME" is taken by an open note and "SAME_2" by a mere folder, so the first arrival becomes
    // "SAME_3". That one is then taken as well, and the second arrival becomes "SAME_4".
    // Overlooking the folder would mix a new note's attachments with whatever lies there.
    Restore(QStringLiteral("mine"))->ID = QStringLiteral("SAME");
    QDir().mkpath(DocumentsDataFolder + QStringLiteral("SAME_2"));
    EXPECT_EQ(Exchange(NoteConversation("SAME", NoteText("n", 0, "SAME"))), Replies(5));
    EXPECT_EQ(Exchange(NoteConversation("SAME", NoteText("n", 0, "SAME"))), Replies(5));
    // The restored note is at index 0, which is why the two arrivals are looked up at 1 and 2.
    ASSERT_EQ(form->Board().StickerList().size(), 3);
    EXPECT_EQ(form->Board().StickerList()[1]->ID, QStringLiteral("SAME_3"));
    EXPECT_EQ(form->Board().StickerList()[2]->ID, QStringLiteral("SAME_4"));
}

TEST_F(ReceivingServerTest, ReceivedAlarmWithAForeignSoundPlaysTheShippedChime)
{
    // The sound path belongs to the sender's machine and means nothing here. The alarm and its
    // sound stay switched on, but the path is replaced by this program's own sound file.
    const QByteArray alarm = "AlarmEnabled=1\r\nAlarmDate=739000\r\nAlarmTime=3600000\r\nExpiredDate=739001\r\n"
                             "ExpiredTime=0\r\nNoticeCount=3\r\nExpIndex=1\r\nSoundFile=C:\\Windows\\ding.wav\r\n";
    EXPECT_EQ(Exchange(NoteConversation("AL1", NoteText("n", 0, "AL1", alarm))), Replies(5));
    ASSERT_EQ(form->Board().StickerList().size(), 1);
    EXPECT_TRUE(form->Board().StickerList()[0]->AlarmEnabled);
    EXPECT_TRUE(form->Board().StickerList()[0]->PlaySound);
    EXPECT_EQ(form->Board().StickerList()[0]->SoundFile, pv::NetworkController::NotifyWavPath());
    EXPECT_TRUE(pv::NetworkController::NotifyWavPath().endsWith(QStringLiteral("/notify.wav")));
}

TEST_F(ReceivingServerTest, SwitchedOffTheServerDoesNotListen)
{
    // ApplySettings takes a complete record, so the test changes a copy of the current one and
    // leaves the other settings as they are.
    TSettingsRec s = form->Settings;
    s.IncomingConnections = false;
    form->ApplySettings(s);
    EXPECT_FALSE(form->Network().IdTCPServer->IsListening());
    // Exchange reports a failed connection as text in place of replies, which proves from the
    // outside what IsListening() says from the inside.
    EXPECT_TRUE(Exchange(NoteConversation("ID1", NoteText("n", 0, "ID1"))).startsWith("connect failed"));

    // Incoming connections are switched on again before the network is switched off. Each switch
    // is thus tested alone, and either one is enough to stop the server.
    s.IncomingConnections = true;
    s.NetworkEnabled = false;
    form->ApplySettings(s);
    EXPECT_FALSE(form->Network().IdTCPServer->IsListening());

    // Switched off on purpose: nothing to say.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ReceivingServerTest, AServerThatCannotListenSaysSoAtTheSettingsOk)
{
    QTcpServer taken; // another program on the port
    // Port 0 lets the system pick a free port. The socket stays open until the end of the test,
    // which keeps that port occupied for the first case.
    ASSERT_TRUE(taken.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const QString busyPort = QString::number(taken.serverPort());
    struct Case
    {
        const char *name;
        QString address;
        quint16 port;
        QStringList said; // each must be in the message
    };
    // Three different reasons for failing: a port in use, an address this machine does not have,
    // and text that is no address at all. The message must name the address and port tried as well
    // as the reason.
    const Case cases[] = {
        {"port in use", "127.0.0.2", taken.serverPort(),
         {"listening on 127.0.0.2, port " + busyPort + ", failed", "already in use"}},
        // Binding an address that is not this machine's sends nothing.
        {"an address that is not this machine's", "192.0.2.1", 6090,
         {"listening on 192.0.2.1, port 6090, failed", "not available"}},
        {"not an address", "not an address", 6090,
         {"listening on not an address, port 6090, failed", "This is not an IP address."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, since the counts of one and then two messages below refer to a
        // single case.
        errors.clear();
        TSettingsRec s = form->Settings;
        s.ListenAddress = c.address;
        s.DefaultPort = c.port;
        form->ApplySettings(s);
        EXPECT_FALSE(form->Network().IdTCPServer->IsListening());
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Notes from other computers cannot arrive: ")))
            << errors[0].toStdString();
        for (const QString &part : c.said)
            EXPECT_TRUE(errors[0].contains(part)) << errors[0].toStdString() << " lacks " << part.toStdString();
        // Each OK that fails again says it again.
        form->ApplySettings(s);
        // The second call passes unchanged settings. The server must try again and report again,
        // not skip the work because nothing differs.
        EXPECT_EQ(errors.size(), 2);
    }
    // After the settings' OK the failure goes to the error box. The balloon is the way used at
    // start-up, which a later test covers.
    EXPECT_TRUE(balloons.isEmpty());

    // Once it listens again, nothing more is said.
    errors.clear();
    TSettingsRec s = form->Settings;
    s.ListenAddress = QStringLiteral("127.0.0.2");
    // With port 0 the system chooses, so this last start cannot collide with the port still held
    // by "taken".
    s.DefaultPort = 0;
    form->ApplySettings(s);
    EXPECT_TRUE(form->Network().IdTCPServer->IsListening());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ReceivingServerTest, ExitStopsTheServer)
{
    // The form is closed but not destroyed, so the server object can still be asked afterwards.
    // Closing has to stop the listening by itself, without help from a destructor.
    form->Settings.ExitProc = false;
    form->close();
    EXPECT_FALSE(form->Network().IdTCPServer->IsListening());
}

TEST_F(ReceivingServerTest, TwoCopiesSideBySideOnTheSamePort)
{
    // Two servers bind the same port on 127.0.0.2 and 127.0.0.3.
    pv::net::ReceivingServer other(pv::net::ServerHost{});
    // This works because each server binds one address; a server bound to all addresses would
    // claim the port for both. The empty ServerHost is enough, as no client connects to the second
    // server.
    ASSERT_TRUE(other.Start(QHostAddress(QStringLiteral("127.0.0.3")), port, DocumentsDataFolder));
    EXPECT_TRUE(form->Network().IdTCPServer->IsListening());
    EXPECT_EQ(other.Port(), port);
}

TEST(ReceivingServerStartUp, LeftoverReceivedFilesAreRemovedAndTheBookIsRead)
{
    // These tests build the form themselves instead of using the fixture: the files must be in
    // place before the constructor runs, because its clean-up and loading are what is tested.
    ChooseDataFolders();
    WriteFile(IniPath, "[Configuration]\n");
    WriteFile(DocumentsDataFolder + QStringLiteral("old.pvn"), "Note=x");
    QDir().mkpath(DocumentsDataFolder + QStringLiteral("kept"));
    ASSERT_TRUE(pv::WriteAddressBook(pv::NetworkController::AddressBookPath(),
                                     {TBookRecord{QStringLiteral("desk"), QStringLiteral("PC1"), QString(), true,
                                                  false, QString(), false}}));
    {
        TfrmStickerMain form;
        // A ".pvn" file is a note in transit and is useless after a restart. Folders hold
        // attachments of stored notes, so the clean-up must leave them alone.
        EXPECT_FALSE(QFileInfo::exists(DocumentsDataFolder + QStringLiteral("old.pvn")));
        EXPECT_TRUE(QFileInfo::exists(DocumentsDataFolder + QStringLiteral("kept")));
        ASSERT_EQ(form.Network().AddressBook.size(), 1);
        EXPECT_EQ(form.Network().AddressBook[0].Host, QStringLiteral("PC1"));
        // Off by default.
        EXPECT_TRUE(!form.Network().IdTCPServer || !form.Network().IdTCPServer->IsListening());
    }
    // The form is gone at the end of the block above; its files are removed after that, so that
    // the next test starts without this book and these settings.
    QDir(DocumentsDataFolder + QStringLiteral("kept")).removeRecursively();
    QFile::remove(pv::NetworkController::AddressBookPath());
    QFile::remove(IniPath);
}

TEST(ReceivingServerStartUp, AServerThatCannotListenAtStartUpSaysSoInABalloon)
{
    QTcpServer taken; // another program on the port
    ASSERT_TRUE(taken.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    ChooseDataFolders();
    WriteFile(IniPath, "[Configuration]\nNetworkEnabled=1\nIncomingConnections=1\nListenAddress=127.0.0.2\n"
                       "DefaultPort=" + QByteArray::number(taken.serverPort()) + "\nExitProc=0\n");
    {
        TfrmStickerMain form;
        QStringList balloons;
        QStringList errors;
        // Both hooks can be set after construction although the server has already failed by then,
        // because the message is held back for a while. If it were sent from the constructor, this
        // test would miss it.
        form.Network().BalloonShown = [&balloons](const QString &text) { balloons << text; };
        form.ErrorBox = [&errors](const QString &message) { errors << message; };
        ASSERT_TRUE(form.Network().IdTCPServer);
        EXPECT_FALSE(form.Network().IdTCPServer->IsListening());
        // Said where the start-up hint would go, once the tray icon has settled.
        ASSERT_TRUE(WaitUntil([&] { return !balloons.isEmpty(); }, 3000));
        ASSERT_EQ(balloons.size(), 1);
        // The expected text is built from the server's own error, so the balloon must pass on the
        // real reason and not a general phrase.
        EXPECT_EQ(balloons[0], pv::ServerStartFailureText(QStringLiteral("127.0.0.2"), taken.serverPort(),
                                                          form.Network().IdTCPServer->ErrorString()));
        EXPECT_TRUE(balloons[0].contains(QStringLiteral("already in use"))) << balloons[0].toStdString();
        // At start-up the failure must not open an error box, unlike the same failure after the
        // settings' OK.
        EXPECT_TRUE(errors.isEmpty());
    }
    QFile::remove(IniPath);
}

TEST(ReceivingServerStartUp, ListensAtStartOnlyOnceTheBookIsIn)
{
    ChooseDataFolders();
    WriteFile(IniPath, "[Configuration]\nNetworkEnabled=1\nIncomingConnections=1\nListenAddress=127.0.0.2\n"
                       "DefaultPort=0\nExitProc=0\n");
    // The book blocks the host of the client used below. A server that answered without having
    // read the book would let this first caller in.
    ASSERT_TRUE(pv::WriteAddressBook(pv::NetworkController::AddressBookPath(),
                                     {TBookRecord{QStringLiteral("x"), QStringLiteral("DESK"), QString(), true,
                                                  false, QString(), false}}));
    {
        TfrmStickerMain form;
        ASSERT_TRUE(form.Network().IdTCPServer && form.Network().IdTCPServer->IsListening());
        EXPECT_EQ(form.Network().IdTCPServer->Address(), QHostAddress(QStringLiteral("127.0.0.2")));
        // The settings ask for port 0, so the port really in use has to be read back from the
        // server.
        const quint16 port = form.Network().IdTCPServer->Port();
        const QByteArray ident = WireLine(pv::net::IdentificationLine(QStringLiteral("desk"), QStringLiteral("ann")));
        const QByteArray replies = RunBeside<QByteArray>(
            [port, ident] { return RawExchange(QStringLiteral("127.0.0.2"), port, ident, 1); });
        // The identification alone brings the refusal; no note has been offered yet.
        EXPECT_EQ(replies, QByteArray("NO!\r\n"));
    }
    QFile::remove(pv::NetworkController::AddressBookPath());
    QFile::remove(IniPath);
}

TEST_F(ReceivingServerTest, BookSavedFromItsWindowIsInForceAtOnceAndAnEmptiedOneStaysEmpty)
{
    // The window works with the form's real services, so saving reaches the real list and file.
    // Just the two steps that would wait for a user, the entry dialog and the question, are
    // replaced.
    pv::AddressBookContext context = form->Network().AddressBookServices();
    context.RunEntryDialog = [](QWidget *, const TBookRecord *) {
        return std::optional<TBookRecord>(
            TBookRecord{QStringLiteral("ann"), QStringLiteral("somewhere"), QString(), true, false, QString(), false});
    };
    context.Ask = [](QWidget *, const QString &, QMessageBox::StandardButtons) { return QMessageBox::Yes; };
    {
        TfrmAddressBook window(context, TfrmAddressBook::Mode::Editing);
        window.show();
        window.btnAdd->click();
        window.btnOK->click();
    }
    ASSERT_EQ(form->Network().AddressBook.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(pv::NetworkController::AddressBookPath()));
    const QByteArray ident = WireLine(pv::net::IdentificationLine(QStringLiteral("desk"), QStringLiteral("ann")));
    // The server was running all the while, so the refusal shows that a saved book applies without
    // a restart or a reload.
    EXPECT_EQ(Exchange(ident, 1), QByteArray("NO!\r\n"));

    {
        TfrmAddressBook window(context, TfrmAddressBook::Mode::Editing);
        window.show();
        // Removing works on the current row, which therefore has to be chosen first.
        window.ListView->setCurrentItem(window.ListView->topLevelItem(0));
        window.btnRemove->click();
        window.btnSave->click();
        window.btnOK->click();
    }
    EXPECT_TRUE(form->Network().AddressBook.isEmpty());
    // Saving an empty book removes the file. The reload that follows shows that a missing file is
    // read as an empty book, without an error and without bringing the removed entry back.
    EXPECT_FALSE(QFileInfo::exists(pv::NetworkController::AddressBookPath()));
    form->Network().LoadAddressBook();
    EXPECT_TRUE(form->Network().AddressBook.isEmpty());
    // The same identification that was refused above is now accepted.
    EXPECT_EQ(Exchange(ident, 1), QByteArray("OK!\r\n"));
}

TEST_F(ReceivingServerTest, DamagedBookIsReportedAndLeftEmpty)
{
    WriteFile(pv::NetworkController::AddressBookPath(), "damaged");
    // An entry is put in memory first; otherwise the list would be empty anyway and the check
    // could not tell whether a failed read clears it.
    form->Network().AddressBook = {TBookRecord{QStringLiteral("x"), QStringLiteral("y"), QString(), true, false, QString(),
                                     false}};
    form->Network().LoadAddressBook();
    EXPECT_TRUE(form->Network().AddressBook.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Unable to read the address book "))) << errors[0].toStdString();
}

TEST_F(ReceivingServerTest, OutgoingStickerOfAWindow)
{
    // The window is restored in a slid state, so its present left edge is not the one to send. The
    // copy must take the stored 123, while the top is taken from the window as it stands.
    TfrmStick *slid = Restore(QStringLiteral("a\nb"), 123, 45, 0, 1, 2);
    slid->AlarmEnabled = true;
    slid->PlaySound = false;
    slid->SoundFile = QStringLiteral("/s.wav");
    const pv::net::OutgoingSticker o = pv::net::OutgoingStickerOf(*slid, QStringLiteral("ann"), QStringLiteral("desk"), true);
    EXPECT_EQ(o.Note, QStringLiteral("a\nb"));
    EXPECT_EQ(o.PosStatus, 2);
    EXPECT_EQ(o.Left, 123); // where it was before sliding
    EXPECT_EQ(o.Top, slid->Top());
    EXPECT_EQ(o.Created, QStringLiteral("1.2.2024 (10:00)"));
    EXPECT_EQ(o.ColorIndex, 35);
    EXPECT_TRUE(o.HideOnArrival);
    EXPECT_FALSE(o.HasAttachments);
    // The folder is filled in even without attachments; HasAttachments is what tells whether there
    // is anything to send from it.
    EXPECT_EQ(o.AttachmentFolder, DocumentsDataFolder + slid->ID + QLatin1Char('/'));
    const QByteArray text = pv::net::StickerText(o, QStringLiteral("X"));
    // The line break of the note turns into "^^", because each field of the text takes up one
    // line.
    EXPECT_TRUE(text.contains("Note=a^^b\r\n"));
    EXPECT_TRUE(text.contains("PosStatus=2\r\nVisibleStatus=1\r\nLeft=123\r\n"));
    EXPECT_FALSE(text.contains("SoundFile")); // an alarm sound that is off is not sent
}
