// Encrypted exchange between two copies on loopback addresses: the program
// (its receiving server on 127.0.0.2, its identity in its own user data
// folder) and a second copy's sender or receiver on 127.0.0.3 with an
// identity of its own in a private folder. The first contact's question,
// pinned keys, stand-ins with another key, older versions on either side,
// a relay that records the bytes, and a peer that upgrades and then stalls.
#include "ServerTestSupport.h"

#include "core/Globals.h"
#include "core/PeerKeys.h"
#include "net/ComputerIdentity.h"
#include "net/NewComputerWindow.h"
#include "net/Sending.h"
#include "settings/SettingsDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace pv::test;
using namespace pv::net;

namespace {

// The second copy needs an address of its own, since pins are matched by address as well as by
// computer name. Both copies can then run on one machine and still look like two computers.
const QString OtherAddress = QStringLiteral("127.0.0.3");
// Long and unusual enough that it will not turn up by chance in encrypted bytes.
const QByteArray Marker = "MARKER-of-a-secret-note-4711";

// Another computer: its identity in a folder of its own.
struct OtherCopy
{
    OtherCopy()
    {
        load = LoadOrCreateIdentity(home.filePath(QStringLiteral("identity")));
        // EXPECT instead of ASSERT, because ASSERT returns from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(load.Identity) << load.Error.toStdString();
    }
    QTemporaryDir home;
    IdentityLoad load;
    // Needs a loaded identity; the reference is good as long as this object keeps it.
    const ComputerIdentity &identity() const { return *load.Identity; }
};

// User and computer are fixed as "bob" and "laptop". The receiver shows and pins them in capitals,
// so tests that pin this sender by name use "LAPTOP". A folder passed as the second argument
// switches the attachments on.
OutgoingSticker Sticker(const QString &note, const QString &attachments = QString())
{
    OutgoingSticker s;
    s.FromUser = QStringLiteral("bob");
    s.FromPC = QStringLiteral("laptop");
    s.Note = note;
    s.Created = QStringLiteral("x");
    s.ColorIndex = 3;
    s.AttachmentFolder = attachments;
    s.HasAttachments = !attachments.isEmpty();
    return s;
}

// A receiving server of the second copy on 127.0.0.3: with an identity it is
// a new version that pins nothing and lets every key through once; without
// one it answers "STARTTLS!" as an older version does.
class OtherReceiver
{
public:
    explicit OtherReceiver(std::shared_ptr<const ComputerIdentity> identity, bool plainAllowed = true)
    {
        folder.setAutoRemove(true);
        ServerHost host;
        // Everybody is admitted, so a note that fails to arrive was stopped by the key or
        // plain-text rules and not by an address book.
        host.Admit = [](const Identity &, const QString &) { return std::optional(ReceiverSettings{true, 10, 500}); };
        host.ShowReceivedNote = [this](const ReceivedNote &note) {
            notes << note;
            return true;
        };
        // The answer is given at once, inside the call; no window is involved on this side.
        host.CheckKey = [](const PeerCheck &, std::function<void(KeyAnswer)> answer) { answer(KeyAnswer::Once); };
        host.AdmitPlain = [plainAllowed](const Identity &, const QString &) { return plainAllowed; };
        server = std::make_unique<ReceivingServer>(std::move(host));
        // A null identity is what turns this server into the older version: it has no key to offer
        // for an upgrade.
        server->SetIdentity(std::move(identity));
        // The system picks the port, and tests read it back through server->Port().
        EXPECT_TRUE(server->Start(QHostAddress(OtherAddress), 0, folder.path() + QLatin1Char('/')));
    }
    QTemporaryDir folder;
    // Declared after the folder and so destroyed before it: the directory is removed when the
    // server no longer exists.
    std::unique_ptr<ReceivingServer> server;
    QList<ReceivedNote> notes;
};

// Relays one connection from 127.0.0.3 to the program, recording every byte
// in both directions.
class RecordingRelay
{
public:
    // The relay has no thread of its own. It moves bytes while the test's thread runs its event
    // loop, which Send does while waiting for its worker.
    RecordingRelay(quint16 targetPort)
    {
        EXPECT_TRUE(listener.listen(QHostAddress(OtherAddress), 0));
        QObject::connect(&listener, &QTcpServer::newConnection, [this, targetPort] {
            QTcpSocket *in = listener.nextPendingConnection();
            // As a child of the incoming socket, the outgoing one is deleted together with it.
            auto *out = new QTcpSocket(in);
            out->connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), targetPort);
            QObject::connect(in, &QTcpSocket::readyRead, [this, in, out] {
                const QByteArray bytes = in->readAll();
                recorded += bytes;
                // The outgoing connection may still be under way at this point; the socket then
                // keeps the bytes and sends them once it is connected.
                out->write(bytes);
            });
            QObject::connect(out, &QTcpSocket::readyRead, [this, in, out] {
                const QByteArray bytes = out->readAll();
                recorded += bytes;
                in->write(bytes);
            });
            // A close on one side is passed on to the other, so both ends see the connection
            // finish as they would without a relay.
            QObject::connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
            QObject::connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
        });
    }
    quint16 port() const { return listener.serverPort(); }
    QTcpServer listener;
    // Both directions go into one buffer in the order of their arrival. That is why a test can
    // look for the request and its reply one after the other.
    QByteArray recorded;
};

// The program under test comes from the base fixture and is the receiver in nearly all exchanges.
// This class adds the second copy's side: its options, its pins, and a Send that runs the sender
// while this thread keeps the program and its question window alive.
class SecureExchange : public ReceivingServerTest
{
protected:
    void SetUp() override
    {
        ReceivingServerTest::SetUp();
        // Without an identity the program could not upgrade any connection, and the tests would
        // fail in misleading ways, so the set-up stops here with the load error.
        ASSERT_TRUE(form->Network().Identity) << form->Network().IdentityError.toStdString();
        // Each test starts without pinned keys (the data folder outlives a test).
        form->Network().PinnedKeys.clear();
        // The list in memory and the file are cleared together; a file left from an earlier test
        // could otherwise make a key known again.
        QFile::remove(UserDataFolder + PinnedKeysFileName);
    }

    void TearDown() override
    {
        QFile::remove(UserDataFolder + PinnedKeysFileName);
        ReceivingServerTest::TearDown();
    }

    // A null copy gives a sender without an identity, which speaks the plain protocol like an
    // older version. The pins and the setting are copied at this moment, so senderPins and
    // senderUnencrypted have to be set before the call.
    SendOptions Options(const OtherCopy *copy, quint16 toPort = 0)
    {
        SendOptions options;
        // Without a port the program's own receiving port is taken; a relay or a second receiver
        // passes its own.
        options.Port = toPort ? toPort : port;
        // Makes the connection come from the second copy's address, which the receiver shows in
        // its question and compares with its pins.
        options.BindAddress = OtherAddress;
        options.Limits = Timeouts{5000, 20000, 20000};
        if (copy) {
            options.Secure.Identity = copy->load.Identity;
            options.Secure.Pins = senderPins;
            options.Secure.ExchangeUnencrypted = senderUnencrypted;
            // This is called from the sending thread, hence the lock around the code. The callback
            // refers to the fixture, which outlives the send because Send joins its thread.
            options.Secure.FirstContact = [this](const QString &code) {
                const std::lock_guard lock(mutex);
                senderCode = code;
            };
        }
        return options;
    }

    // Sends from the other copy while this thread serves the program; `onWindow`
    // answers the "New computer" window when one comes.
    SendResult Send(const SendOptions &options, const OutgoingSticker &sticker, const QString &host,
                    const std::function<void(pv::TfrmNewComputer *)> &onWindow = {})
    {
        // Reset so that a check for "no question" speaks of this send and not of an earlier one in
        // the same test.
        window = nullptr;
        std::atomic_bool done{false};
        SendResult result;
        // The server and its window need this thread's event loop, so a sender that blocks has to
        // run elsewhere. Called directly, it would wait for an answer that could not be given.
        std::thread worker([&] {
            result = SendOverSocket(host, options, sticker, 45000.5);
            done = true;
        });
        // The condition below is evaluated again and again. This flag makes sure that the window
        // is answered once, even if it stays visible for several rounds.
        bool answered = false;
        WaitUntil([&] {
            if (!answered && onWindow && form->Network().NewComputerWindow && form->Network().NewComputerWindow->isVisible()) {
                answered = true;
                window = qobject_cast<pv::TfrmNewComputer *>(form->Network().NewComputerWindow.data());
                // The texts are copied before the answer, because answering closes the window and
                // its labels may be gone afterwards.
                questionCode = window->lblCode->text();
                questionText = window->lblQuestion->text();
                onWindow(window);
            }
            return done.load();
        }, 60000);
        // The result is written by the worker without a lock, so it may be read after the join and
        // not before. The join also waits for a worker that outlasted the limit above.
        worker.join();
        // The sender can be finished while the server is still winding up the connection. Waiting
        // here lets the caller count notes and files in a settled state.
        WaitUntil([this] { return form->Network().IdTCPServer->ActiveConnections() == 0; });
        return result;
    }

    int Notes() const { return int(form->Board().StickerList().size()); }
    // Received notes lie in ".pvn" files for a time. None may be left after a refusal.
    QStringList StoredFiles() const
    {
        return DocumentEntries().filter(QStringLiteral(".pvn"));
    }

    // What the second copy knows about other computers' keys; the program's own pins are in
    // form->Network().PinnedKeys.
    PinnedKeys senderPins;
    bool senderUnencrypted = true;
    std::mutex mutex;
    QString senderCode;
    QPointer<pv::TfrmNewComputer> window;
    QString questionCode;
    QString questionText;
};

} // namespace

TEST_F(SecureExchange, KeyIsPrivateAndBesideTheSettingsNotInDocuments)
{
    const QString key = UserDataFolder + QStringLiteral("identity/key.pem");
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
    // The mask drops the file type bits of st_mode. What remains must be 0600: read and write for
    // the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(QFileInfo::exists(UserDataFolder + QStringLiteral("identity/cert.pem")));
    // Canonical paths resolve symbolic links, so a link that leads into the documents folder would
    // be noticed too.
    EXPECT_FALSE(QFileInfo(key).canonicalFilePath().startsWith(QFileInfo(DocumentsDataFolder).canonicalFilePath()));
    EXPECT_EQ(QFileInfo(key).absolutePath(), QFileInfo(QFileInfo(IniPath).absolutePath() + "/identity").absoluteFilePath());

    // The Network page shows the key and the setting, on by default.
    form->Tray().Menu()->Settings1->trigger();
    TfrmSettings *settings = OpenSettingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->lblFingerprint->text(),
              QStringLiteral("This computer's key: ") + GroupedFingerprint(form->Network().Identity->Fingerprint));
    EXPECT_EQ(settings->chbUnencrypted->text(), QStringLiteral("Exchange with older versions unencrypted"));
    EXPECT_TRUE(settings->chbUnencrypted->isChecked());
    // Cancel leaves the settings as they were, and the deferred deletion is carried out right away
    // so that no window lingers into the next test.
    settings->CancelBtn->click();
    DeleteLaterNow();
}

TEST_F(SecureExchange, FirstContactShowsTheSameCodeOnBothSidesAndTrustPinsTheKey)
{
    OtherCopy laptop;
    const SendResult first = Send(Options(&laptop), Sticker(QStringLiteral("hello")), QStringLiteral("127.0.0.2"),
                                  [](pv::TfrmNewComputer *w) { w->btnTrust->click(); });
    ASSERT_TRUE(first.Success) << first.Text.toStdString();
    EXPECT_TRUE(first.Encrypted);
    EXPECT_TRUE(first.FirstContact);
    // The fingerprint reported to the sender must be the program's real one, since it is the value
    // the sender pins further down.
    EXPECT_EQ(first.PeerFingerprint, form->Network().Identity->Fingerprint);
    ASSERT_FALSE(senderCode.isEmpty());
    EXPECT_EQ(questionCode, QStringLiteral("Pairing code: ") + senderCode);
    // The code is worked out again from both public keys. As it depends on the two together,
    // somebody in between with a key of his own would make the two sides show different codes.
    EXPECT_EQ(senderCode, GroupedCode(PairingCode(form->Network().Identity->Spki, laptop.identity().Spki)));
    EXPECT_TRUE(questionText.contains(QStringLiteral("LAPTOP")));
    EXPECT_TRUE(questionText.contains(QStringLiteral("BOB")));
    EXPECT_TRUE(questionText.contains(OtherAddress));
    EXPECT_EQ(Notes(), 1);
    // A shown note comes without a balloon: its sender's line says it was checked.
    const auto *sender = form->Board().StickerList()[0]->findChild<QWidget *>(QStringLiteral("lblRemoteIP"));
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->toolTip(), QStringLiteral("From bob\nVerified: its key is pinned."));
    ASSERT_EQ(form->Network().PinnedKeys.size(), 1);
    EXPECT_EQ(form->Network().PinnedKeys[0].Fingerprint, laptop.identity().Fingerprint);
    EXPECT_EQ(form->Network().PinnedKeys[0].ComputerName, QStringLiteral("LAPTOP"));
    // The file is read back separately, because a pin kept in memory alone would be forgotten at
    // the next start.
    PinnedKeys onDisk;
    EXPECT_EQ(ReadPinnedKeys(UserDataFolder + PinnedKeysFileName, onDisk), PinsFile::Loaded);
    EXPECT_EQ(onDisk, form->Network().PinnedKeys);

    // The sender pins the receiver's key for the host; the next note asks nothing.
    PinKey(senderPins, first.PeerFingerprint, QString(), QStringLiteral("127.0.0.2"));
    // With plain exchange off, the success below can come from an encrypted exchange and nothing
    // else.
    form->Settings.ExchangeUnencrypted = false; // no plain way round either
    OutgoingSticker hidden = Sticker(QStringLiteral("second"));
    // A hidden note is used because it is announced by a balloon, where the "Verified" wording can
    // be checked.
    hidden.HideOnArrival = true;
    balloons.clear();
    // The handler would refuse, so if the question came up by mistake the send would fail instead
    // of passing unnoticed.
    const SendResult second = Send(Options(&laptop), hidden, QStringLiteral("127.0.0.2"),
                                   [](pv::TfrmNewComputer *w) { w->btnRefuse->click(); });
    ASSERT_TRUE(second.Success) << second.Text.toStdString();
    EXPECT_FALSE(second.FirstContact);
    EXPECT_FALSE(window) << "no question for a pinned key";
    EXPECT_EQ(Notes(), 2);
    ASSERT_FALSE(balloons.isEmpty());
    EXPECT_TRUE(balloons.last().contains(QStringLiteral("Verified"))) << balloons.last().toStdString();
}

TEST_F(SecureExchange, RefuseAndTheTimeOutStoreNothing)
{
    OtherCopy laptop;
    const SendResult refused = Send(Options(&laptop), Sticker(QStringLiteral("no")), QStringLiteral("127.0.0.2"),
                                    [](pv::TfrmNewComputer *w) { w->btnRefuse->click(); });
    EXPECT_FALSE(refused.Success);
    // Refusing, as well as letting the time run out, gives the sender the same general text; it
    // does not learn which of the two happened.
    EXPECT_EQ(refused.Text, AccessDeniedText);
    EXPECT_EQ(Notes(), 0);
    EXPECT_TRUE(StoredFiles().isEmpty());
    EXPECT_TRUE(form->Network().PinnedKeys.isEmpty());

    // Esc refuses too.
    const SendResult escaped = Send(Options(&laptop), Sticker(QStringLiteral("no")), QStringLiteral("127.0.0.2"),
                                    [](pv::TfrmNewComputer *w) { w->reject(); });
    EXPECT_FALSE(escaped.Success);
    EXPECT_EQ(Notes(), 0);

    // The short limit stays in force for the rest of the test. "Accept once" below still gets
    // through because its button is clicked as soon as the window is seen.
    form->Network().NewComputerTimeoutMs = 300;
    // The handler does nothing, so the window stays open until the limit closes the matter, and
    // silence must count as a refusal.
    const SendResult late = Send(Options(&laptop), Sticker(QStringLiteral("no")), QStringLiteral("127.0.0.2"),
                                 [](pv::TfrmNewComputer *) {});
    EXPECT_FALSE(late.Success);
    EXPECT_EQ(late.Text, AccessDeniedText);
    EXPECT_EQ(Notes(), 0);
    EXPECT_TRUE(StoredFiles().isEmpty());
    EXPECT_TRUE(form->Network().PinnedKeys.isEmpty());
    // None of the refusals may even create the file of pinned keys.
    EXPECT_FALSE(QFile::exists(UserDataFolder + PinnedKeysFileName));

    // "Accept once" lets the note in, unpinned.
    const SendResult once = Send(Options(&laptop), Sticker(QStringLiteral("once")), QStringLiteral("127.0.0.2"),
                                 [](pv::TfrmNewComputer *w) { w->btnOnce->click(); });
    EXPECT_TRUE(once.Success) << once.Text.toStdString();
    EXPECT_EQ(Notes(), 1);
    // The note has arrived but the key is not remembered, so this computer would be asked about
    // again next time.
    EXPECT_TRUE(form->Network().PinnedKeys.isEmpty());
}

TEST_F(SecureExchange, StandInWithAnotherKeyIsRefusedOnBothSides)
{
    // Two identities with different keys. Both send stickers that name the computer "laptop", so
    // the key is all that tells them apart.
    OtherCopy laptop, impostor;
    // The receiver knows LAPTOP by the laptop's key; the impostor claims its name.
    PinKey(form->Network().PinnedKeys, laptop.identity().Fingerprint, QStringLiteral("LAPTOP"), OtherAddress);
    balloons.clear();
    // The handler would trust the newcomer if it were asked. The failed send therefore shows that
    // a changed key is turned down before any question. The sender has no pins yet, so the refusal
    // is the receiver's.
    const SendResult r = Send(Options(&impostor), Sticker(QStringLiteral("fake")), QStringLiteral("127.0.0.2"),
                              [](pv::TfrmNewComputer *w) { w->btnTrust->click(); });
    EXPECT_FALSE(r.Success);
    EXPECT_FALSE(window) << "never a silent or asked re-pairing";
    EXPECT_EQ(Notes(), 0);
    EXPECT_TRUE(StoredFiles().isEmpty());
    ASSERT_FALSE(balloons.isEmpty());
    // Both keys must be named, the pinned one and the one presented, so that the user can compare
    // them.
    EXPECT_TRUE(balloons.last().contains(GroupedFingerprint(laptop.identity().Fingerprint)));
    EXPECT_TRUE(balloons.last().contains(GroupedFingerprint(impostor.identity().Fingerprint)));
    EXPECT_TRUE(balloons.last().contains(QStringLiteral("Forget key")));

    // The sender that pinned another key for the host refuses to send.
    PinKey(senderPins, impostor.identity().Fingerprint, QString(), QStringLiteral("127.0.0.2"));
    // The roles are reversed: the receiver knows this laptop's key and would take the note, but
    // the sender has a different key pinned for the host and must stop by itself.
    const SendResult s = Send(Options(&laptop), Sticker(QStringLiteral("to a stand-in")), QStringLiteral("127.0.0.2"));
    EXPECT_FALSE(s.Success);
    EXPECT_EQ(s.Text, ChangedKeyText(QStringLiteral("127.0.0.2"), impostor.identity().Fingerprint,
                                     form->Network().Identity->Fingerprint));
    EXPECT_EQ(Notes(), 0);

    // A peer with this computer's own key (a copied home folder).
    senderPins.clear();
    // The wrong pin is removed first; otherwise the send would end with the changed-key text and
    // never show the message for an own key.
    SendOptions copied = Options(&laptop);
    copied.Secure.Identity = form->Network().Identity;
    const SendResult own = Send(copied, Sticker(QStringLiteral("me")), QStringLiteral("127.0.0.2"));
    EXPECT_FALSE(own.Success);
    EXPECT_EQ(own.Text, OwnKeyText(QStringLiteral("127.0.0.2")));
    EXPECT_EQ(Notes(), 0);
}

TEST_F(SecureExchange, PinnedHostThatAnswersLikeAnOlderVersionGetsNoPlainNote)
{
    OtherCopy laptop;
    // No identity, so this receiver cannot upgrade, just like an older version.
    OtherReceiver old(nullptr);
    // Any fingerprint will do here, since the receiver never presents a key to compare it with.
    PinKey(senderPins, KeyFingerprint("the key it had"), QString(), OtherAddress);
    SendOptions options = Options(&laptop, old.server->Port());
    options.BindAddress.clear();
    // senderUnencrypted is still true, so the setting would allow a plain note. It is the pin that
    // forbids it: a host once known by a key must not be able to talk the sender out of
    // encryption.
    const SendResult r = Send(options, Sticker(QStringLiteral("secret")), OtherAddress);
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.Text, PinnedHostPlainText(OtherAddress));
    EXPECT_TRUE(old.notes.isEmpty());
    // The folder is checked as well as the list of notes, so not even part of a note may have been
    // stored.
    EXPECT_TRUE(QDir(old.folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(SecureExchange, RelayThatRecordsTheBytesSeesNoNoteText)
{
    OtherCopy laptop;
    QTemporaryDir attachments;
    // The file is written without packing. Attachments are sent as they are stored, so the marker
    // can stand readable among the plain bytes.
    WriteFile(attachments.filePath(QStringLiteral("secret.txt")), Marker + " " + Marker);
    RecordingRelay relay(port);
    // The marker's own form appears on the wire in the plain protocol...
    SendOptions plain = Options(nullptr, relay.port());
    plain.BindAddress.clear();
    const SendResult clear = Send(plain, Sticker(QString::fromLatin1(Marker), attachments.path()), OtherAddress);
    ASSERT_TRUE(clear.Success) << clear.Text.toStdString();
    // This is the control: the relay does find the marker when it is sent in the clear. Without
    // it, the absence checked below would prove nothing.
    EXPECT_TRUE(relay.recorded.contains(Marker)) << "the relay can see a plain note";

    // ...and not in an encrypted exchange.
    relay.recorded.clear();
    // The secure sender goes through the same relay with the same note and attachment, so
    // encryption is the difference between the two recordings.
    SendOptions secure = Options(&laptop, relay.port());
    secure.BindAddress.clear();
    const SendResult hidden = Send(secure, Sticker(QString::fromLatin1(Marker), attachments.path()), OtherAddress,
                                   [](pv::TfrmNewComputer *w) { w->btnOnce->click(); });
    ASSERT_TRUE(hidden.Success) << hidden.Text.toStdString();
    EXPECT_TRUE(hidden.Encrypted);
    // The upgrade request and its reply are still plain text; what follows them must not be.
    EXPECT_TRUE(relay.recorded.startsWith("STARTTLS!\r\nOK!\r\n")) << relay.recorded.left(40).toStdString();
    EXPECT_FALSE(relay.recorded.contains(Marker));
    EXPECT_FALSE(relay.recorded.contains("SHOWSTICKER!"));
    // The names of computer and user must be hidden too, so the identification line is built again
    // here and looked for.
    EXPECT_FALSE(relay.recorded.contains(IdentificationLine(QStringLiteral("laptop"), QStringLiteral("bob"))));
    // One plain note and one encrypted note, which also shows that the relay passed both on
    // intact.
    EXPECT_EQ(Notes(), 2);
}

// {older, new} sender x {older, new} receiver x the setting on both sides.
TEST_F(SecureExchange, OlderAndNewPeersTable)
{
    OtherCopy laptop, desk;
    // The new peers know each other already (both sides pinned).
    PinKey(form->Network().PinnedKeys, laptop.identity().Fingerprint, QStringLiteral("LAPTOP"), OtherAddress);
    struct Case
    {
        bool newSender, newReceiver, setting;
        bool arrives, encrypted;
    };
    // A plain note depends on the setting of the newer side: {false, true, false} is refused by
    // the receiver, {true, false, false} is held back by the sender. Two older peers ignore the
    // setting, and two new ones encrypt whatever it says.
    const Case cases[] = {
        {false, false, true, true, false},  {false, false, false, true, false},
        {false, true, true, true, false},   {false, true, false, false, false},
        {true, false, true, true, false},   {true, false, false, false, false},
        {true, true, true, true, true},     {true, true, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sender " << (c.newSender ? "new" : "old") << ", receiver "
                                        << (c.newReceiver ? "new" : "old") << ", setting " << c.setting);
        // The setting has to be in place before Options is called, which copies it into the
        // sender's options.
        senderUnencrypted = c.setting;
        form->Settings.ExchangeUnencrypted = c.setting;
        std::unique_ptr<OtherReceiver> old;
        QString host = QStringLiteral("127.0.0.2");
        senderPins.clear();
        SendOptions options = Options(c.newSender ? &laptop : nullptr);
        if (!c.newReceiver) {
            // An older version: a plain receiver at the other address.
            old = std::make_unique<OtherReceiver>(nullptr);
            host = OtherAddress;
            options.Port = old->server->Port();
            options.BindAddress.clear();
        } else if (c.newSender) {
            // Written straight into the options, as they already hold their copy of senderPins.
            options.Secure.Pins = {{form->Network().Identity->Fingerprint, QString(), host}};
        }
        OutgoingSticker sticker = Sticker(QStringLiteral("table"));
        if (!c.newSender) {
            // An older version elsewhere, unknown to the receiver.
            sticker.FromPC = QStringLiteral("oldpc");
            // The second copy's address is pinned as well, so a plain sender must not come from
            // there either.
            options.BindAddress.clear();
        }
        const int before = Notes();
        const SendResult r = Send(options, sticker, host);
        // Counts on the side that was addressed: the plain receiver's list if there is one,
        // otherwise the notes added to the program since "before".
        const auto arrived = [&] { return old ? int(old->notes.size()) : Notes() - before; };
        // The wait is for cases that expect a note. In the others it would run to its limit each
        // time.
        if (c.arrives)
            WaitUntil([&] { return arrived() == 1; }, 5000);
        if (old)
            WaitUntil([&] { return old->server->ActiveConnections() == 0; });
        EXPECT_EQ(r.Success, c.arrives) << r.Text.toStdString();
        EXPECT_EQ(arrived(), c.arrives ? 1 : 0);
        EXPECT_EQ(r.Encrypted, c.encrypted);
        if (!c.newReceiver && c.newSender && !c.setting)
            EXPECT_EQ(r.Text, UnencryptedOffText(host));
        if (c.newReceiver && !c.newSender && !c.setting)
            EXPECT_EQ(r.Text, AccessDeniedText);
    }
    EXPECT_FALSE(window) << "pinned both ways: no question";
}

TEST_F(SecureExchange, PlainSenderClaimingAPinnedComputerIsRefused)
{
    // The pinned address is not the one the sender uses, so the claimed computer name alone must
    // lead to the refusal. The second half turns this round: the name "OTHER" does not match and
    // the address does.
    PinKey(form->Network().PinnedKeys, KeyFingerprint("laptop"), QStringLiteral("LAPTOP"), QStringLiteral("10.9.9.9"));
    SendOptions plain = Options(nullptr);
    const SendResult r = Send(plain, Sticker(QStringLiteral("plain")), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(r.Text, AccessDeniedText);
    EXPECT_EQ(Notes(), 0);
    // The same from an address of a pinned computer.
    form->Network().PinnedKeys = {{KeyFingerprint("laptop"), QStringLiteral("OTHER"), OtherAddress}};
    EXPECT_EQ(Send(plain, Sticker(QStringLiteral("plain")), QStringLiteral("127.0.0.2")).Text, AccessDeniedText);
    EXPECT_EQ(Notes(), 0);
}

TEST_F(SecureExchange, UpgradeThenSilenceOrAFloodIsCutOff)
{
    // The limits are made small so that both cut-offs happen within the waits of this test.
    form->Network().IdTCPServer->SetTimeouts(Timeouts{15000, 1000, 1000, 8 * 1024, 2000});
    const quint16 p = port;
    // Five replies are asked for though one is expected, so the client keeps waiting in silence
    // until the server closes the connection.
    const QByteArray stalled = RunBeside<QByteArray>(
        [p] { return RawExchange(QStringLiteral("127.0.0.2"), p, "STARTTLS!\r\n", 5, 15000); });
    EXPECT_EQ(stalled, "OK!\r\n") << "answered, then closed at the deadline";
    // The connection must also be released on the server's side; a stalled peer may not go on
    // occupying it.
    EXPECT_TRUE(WaitUntil([this] { return form->Network().IdTCPServer->ActiveConnections() == 0; }, 15000));

    QByteArray flood = "STARTTLS!\r\n";
    // One MiB per block, sent up to 64 times below. That is 64 MiB at most, far more than the
    // server should take in before it hangs up.
    const QByteArray garbage(1 << 20, '\x16');
    const QByteArray flooded = RunBeside<QByteArray>(
        [p, garbage] {
            // The socket is created inside the function because it has to belong to the thread
            // that uses it.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), p);
            if (!socket.waitForConnected(5000))
                return QByteArray("no connection");
            socket.write("STARTTLS!\r\n");
            // Waiting for the reply makes sure that the garbage arrives after the upgrade was
            // agreed, where the server expects the start of encryption.
            socket.waitForReadyRead(5000);
            QByteArray got = socket.readAll();
            for (int i = 0; i < 64 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
                socket.write(garbage);
                socket.waitForBytesWritten(1000);
            }
            socket.waitForDisconnected(15000);
            // The final state is added to the reply, so one comparison covers both the answer and
            // the fact that the server hung up.
            return got + (socket.state() == QAbstractSocket::UnconnectedState ? "closed" : "open");
        },
        60000);
    EXPECT_EQ(flooded, "OK!\r\nclosed");
    EXPECT_TRUE(WaitUntil([this] { return form->Network().IdTCPServer->ActiveConnections() == 0; }, 15000));
    EXPECT_EQ(Notes(), 0);
}
