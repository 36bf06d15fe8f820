#pragma once
// The two sides of one sticker transfer, as plain code over a blocking
// pv::net::Channel (see Wire.h). The conversation is lock-step: every step of
// the sender is answered by one reply line of the receiver.
//
// Sender (RunSender): identification, "SHOWSTICKER!", the ID line, the
// sticker block, "ATTACHMENTS!", then per stored file "FILE!", its size, name,
// DOS time and bytes, and "NOFILES!".
//
// Receiver (RunReceiver): answers each step, asks its hooks for the access
// decision and for the ID to store under, writes <ID>.pvn and the attachment
// folder <ID>/ in its folder, and hands the .pvn over. A conversation that
// breaks off removes what it wrote itself. Then it waits for the next
// identification line on the same connection until the channel fails, or
// until a reply cannot be written (the peer does not read).
#include "core/Wire.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pv::net {

// ---- Sender ----------------------------------------------------------------------

// Why an attachment did not arrive. The receiver's "NO!" means a different
// thing at each step of a file: to "FILE!" it has taken as many files as it
// allows, to the size the file is too large for it, to the name it refuses
// the name.
enum class FileRefusal {
    NoAttachments, // "ATTACHMENTS!" refused: the receiver takes none
    NoMoreFiles,   // "FILE!" refused
    TooLarge,      // the size refused
    NameRefused,   // the name refused
    Refused,       // the time refused (no receiver of ours does)
    NotStored,     // the bytes arrived, the receiver could not store them
    Unreadable,    // the stored file cannot be read here
    TooLargeToSend // over 4 GiB: its size does not fit the wire
};
QString FileRefusalText(FileRefusal why);

struct UndeliveredFile
{
    QString Name; // the attachment's name here
    FileRefusal Why = FileRefusal::Refused;
};

struct RenamedFile
{
    QString Name;   // the attachment's name here
    QString SentAs; // the name the receiver was given
};

struct SendResult
{
    bool Success = false;
    QString Text; // what the user is told; may be empty for a plain failure
    // With Success: the attachments that did not arrive, in the order they
    // were offered, and those that arrived under another name.
    QList<UndeliveredFile> Undelivered = {};
    QList<RenamedFile> Renamed = {};
    // No connection could be made (refused, no such host, no answer).
    bool NotReached = false;
    // The note went through an encrypted connection to the key
    // PeerFingerprint; FirstContact: that key was not pinned before.
    bool Encrypted = false;
    QString PeerFingerprint = {};
    bool FirstContact = false;
};

inline const QString AccessDeniedText = QStringLiteral("Access denied!");
inline const QString TransferredText = QStringLiteral("Sticker successfully transferred!");
inline const QString AttachmentsRefusedText = QStringLiteral(" Attachments not accepted.");

// The name an attachment is offered under: a receiver refuses names with
// "\", ":" or control characters and names of dots only, so those become
// "_". `taken` holds the names already used in this conversation (and the
// folder's other names); a changed name that would meet one of them gets
// " (2)", " (3)" ... before its extension.
QString SendableName(const QString &name, const QStringList &taken);

// Where the sender is, for a window that shows the wait.
struct SendProgress
{
    int File = 0;      // the attachment being offered, from 1; 0 while the note goes
    int Files = 0;     // attachments to offer
    QString Name;      // the attachment being offered
    qint64 Sent = 0;   // bytes of attachments sent so far
    qint64 Total = 0;  // bytes of all attachments
};
using SendObserver = std::function<void(const SendProgress &progress)>;

// Runs the sender's side on a connected channel. The ID line is built from
// the channel's local address and `moment`; the files are the plain files of
// sticker.AttachmentFolder in the order the file system lists them. The
// caller closes the connection afterwards. `observer`, when set, hears of
// each step (on the calling thread).
SendResult RunSender(Channel &channel, const OutgoingSticker &sticker, TDateTime moment,
                     const SendObserver &observer = {});

// ---- Receiver --------------------------------------------------------------------

// The settings one conversation runs with (taken when the sender is admitted).
struct ReceiverSettings
{
    bool AllowAttachments = false;
    int FilesCount = 10;
    int MaxFileSize = 500; // kilobytes
};

// What the receiver asks of the program. Each hook runs on the receiver's
// thread; the server passes them on to the user-interface thread.
struct ReceiverHooks
{
    // Folder the .pvn files and attachment folders go to (ends with "/").
    QString Folder;
    // The sender's address as this side sees it.
    QString PeerAddress;
    // The access decision: the settings to go on with, or nothing to refuse.
    std::function<std::optional<ReceiverSettings>(const Identity &who, const QString &address)> Admit;
    // The ID the arriving sticker is stored under (`id` or a free variant of
    // it); empty when none can be had. Reserved until ReleaseID.
    std::function<QString(const QString &id)> ClaimID;
    std::function<void(const QString &id)> ReleaseID;
    // Turns the stored .pvn file into a sticker and deletes the file; false
    // when no sticker was made.
    std::function<bool(const QString &pvnPath)> HandOver;
};

// Folder (inside the receiver's folder) where attachments arrive, one
// folder per sticker, before they move into place at the hand-over.
// Whatever is in it at start-up was left by a program that was killed.
inline const QString StagingFolderName = QStringLiteral(".incoming");

// How a conversation ended (tests and the stress test count them).
struct ReceiverStats
{
    int HandedOver = 0;  // stickers handed over
    int Aborted = 0;     // conversations that broke off after writing something
    int FilesStored = 0; // attachments stored
};

// Serves the connection until the channel fails or must be closed.
ReceiverStats RunReceiver(Channel &channel, const ReceiverHooks &hooks);

} // namespace pv::net
