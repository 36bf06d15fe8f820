/*
 * Receives notes from other computers and prepares the sending of notes to them. StartServer hands
 * the receiving server a set of callbacks, through which a connection is checked against the
 * address book, the sender's key against the pinned keys, and an arrived note is read and put on
 * the board. The address book and the pinned keys live here in memory; each is loaded from and
 * saved to its own file, and the dialogs and the send context get them from here. A note that
 * arrives hidden leaves its ID in PendingBalloonNoteId, which a click on its notification uses to
 * bring it up.
 */
#include "app/NetworkController.h"

#include "app/TrayController.h"
#include "sticker/StickerBoard.h"

#include "core/Globals.h"
#include "core/Utils.h"
#include "core/Wire.h"
#include "core/PeerKeys.h"
#include "net/ComputerBrowser.h"
#include "net/ComputerIdentity.h"
#include "net/NewComputerWindow.h"
#include "net/ReceivingServer.h"
#include "net/SelectPCWindow.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemInfo.h"
#include "platform/ZeroConf.h"
#include "sticker/StickForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QScopeGuard>
#include <QSystemTrayIcon>

namespace {

// The note a received sticker becomes: its exact text, the sender's address
// and "From <user>" as the hint; no creation text, so the note shows when it
// arrived.
pv::NoteRecord NoteRecordOf(const pv::net::ReceivedNote &n)
{
    // The fields not set here keep the defaults of pv::NoteRecord. The trust of the sender's key
    // is not part of the record; ShowReceivedNote tells it separately, in the balloon or on the
    // note.
    pv::NoteRecord r;
    r.Note = n.Text;
    r.FormStatus = n.FormStatus;
    r.PosStatus = n.PosStatus;
    r.VisibleStatus = n.VisibleStatus;
    r.Left = n.Left;
    r.Top = n.Top;
    r.ColorIndex = n.ColorIndex;
    r.ID = n.ID;
    r.AlphaBlend = n.AlphaBlend;
    r.Alarm.AlarmEnabled = n.AlarmEnabled;
    r.Alarm.AlarmTime = n.AlarmTime;
    r.Alarm.ExpiredTime = n.ExpiredTime;
    r.Alarm.NoticeCount = n.NoticeCount;
    r.Alarm.ScreenCenter = n.ScreenCenter;
    r.Alarm.BlinkIcon = n.BlinkIcon;
    r.Alarm.PlaySound = n.PlaySound;
    r.Alarm.SoundFile = n.SoundFile;
    r.ExpIndex = 0;
    r.RemoteIP = n.RemoteIP;
    r.FromUser = QStringLiteral("From ") + n.FromUser;
    return r;
}

} // namespace

namespace pv {

// Builds the message StartServer stores when listening fails. The reason is trimmed and closed
// with one full stop: "Port in use " becomes "Port in use.", a reason already ending in a stop
// stays as it is, and a blank one becomes "Unknown error.". An empty address is worded as all
// addresses of the computer.
QString ServerStartFailureText(const QString &address, quint16 port, const QString &reason)
{
    const QString where = address.isEmpty() ? QStringLiteral("all addresses of this computer") : address;
    QString why = reason.trimmed();
    if (why.isEmpty())
        why = QStringLiteral("Unknown error.");
    else if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    return QStringLiteral("Notes from other computers cannot arrive: listening on %1, port %2, failed.\n%3")
        .arg(where)
        .arg(port)
        .arg(why);
}

} // namespace pv

// The window becomes the QObject parent and so deletes the controller. The server and the
// announcer are in turn created as children of the controller.
pv::NetworkController::NetworkController(TSettingsRec &settings, StickerBoard &board, TrayController &tray,
                                         QWidget *windowParent)
    : QObject(windowParent)
    , Settings(settings)
    , m_board(board)
    , m_tray(&tray)
    , m_windowParent(windowParent)
{
    setObjectName(QStringLiteral("NetworkController"));
}

// Starts listening, or starts again with the current settings: a running server is stopped first,
// then given its identity, address and port. On failure it returns false and leaves the full
// message in ServerStartFailure, which a new attempt clears.
bool pv::NetworkController::StartServer()
{
    // Runs at every return below, the failed ones too. A restart that stopped the old server and
    // then failed must not leave the old announcement standing.
    const auto announce = qScopeGuard([this] { UpdateServiceAnnouncement(); });
    ServerStartFailure.clear();
    // The server object and its callbacks are made once and reused by later starts. The callbacks
    // read the settings when they are called, not when they are made.
    if (!IdTCPServer) {
        pv::net::ServerHost host;
        // An empty result turns the connection away; otherwise the sender is held to the
        // attachment limits that apply at this moment.
        host.Admit = [this](const pv::net::Identity &who,
                            const QString &address) -> std::optional<pv::net::ReceiverSettings> {
            if (!CheckIncoming(who.ComputerName, address, who.UserName))
                return std::nullopt;
            return pv::net::ReceiverSettings{Settings.AllowAttachments, Settings.FilesCount, Settings.MaxFileSize};
        };
        host.StickerExists = [this](const QString &id) { return m_board.FindStickerByID(id) != nullptr; };
        // Read on the connection's thread: a long note's parsing does not
        // hold the windows up.
        host.ReadNote = [wav = NotifyWavPath()](const QString &file) { return ReadReceivedNote(file, wav); };
        // The last step of an arrival: it gets the note that ReadNote has parsed and creates the
        // sticker, so it touches the board and its windows.
        host.ShowReceivedNote = [this](const pv::net::ReceivedNote &note) { return ShowReceivedNote(note); };
        host.CheckKey = [this](const pv::net::PeerCheck &peer, std::function<void(pv::net::KeyAnswer)> answer) {
            CheckPeerKey(peer, std::move(answer));
        };
        // A computer whose key is pinned never gets in without it, whatever
        // the setting.
        host.AdmitPlain = [this](const pv::net::Identity &who, const QString &address) {
            // The first call decides, under the user's setting. The second asks again as if
            // unencrypted exchange were allowed, only to learn why the answer was no. With the
            // setting off and no pinned key the first call fails and the second passes, so the
            // refusal is silent; with a pinned key both fail and the balloon explains it.
            if (pv::net::PlainSenderAllowed(PinnedKeys, Settings.ExchangeUnencrypted, who.ComputerName, address))
                return true;
            if (!pv::net::PlainSenderAllowed(PinnedKeys, true, who.ComputerName, address))
                ShowInfoBalloon(QStringLiteral("A note from %1 (%2) came unencrypted, but that computer's key is "
                                               "pinned: it was refused.")
                                    .arg(who.ComputerName, address));
            return false;
        };
        IdTCPServer = new pv::net::ReceivingServer(std::move(host), this);
        IdTCPServer->setObjectName(QStringLiteral("IdTCPServer"));
    }
    // The configured address wins over the detected one. If both are empty, address below stays a
    // null QHostAddress and the failure text speaks of all addresses.
    const QString text = Settings.ListenAddress.isEmpty() ? LocalIP() : Settings.ListenAddress;
    // Returns false so that each failing step can store its message and leave in one statement.
    const auto fail = [&](const QString &reason) {
        ServerStartFailure = pv::ServerStartFailureText(text, Settings.DefaultPort, reason);
        return false;
    };
    // Comes before the identity and the address are touched, so a server that will not stop keeps
    // what it was running with.
    if (!IdTCPServer->Stop())
        return fail(QStringLiteral("The running server could not be stopped."));
    // Without a key the server answers as an older version does.
    LoadIdentity();
    IdTCPServer->SetIdentity(Identity);
    // Without its folder the server would store relative to wherever it runs.
    if (DocumentsDataFolder.isEmpty())
        return fail(QStringLiteral("There is no documents folder to keep received notes in."));
    QHostAddress address;
    // setAddress takes a literal IPv4 or IPv6 address and looks nothing up, so a host name such as
    // "localhost" ends here too.
    if (!text.isEmpty() && !address.setAddress(text))
        return fail(QStringLiteral("This is not an IP address."));
    if (!IdTCPServer->Start(address, Settings.DefaultPort, DocumentsDataFolder))
        return fail(IdTCPServer->ErrorString());
    return true;
}

// Having no server counts as stopped. The announcement is brought up to date whatever the outcome,
// and stays published if the server is still listening.
bool pv::NetworkController::StopServer()
{
    const bool stopped = !IdTCPServer || IdTCPServer->Stop();
    UpdateServiceAnnouncement();
    return stopped;
}

void pv::NetworkController::UpdateServiceAnnouncement()
{
    // Named after the computer, nothing more: the announcement reaches
    // everyone on the network.
    if (IdTCPServer && IdTCPServer->IsListening()) {
        // Created at the first successful start and kept from then on; a stop merely withdraws
        // what was published.
        if (!ServiceAnnouncer)
            ServiceAnnouncer = new pv::ServiceAnnouncer(this);
        // The port is taken from the server itself, so the announcement names the one really in
        // use.
        ServiceAnnouncer->Publish(GetLocalComputerName(), pv::PinvaleServiceType, IdTCPServer->Port());
    } else if (ServiceAnnouncer) {
        ServiceAnnouncer->Withdraw();
    }
}

// Decides whether a connection may go on, and gives the sound and balloon chosen in the matching
// address book entry. A refused sender causes neither.
bool pv::NetworkController::CheckIncoming(const QString &computerName, const QString &address, const QString &userName)
{
    const pv::IncomingVerdict verdict = pv::DecideIncoming(AddressBook, computerName, address, userName);
    if (!verdict.Accept)
        return false;
    // A negative index means that no entry matched: the connection is accepted, but there is no
    // entry whose sound or balloon could apply.
    if (verdict.Entry >= 0) {
        const TBookRecord &entry = AddressBook[verdict.Entry];
        if (entry.PlaySound)
            PlaySoundFile(entry.WavFile);
        if (entry.Balloon)
            ShowInfoBalloon(QStringLiteral("Incoming connection from ") + userName + QLatin1Char('\n')
                            + QStringLiteral("Computer: ") + computerName + QStringLiteral(" (") + address
                            + QLatin1Char(')'));
    }
    return true;
}

// Runs on the connection's thread when the server calls it, so it must not use the controller's
// members. That is why the notification sound's path comes in as a parameter.
std::optional<pv::net::ReceivedNote> pv::NetworkController::ReadReceivedNote(const QString &file, const QString &notifyWav)
{
    // A path from the sender is played only when it names a plain file here.
    const auto usable = [](const QString &path) {
        // A relative path would be looked up from the working folder, and a folder is no sound
        // file; both count as unusable.
        const QFileInfo info(path);
        return info.isAbsolute() && info.isFile();
    };
    return pv::net::ReadReceivedNote(file, usable, notifyWav);
}

// Shows a note from a file and uses the file up: once it exists it is removed on return, even if
// it could not be read or shown. The result is true only when a sticker was created.
bool pv::NetworkController::ShowReceivedSticker(const QString &file)
{
    if (!QFileInfo::exists(file))
        return false;
    const auto removeFile = qScopeGuard([&file] { QFile::remove(file); });
    const std::optional<pv::net::ReceivedNote> n = ReadReceivedNote(file, NotifyWavPath());
    return n && ShowReceivedNote(*n);
}

// Creates the sticker for a received note and tells the user about its sender. Returns false, with
// nothing announced, when no sticker could be made.
bool pv::NetworkController::ShowReceivedNote(const pv::net::ReceivedNote &note)
{
    // The text comes finished (line breaks made, the exact form applied) from
    // the connection's thread.
    TfrmStick *sticker = RestoreSticker(m_board.Context(), NoteRecordOf(note));
    if (!sticker)
        return false;
    m_board.RefreshManager();
    m_board.AnnounceVisibility();
    // Status 1 is a hidden note, so the balloon is the way to find it.
    if (note.VisibleStatus == 1) {
        // Must be set before ShowInfoBalloon, which copies the ID into the notification's click
        // handler.
        PendingBalloonNoteId = sticker->ID;
        ShowInfoBalloon(QStringLiteral("Sender: ") + note.FromUser + QStringLiteral(" (") + note.RemoteIP
                        + QStringLiteral(")\n")
                        + pv::net::TrustLine(note) + QLatin1Char('\n')
                        + QStringLiteral("Click here to view this note..."));
    } else {
        // A shown note arrives without a balloon: its sender's line tells.
        sticker->SetRemoteTrust(pv::net::TrustLine(note));
    }
    return true;
}

void pv::NetworkController::ShowInfoBalloon(const QString &text)
{
    // An optional hook; it receives the text before the tray does.
    if (BalloonShown)
        BalloonShown(text);
    // A notification (no tray) shows the note it announces when clicked, as
    // the balloon's click does.
    std::function<void()> click;
    // The ID is captured by value, so a notification still opens its own note after a later
    // arrival has replaced the pending ID. The handler puts the ID back first because
    // ShowPendingNote takes it from the member and clears it.
    if (!PendingBalloonNoteId.isEmpty()) {
        click = [this, noteId = PendingBalloonNoteId] {
            PendingBalloonNoteId = noteId;
            ShowPendingNote();
        };
    }
    m_tray->ShowMessage(text, false, std::move(click));
}

// Clears what unfinished arrivals left in the documents folder: received files first, then the
// staging folder. Nothing here asks whether a conversation is under way, so a call during one
// would take its files.
void pv::NetworkController::RemoveLeftoverReceivedFiles()
{
    if (DocumentsDataFolder.isEmpty())
        return;
    QDir folder(DocumentsDataFolder);
    // Hidden and system files have to be asked for, since QDir leaves them out of a listing
    // otherwise.
    const QStringList names = folder.entryList({QLatin1Char('*') + pv::net::ReceivedFileExtension},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        folder.remove(name);
    // Attachments of conversations that never came to their hand-over.
    const QString staging = folder.filePath(pv::net::StagingFolderName);
    // If the staging folder is a symbolic link, just the link goes. Carrying on would delete
    // folders inside whatever it points to.
    if (QFileInfo(staging).isSymLink()) {
        QFile::remove(staging);
        return;
    }
    for (const QFileInfo &entry : QDir(staging).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        DeleteFolder(entry.filePath());
    DeleteFolder(staging);
}

QString pv::NetworkController::AddressBookPath()
{
    // Joined without a separator, so DocumentsDataFolder has to end with one. An empty result
    // means there is no place for the book: loading then does nothing, while saving reports an
    // error.
    return DocumentsDataFolder.isEmpty() ? QString() : DocumentsDataFolder + pv::AddressBookFileName;
}

void pv::NetworkController::LoadAddressBook()
{
    const QString path = AddressBookPath();
    if (path.isEmpty())
        return;
    QString error;
    // Only a damaged file is reported; any other result passes without a message.
    if (pv::ReadAddressBook(path, AddressBook, &error) == pv::BookFile::Damaged)
        ShowError(QStringLiteral("Unable to read the address book %1:\n%2").arg(QDir::toNativeSeparators(path), error));
}

bool pv::NetworkController::SaveAddressBook()
{
    const QString path = AddressBookPath();
    QString error;
    // With an empty path the write is skipped and error stays empty, so the message ends without a
    // reason.
    if (path.isEmpty() || !pv::WriteAddressBook(path, AddressBook, &error)) {
        ShowError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path))
                  + (error.isEmpty() ? QString() : QStringLiteral(":\n") + error));
        return false;
    }
    return true;
}

// Collects what the address book dialog needs. Book and Pins point at the controller's own
// members, so the dialog works on the live data and the controller must outlive it.
pv::AddressBookContext pv::NetworkController::AddressBookServices()
{
    pv::AddressBookContext context;
    context.Book = &AddressBook;
    context.Save = [this] { return SaveAddressBook(); };
    context.NetworkPresent = NetworkPresent();
    // BrowseComputer may be set to replace the browsing dialog; the standard one is used when it
    // is empty.
    context.BrowseComputer = BrowseComputer;
    if (!context.BrowseComputer)
        context.BrowseComputer = [](QWidget *parent) {
            return TfrmSelectPC::PickComputer(pv::DefaultSelectPCContext(), parent);
        };
    context.PlaySound = [this](const QString &file) { PlaySoundFile(file); };
    context.StopSound = [this] { m_board.StopSound(); };
    context.Pins = &PinnedKeys;
    context.SavePins = [this] { return SavePinnedKeys(); };
    return pv::WithDefaults(context);
}

QString pv::NetworkController::ShowAddressBook(bool picker, QWidget *parent)
{
    // One address book at a time: an open one is brought forward and the call returns an empty
    // string, so a caller that wanted a host gets none. Both dialogs below receive the address of
    // m_addressBook.
    if (m_addressBook) {
        m_addressBook->raise();
        m_addressBook->activateWindow();
        return QString();
    }
    if (picker)
        return TfrmAddressBook::PickHost(AddressBookServices(), parent, &m_addressBook);
    TfrmAddressBook::EditAddressBook(AddressBookServices(), parent, &m_addressBook);
    return QString();
}

// ---- Encrypted exchange ------------------------------------------------------------

bool pv::NetworkController::LoadIdentity()
{
    // A loaded identity is kept and returned by later calls. A failure is kept as well: once
    // IdentityError is set, further calls fail at once without trying or showing anything again.
    if (Identity)
        return true;
    // Said once; the key file is left for the user to deal with.
    if (!IdentityError.isEmpty())
        return false;
    if (UserDataFolder.isEmpty()) {
        IdentityError = QStringLiteral("There is no user data folder to keep this computer's key in.");
        return false;
    }
    const pv::net::IdentityLoad load = pv::net::LoadOrCreateIdentity(UserDataFolder + pv::net::IdentityFolderName);
    if (!load.Identity) {
        IdentityError = load.Error;
        ShowError(QStringLiteral("Notes cannot be exchanged encrypted:\n") + load.Error);
        return false;
    }
    Identity = load.Identity;
    return true;
}

QString pv::NetworkController::PinnedKeysPath()
{
    // Kept in the user data folder beside the identity, not in the documents folder where the
    // address book is.
    return UserDataFolder.isEmpty() ? QString() : UserDataFolder + pv::net::PinnedKeysFileName;
}

void pv::NetworkController::LoadPinnedKeys()
{
    const QString path = PinnedKeysPath();
    if (path.isEmpty())
        return;
    QString error;
    if (pv::net::ReadPinnedKeys(path, PinnedKeys, &error) == pv::net::PinsFile::Damaged)
        ShowError(QStringLiteral("Unable to read the pinned keys %1:\n%2\nThe keys that could be read are kept.")
                      .arg(QDir::toNativeSeparators(path), error));
}

bool pv::NetworkController::SavePinnedKeys()
{
    const QString path = PinnedKeysPath();
    QString error;
    if (path.isEmpty() || !pv::net::WritePinnedKeys(path, PinnedKeys, &error)) {
        ShowError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path))
                  + (error.isEmpty() ? QString() : QStringLiteral(":\n") + error));
        return false;
    }
    return true;
}

// Decides whether a sender's key is accepted. Own, trusted and changed keys are answered before
// the function returns; a new key opens a window and the answer comes later from its callback.
// Refusals over an own or changed key are also explained in a balloon.
void pv::NetworkController::CheckPeerKey(const pv::net::PeerCheck &peer, std::function<void(pv::net::KeyAnswer)> answer)
{
    using pv::net::KeyAnswer;
    using pv::net::KeyTrust;
    // Without an identity of its own this computer passes an empty fingerprint for itself.
    const pv::net::KeyVerdict verdict = pv::net::ReceiverKeyVerdict(
        PinnedKeys, Identity ? Identity->Fingerprint : QString(), peer.Who.ComputerName, peer.Address, peer.Fingerprint);
    const QString who = QStringLiteral("%1 (%2)").arg(peer.Who.ComputerName, peer.Address);
    switch (verdict.Trust) {
    case KeyTrust::OwnKey:
        // This computer's own key is expected when it sends to itself; from anywhere else it means
        // that two computers share one identity.
        if (peer.Self) {
            // This computer sending to itself.
            answer(KeyAnswer::Pinned);
            return;
        }
        answer(KeyAnswer::Refused);
        ShowInfoBalloon(QStringLiteral("A note from %1 was refused: another computer uses this computer's identity "
                                       "(a copied home folder?).")
                            .arg(who));
        return;
    case KeyTrust::Trusted:
        answer(KeyAnswer::Pinned);
        return;
    case KeyTrust::Changed:
        answer(KeyAnswer::Refused);
        ShowInfoBalloon(QStringLiteral("A note from %1 was refused: it presented another key than the one pinned.\n"
                                       "Pinned key: %2\nPresented key: %3\n"
                                       "If that computer really has a new key, choose \"Forget key\" for it in the "
                                       "address book.")
                            .arg(who, pv::net::GroupedFingerprint(verdict.PinnedFingerprint),
                                 pv::net::GroupedFingerprint(peer.Fingerprint)));
        return;
    case KeyTrust::New:
        break;
    }
    // One question at a time: a flood of first contacts asks nothing more.
    if (NewComputerWindow && NewComputerWindow->isVisible()) {
        answer(KeyAnswer::Refused);
        return;
    }
    const pv::NewComputerQuestion question{peer.Who.ComputerName, peer.Who.UserName, peer.Address,
                                           pv::net::GroupedCode(peer.PairingCode),
                                           pv::net::GroupedFingerprint(peer.Fingerprint)};
    // The window outlives this call, so the callback holds its own copies of peer and answer.
    // NewComputerTimeoutMs is handed over with the question.
    auto *window = new pv::TfrmNewComputer(
        question, NewComputerTimeoutMs,
        [this, peer, answer](pv::NewComputerAnswer choice) {
            if (choice == pv::NewComputerAnswer::Trust) {
                pv::net::PinKey(PinnedKeys, peer.Fingerprint, peer.Who.ComputerName, peer.Address);
                // A key that cannot be kept is not trusted past this note.
                answer(SavePinnedKeys() ? KeyAnswer::Pinned : KeyAnswer::Once);
            } else {
                // Once accepts without pinning, and any remaining choice refuses.
                answer(choice == pv::NewComputerAnswer::Once ? KeyAnswer::Once : KeyAnswer::Refused);
            }
        },
        m_windowParent);
    NewComputerWindow = window;
    window->show();
}

// Gathers what the send dialog needs from the current settings and keys, anew for each dialog that
// is opened.
pv::SendContext pv::NetworkController::SendServices()
{
    pv::SendContext context;
    context.Options.Port = Settings.DefaultPort;
    // Has to run before Identity and IdentityError are read below. The result can be ignored
    // because both are passed on, so a failure reaches the sender as its error text.
    LoadIdentity();
    context.Options.Secure.Identity = Identity;
    context.Options.Secure.IdentityError = IdentityError;
    context.Options.Secure.Pins = PinnedKeys;
    context.Options.Secure.ExchangeUnencrypted = Settings.ExchangeUnencrypted;
    context.Options.Secure.Pin = [this](const QString &host, const QString &fingerprint) {
        // The host is recorded as the address and the computer name stays empty, unlike in
        // CheckPeerKey, where the sender has given its name.
        pv::net::PinKey(PinnedKeys, fingerprint, QString(), host);
        SavePinnedKeys();
    };
    // Sent from the address the server listens on, so the peer knows this
    // computer by one address.
    context.Options.BindAddress = Settings.ListenAddress;
    context.IniPath = m_board.Paths().IniPath;
    context.PickHost = [this](QWidget *parent) { return ShowAddressBook(true, parent); };
    context.ShowError = [this](const QString &message) { ShowError(message); };
    context.ChooseFiles = [this](QWidget *parent) { return m_board.ChooseAttachFiles(parent); };
    return pv::WithDefaults(context);
}

void pv::NetworkController::RunSendDialog(TfrmStick *sticker)
{
    // Sending needs the network turned on in the settings and a note to send; otherwise the call
    // does nothing.
    if (!Settings.NetworkEnabled || !sticker)
        return;
    TfrmSend::RunSendDialog(m_sendDialog, sticker, SendServices());
}

QString pv::NetworkController::NotifyWavPath()
{
    return pv::ProgramDataPath(QStringLiteral("notify.wav"));
}

// Brings up the note a balloon announced. It works once per announcement, as the ID is cleared
// even when the note is no longer on the board.
void pv::NetworkController::ShowPendingNote()
{
    if (PendingBalloonNoteId.isEmpty())
        return;
    // Looked up before the next line empties the ID.
    TfrmStick *sticker = m_board.FindStickerByID(PendingBalloonNoteId);
    PendingBalloonNoteId.clear();
    if (!sticker)
        return;
    // Status 0 makes the note visible, as it arrived hidden.
    sticker->SetVisibleStatus(0);
    sticker->SetPosStatus(1);
    sticker->SetFormStatus(1);
    sticker->raise();
}
