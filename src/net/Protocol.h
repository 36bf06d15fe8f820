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
#include "net/Wire.h"

#include <QString>

#include <functional>
#include <optional>

namespace pv::net {

// ---- Sender ----------------------------------------------------------------------

struct SendResult
{
    bool Success = false;
    QString Text; // what the user is told; may be empty for a plain failure
};

inline const QString AccessDeniedText = QStringLiteral("Access denied!");
inline const QString TransferredText = QStringLiteral("Sticker successfully transferred!");
inline const QString AttachmentsRefusedText = QStringLiteral(" Attachments not accepted.");

// Runs the sender's side on a connected channel. The ID line is built from
// the channel's local address and `moment`; the files are the plain files of
// sticker.AttachmentFolder in the order the file system lists them. The
// caller closes the connection afterwards.
SendResult RunSender(Channel &channel, const OutgoingSticker &sticker, TDateTime moment);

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
