#pragma once
// Sending one sticker: what of the sticker goes on the wire, the recipient
// history in sticker.ini, and the conversation over a TCP socket.
//
// The conversation blocks, so TransferSticker runs it on a worker thread
// while the calling (user-interface) thread waits in a local event loop:
// windows keep painting and the receiving server's hand-overs keep running.
// Every wait of the worker is bounded: connecting, each reply and each write
// have their own time-out, and a time-out ends the conversation with a
// message that names the host. Every wait also runs in short slices, so the
// user's Cancel ends it at once; the steps reach the user-interface thread
// for the window that shows the wait.
#include "core/PeerKeys.h"
#include "core/Protocol.h"
#include "net/ComputerIdentity.h"
#include "net/SocketChannel.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "net/OutgoingSticker.h"

class IniFile;
class TfrmStick;

namespace pv::net {

// What is sent of a sticker window: OutgoingStickerOf (net/OutgoingSticker.h).

// ---- Recipient history -------------------------------------------------------------

inline const QString RecipientsSection = QStringLiteral("Recipients");
inline constexpr int MaxRecipients = 21;

// The values of the section in file order (key names do not matter).
QStringList ReadRecipients(const IniFile &ini);
// Replaces the section: "R<position>" for each entry that is not empty.
void WriteRecipients(IniFile &ini, const QStringList &history);
// The history after a successful send to `host`: a host already listed
// (letter case ignored) moves to the top; a new one goes on top, the oldest
// entries giving way so that at most MaxRecipients remain.
QStringList WithRecipient(QStringList history, const QString &host);

// ---- The conversation --------------------------------------------------------------

// Encrypted exchange for one send. With an identity the sender opens with
// "STARTTLS!"; a receiver that answers "OK!" gets a TLS 1.3 handshake on the
// same socket and its key is checked against the pinned keys: a pinned host
// with another key, or a peer with this computer's own key, is refused. A
// receiver that answers anything else (an older version) gets the note in
// the plain protocol over a new connection, only when ExchangeUnencrypted is
// on and the host has no pinned key.
struct SecureSending
{
    std::shared_ptr<const ComputerIdentity> Identity; // null: none could be had
    QString IdentityError;                            // why, for the user
    PinnedKeys Pins;
    bool ExchangeUnencrypted = true;
    // A first contact: the pairing code to show while the note waits for the
    // other side's answer (called on the worker thread).
    std::function<void(const QString &code)> FirstContact;
    // After a note was accepted by a first contact: pins its key to the
    // host (called on the thread TransferSticker runs on).
    std::function<void(const QString &host, const QString &fingerprint)> Pin;
};

// How long the sender waits for the answer to its identification when the
// receiver may be asking its user about a first contact.
inline constexpr int FirstContactReplyMs = 75000;

// The texts of the refusals.
QString ChangedKeyText(const QString &host, const QString &pinned, const QString &presented);
QString OwnKeyText(const QString &host);
QString PinnedHostPlainText(const QString &host);
QString UnencryptedOffText(const QString &host);
QString NoIdentityText(const QString &host, const QString &why);

struct SendOptions
{
    quint16 Port = 6090;
    // The local address to send from (the receiving server's ListenAddress);
    // empty: the system chooses.
    QString BindAddress;
    Timeouts Limits{10000, 30000, 30000};
    // Unset (no identity, no pins, older versions allowed): the plain
    // protocol, as before.
    SecureSending Secure;
};

// Texts of the failures the socket itself has no words for.
QString ConnectTimeoutText(const QString &host, int ms);
QString ReplyTimeoutText(const QString &host, int ms);
QString WriteTimeoutText(const QString &host, int ms);
QString BindFailedText(const QString &address, const QString &reason);
inline const QString CancelledText = QStringLiteral("Sending was cancelled.");

// Connects to host (binding first when asked), runs the sender's side and
// closes the connection. Blocks; for a worker thread. Setting `cancel` ends
// the wait for the connection, for a reply or for a write within a fraction
// of a second. `observer` hears of each step on the calling thread.
SendResult SendOverSocket(const QString &host, const SendOptions &options, const OutgoingSticker &sticker,
                          TDateTime moment, const std::atomic_bool *cancel = nullptr,
                          const SendObserver &observer = {});

// Runs `work` on a worker thread and processes this thread's events until
// it is done. `cancel` (this function's own flag when null) is what the
// worker watches: the caller sets it to end the work early, and it is set
// here when this thread's event loop is told to quit meanwhile (the program
// ends). The worker is always waited for.
SendResult RunBesideEventLoop(const std::function<SendResult(const std::atomic_bool &cancel)> &work,
                              std::atomic_bool *cancel = nullptr);

// How the user-interface thread follows one transfer.
struct SendWatch
{
    // Set on the user-interface thread to end the conversation at once.
    std::atomic_bool *Cancel = nullptr;
    // How far the conversation got, delivered on the user-interface thread.
    std::function<void(const SendProgress &progress)> Progress;
    // A first contact's pairing code, delivered on the user-interface thread.
    std::function<void(const QString &code)> Pairing;
};

} // namespace pv::net

// The sender's side for a sticker window: takes the sticker's values now and
// runs the conversation off this thread (see above). The sticker is not changed.
pv::net::SendResult TransferSticker(TfrmStick *sticker, const QString &host, bool hidden,
                                    const pv::net::SendOptions &options, const pv::net::SendWatch &watch = {});
