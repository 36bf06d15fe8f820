#pragma once
// The program's side of the network: the receiving server and its access and
// key decisions, received notes, the address book and the pinned keys, this
// computer's identity, the announcement on the local network and the send
// dialog's services. Failures it wants shown and sounds it wants played go
// out through its signals; the main form connects them.
#include "core/AddressBook.h"
#include "core/Configuration.h"
#include "net/AddressBookWindow.h"
#include "net/ReceivingServer.h"
#include "net/SendDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TfrmStick;
class QWidget;

namespace pv {

class ServiceAnnouncer;
class StickerBoard;
class TrayController;

// What the user is told when the receiving server cannot listen on
// address:port (an empty address: all of this computer's), and why.
QString ServerStartFailureText(const QString &address, quint16 port, const QString &reason);

class NetworkController : public QObject
{
    Q_OBJECT
public:
    // windowParent (the main form) is the parent of the windows it opens
    // and its own parent.
    NetworkController(TSettingsRec &settings, StickerBoard &board, TrayController &tray, QWidget *windowParent);

    // (Re)starts the receiving server on ListenAddress (empty: LocalIP()) and
    // DefaultPort; true when it listens. On failure ServerStartFailure says
    // so for the user, naming the address, the port and the reason; the
    // callers show it (a balloon at start-up, a message at the settings' OK).
    bool StartServer();
    QString ServerStartFailure;
    // Stops it and ends its connections; true when it no longer listens.
    bool StopServer();
    // The access decision for a sender (names upper-cased): plays the
    // entry's sound and shows its balloon when it asks for them.
    bool CheckIncoming(const QString &computerName, const QString &address, const QString &userName);
    // Makes a sticker of a received .pvn file and deletes the file; false
    // when no sticker was made. A hidden arrival is announced by a balloon.
    bool ShowReceivedSticker(const QString &file);
    // The window part of the above: makes the sticker from a note already read.
    bool ShowReceivedNote(const net::ReceivedNote &note);
    // The note a received file holds (any thread; touches no window).
    static std::optional<net::ReceivedNote> ReadReceivedNote(const QString &file, const QString &notifyWav);
    // The address book in DocumentsDataFolder: read at start-up (a damaged
    // file is reported and leaves the book empty) and written from its window.
    void LoadAddressBook();
    bool SaveAddressBook();
    void ClearAddressBook() { AddressBook.clear(); }
    // Path of the book's file.
    static QString AddressBookPath();
    // The sound that ships with the program (a received alarm whose sound
    // file is not on this computer plays it).
    static QString NotifyWavPath();
    // The address-book window, modal: in picker mode (the send dialog) the
    // host chosen with "OK", else empty; in editing mode (the manager) empty.
    // When the window is open already it comes forward and empty returns.
    QString ShowAddressBook(bool picker, QWidget *parent = nullptr);
    // What the address book's windows need of the program.
    AddressBookContext AddressBookServices();
    // The send dialog for a sticker, modal (only while NetworkEnabled is on).
    void RunSendDialog(TfrmStick *sticker);
    // What the send dialog needs of the program.
    SendContext SendServices();
    // Shows an information balloon of the tray icon for 10 s; one that
    // announces a received hidden note shows it when clicked.
    void ShowInfoBalloon(const QString &text);
    // The balloon was clicked: the received hidden note it announced comes up.
    void ShowPendingNote();
    // ID of the received hidden note the last balloon announced.
    QString PendingBalloonNoteId;
    // Removes received sticker files that a conversation left behind.
    void RemoveLeftoverReceivedFiles();

    TAddressBook AddressBook;
    net::ReceivingServer *IdTCPServer = nullptr;

    // Encrypted exchange. This computer's identity in UserDataFolder's
    // "identity/", made at the first start with networking on; a key that
    // cannot be read is said once (IdentityError) and never replaced.
    bool LoadIdentity();
    std::shared_ptr<const net::ComputerIdentity> Identity;
    QString IdentityError;
    // The keys of trusted computers, in UserDataFolder's pinned.res (a
    // damaged file is said at start-up; its readable lines are kept).
    net::PinnedKeys PinnedKeys;
    void LoadPinnedKeys();
    bool SavePinnedKeys();
    static QString PinnedKeysPath();
    // The server's key check for an encrypted sender: pinned, refused (a
    // changed key, this computer's own), or the "New computer" question,
    // one at a time (a second first contact meanwhile is refused).
    void CheckPeerKey(const net::PeerCheck &peer, std::function<void(net::KeyAnswer)> answer);
    int NewComputerTimeoutMs = net::PairingQuestionMs;
    QPointer<QWidget> NewComputerWindow;
    // Announces the server on the local network while it listens, so other
    // copies' computer browsers list this computer.
    pv::ServiceAnnouncer *ServiceAnnouncer = nullptr;
    void UpdateServiceAnnouncement();
    // The computer browser; empty = TfrmSelectPC (tests hand in their own).
    std::function<std::optional<PickedComputer>(QWidget *parent)> BrowseComputer;
    // Called with every information balloon's text (tests watch it).
    std::function<void(const QString &text)> BalloonShown;

signals:
    // A failure the user is to be told of.
    void errorRaised(const QString &message);
    // A sound an address-book entry asks for.
    void soundRequested(const QString &file);

private:
    void ShowError(const QString &message) { emit errorRaised(message); }
    void PlaySoundFile(const QString &file) { emit soundRequested(file); }

    TSettingsRec &Settings;
    StickerBoard &m_board;
    TrayController *m_tray;
    QWidget *m_windowParent;
    // The address book and the send dialog while one is up (both modal, one at a time).
    QPointer<TfrmAddressBook> m_addressBook;
    QPointer<TfrmSend> m_sendDialog;
};

} // namespace pv
