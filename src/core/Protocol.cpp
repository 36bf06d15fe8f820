#include "core/Protocol.h"

#include "core/AttachmentOrder.h"
#include "core/PackedStream.h"
#include "core/StickerLayout.h"
#include "core/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace pv::net {

// ---- Sender ----------------------------------------------------------------------

QString FileRefusalText(FileRefusal why)
{
    switch (why) {
    case FileRefusal::NoAttachments:
        return QStringLiteral("the recipient takes no attachments");
    case FileRefusal::NoMoreFiles:
        return QStringLiteral("the recipient takes no more files");
    case FileRefusal::TooLarge:
        return QStringLiteral("larger than the recipient allows");
    case FileRefusal::NameRefused:
        return QStringLiteral("the recipient refuses its name");
    case FileRefusal::Refused:
        return QStringLiteral("refused by the recipient");
    case FileRefusal::NotStored:
        return QStringLiteral("the recipient could not store it");
    case FileRefusal::Unreadable:
        return QStringLiteral("it cannot be read on this computer");
    case FileRefusal::TooLargeToSend:
        return QStringLiteral("too large to send (4 GB at most)");
    }
    return QString();
}

QString SendableName(const QString &name, const QStringList &taken)
{
    QString sendable;
    sendable.reserve(name.size());
    bool onlyDots = true;
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        const bool refused = c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':';
        sendable.append(refused ? QLatin1Char('_') : ch);
        if (c != u'.')
            onlyDots = false;
    }
    if (onlyDots)
        sendable.fill(QLatin1Char('_'));
    if (sendable == name)
        return name;
    // The changed name must not land on another file of the same sticker.
    const auto isTaken = [&taken](const QString &candidate) {
        return taken.contains(candidate, Qt::CaseSensitive);
    };
    if (!isTaken(sendable))
        return sendable;
    const qsizetype dot = sendable.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? sendable.left(dot) : sendable;
    const QString extension = dot > 0 ? sendable.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        if (!isTaken(candidate))
            return candidate;
    }
}

namespace {

constexpr qint64 FileChunkBytes = 64 * 1024;

SendResult failure(const QString &text = QString())
{
    return SendResult{false, text};
}

// One file of the attachment folder, offered with "FILE!" under `wireName`.
// False only when the connection failed (`error` then says why); a file that
// did not arrive sets `refusal`.
bool sendFile(Channel &channel, WireReader &reader, const QString &folder, const QString &name,
              const QString &wireName, std::optional<FileRefusal> &refusal, QString &error,
              const std::function<void(qint64 bytes)> &sent)
{
    QFile file(QDir(folder).filePath(name));
    const QFileInfo info(file);
    const qint64 size = info.size();
    // What cannot be read or does not fit a 32-bit count is not offered.
    if (size > qint64(0xFFFFFFFF)) {
        refusal = FileRefusal::TooLargeToSend;
        return true;
    }
    if (size < 0 || !file.open(QIODevice::ReadOnly)) {
        refusal = FileRefusal::Unreadable;
        return true;
    }
    const quint32 dosTime = DateTimeToFileDate(QDateTimeToDateTime(info.lastModified()));

    QByteArray reply;
    const auto step = [&](bool written) {
        if (!written || !reader.ReadLine(reply)) {
            error = written ? reader.ErrorString() : channel.ErrorString();
            return false;
        }
        return true;
    };
    // Each step's "NO!" means something of its own.
    const auto refusedAs = [&](FileRefusal why) {
        if (reply == ReplyOK)
            return false;
        refusal = why;
        return true;
    };
    if (!step(WriteLine(channel, CommandFile)))
        return false;
    if (refusedAs(FileRefusal::NoMoreFiles))
        return true;
    if (!step(WriteUInt32(channel, quint32(size))))
        return false;
    if (refusedAs(FileRefusal::TooLarge))
        return true;
    if (!step(WriteLine(channel, wireName.toUtf8())))
        return false;
    if (refusedAs(FileRefusal::NameRefused))
        return true;
    if (!step(WriteUInt32(channel, dosTime)))
        return false;
    if (refusedAs(FileRefusal::Refused))
        return true;

    if (!WriteUInt32(channel, quint32(size))) {
        error = channel.ErrorString();
        return false;
    }
    QByteArray chunk;
    qint64 left = size;
    while (left > 0) {
        chunk = file.read(std::min(left, FileChunkBytes));
        if (chunk.isEmpty()) {
            // The count is on the wire already: the conversation cannot go on.
            error = QStringLiteral("Cannot read file %1: %2").arg(name, file.errorString().isEmpty()
                                                                            ? QStringLiteral("the file got shorter")
                                                                            : file.errorString());
            return false;
        }
        if (!channel.Write(chunk.constData(), chunk.size())) {
            error = channel.ErrorString();
            return false;
        }
        left -= chunk.size();
        sent(chunk.size());
    }
    // The next file follows whatever the receiver says; anything but "OK!"
    // means the file was not stored.
    if (!step(true))
        return false;
    refusedAs(FileRefusal::NotStored);
    return true;
}

} // namespace

SendResult RunSender(Channel &channel, const OutgoingSticker &sticker, TDateTime moment, const SendObserver &observer)
{
    WireReader reader(channel);
    QByteArray reply;
    // Sends, then reads the reply; false on a network failure.
    const auto exchange = [&](bool written) { return written && reader.ReadLine(reply); };
    const auto networkFailure = [&]() { return failure(reader.ErrorString()); };

    // The attachments, listed now so that the wait can show how far it got.
    QStringList names;
    SendProgress progress;
    const QDir folder(sticker.AttachmentFolder);
    if (!sticker.AttachmentFolder.isEmpty() && folder.exists()) {
        names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
        // Sent in the order the Delivery Manager lists them.
        std::sort(names.begin(), names.end(), AttachmentNameLess);
        for (const QString &name : names)
            progress.Total += std::max<qint64>(0, QFileInfo(folder.filePath(name)).size());
    }
    progress.Files = int(names.size());
    const auto report = [&] {
        if (observer)
            observer(progress);
    };
    report();

    if (!exchange(WriteLine(channel, IdentificationLine(sticker.FromPC, sticker.FromUser))))
        return networkFailure();
    if (reply != ReplyOK)
        return failure(AccessDeniedText);

    if (!exchange(WriteLine(channel, CommandShowSticker)))
        return networkFailure();
    if (reply != ReplyOK)
        return failure();

    const QString id = WireStickerID(channel.LocalAddress(), sticker.ColorIndex, moment);
    if (!exchange(WriteLine(channel, id.toUtf8())))
        return networkFailure();
    if (reply != ReplyOK)
        return failure();

    if (!exchange(WriteBlock(channel, pv::PackBytes(StickerText(sticker, id)))))
        return networkFailure();
    if (reply != ReplyOK)
        return failure();

    if (!exchange(WriteLine(channel, CommandAttachments)))
        return networkFailure();
    if (reply != ReplyOK) {
        SendResult refused{true, TransferredText + (sticker.HasAttachments ? AttachmentsRefusedText : QString())};
        for (const QString &name : names)
            refused.Undelivered.append({name, FileRefusal::NoAttachments});
        return refused;
    }

    SendResult result{true, TransferredText};
    // Names the receiver would refuse are changed, never onto a name this
    // sticker uses.
    QStringList taken = names;
    for (const QString &name : std::as_const(names)) {
        ++progress.File;
        progress.Name = name;
        report();
        const QString wireName = SendableName(name, taken);
        if (wireName != name)
            taken.append(wireName);
        std::optional<FileRefusal> refusal;
        QString error;
        const qint64 sentBefore = progress.Sent;
        const bool connected = sendFile(channel, reader, sticker.AttachmentFolder, name, wireName, refusal, error,
                                        [&](qint64 bytes) {
                                            progress.Sent += bytes;
                                            report();
                                        });
        if (!connected)
            return failure(error);
        // Progress counts a skipped file as done.
        progress.Sent = sentBefore + std::max<qint64>(0, QFileInfo(folder.filePath(name)).size());
        if (refusal)
            result.Undelivered.append({name, *refusal});
        else if (wireName != name)
            result.Renamed.append({name, wireName});
    }
    if (!WriteLine(channel, CommandNoFiles))
        return failure(channel.ErrorString());
    return result;
}

// ---- Receiver --------------------------------------------------------------------

namespace {

enum class Outcome {
    Ended,       // the conversation is over; the connection may go on
    CloseNow,    // the connection must be closed
};

// A received text is taken only when the note store keeps it whole: the
// note (in its line form and, when it has one, its exact form) within the
// store's bound for one value, every other line within the wire's line bound.
bool keptWhole(const QByteArray &text)
{
    bool noteSeen = false;
    bool exactSeen = false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const char *at = text.constData() + start;
        const qsizetype length = end - start;
        if (!noteSeen && length >= 5 && qstrnicmp(at, "note=", 5) == 0)
            noteSeen = true;
        else if (!exactSeen && length >= 9 && qstrnicmp(at, "notetext=", 9) == 0)
            exactSeen = true;
        else if (length > MaxLineBytes)
            return false;
        start = end + 1;
    }
    // The text the store will be given, as the hand-over reads it.
    const StickerValues values(text);
    const QString note = values.Has(QStringLiteral("NoteText"))
        ? NoteFromExactForm(values.Value(QStringLiteral("NoteText")))
        : ExpandLineBreaks(values.Value(QStringLiteral("Note")));
    return pv::NoteFitsStore(note);
}

// What one conversation wrote, removed again unless it was handed over.
// Attachments arrive in a staging folder and move into place only at the
// hand-over, so a program killed meanwhile leaves nothing start-up keeps.
class Leftovers
{
public:
    QString pvnPath;
    QString folder;      // where the attachments are now
    QString finalFolder; // where they go at the hand-over
    QString staging;     // the staging folder, removed once empty
    bool folderCreated = false;
    bool keep = false;
    int *aborted = nullptr;

    ~Leftovers()
    {
        if (keep || (pvnPath.isEmpty() && !folderCreated))
            return;
        if (!pvnPath.isEmpty())
            QFile::remove(pvnPath);
        if (folderCreated && DeleteFolder(folder))
            QDir().rmdir(staging);
        if (aborted)
            ++*aborted;
    }

    // Moves the attachments into place.
    void Place()
    {
        if (folderCreated && QDir().rename(folder, finalFolder)) {
            folder = finalFolder;
            QDir().rmdir(staging);
        }
    }

    // Makes the staging folder of this sticker (twice, should another
    // conversation have removed the empty staging folder meanwhile). Only
    // this conversation stages under its claimed ID.
    void MakeFolder()
    {
        if (!folderCreated && (QDir().mkpath(folder) || QDir().mkpath(folder)))
            folderCreated = true;
    }
};

class Conversation
{
public:
    Conversation(Channel &channel, WireReader &reader, const ReceiverHooks &hooks, ReceiverStats &stats)
        : m_channel(channel), m_reader(reader), m_hooks(hooks), m_stats(stats)
    {
    }

    ~Conversation()
    {
        if (!m_claimedID.isEmpty() && m_hooks.ReleaseID)
            m_hooks.ReleaseID(m_claimedID);
    }

    Outcome Run(const QByteArray &identificationLine);

private:
    bool reply(const QByteArray &line) { return WriteLine(m_channel, line); }
    // A refusal ends the conversation; one that does not reach the peer ends
    // the connection.
    Outcome refuse(const QByteArray &line) { return reply(line) ? Outcome::Ended : Outcome::CloseNow; }
    Outcome receiveAttachments(const ReceiverSettings &settings, Leftovers &leftovers, bool &failed);
    bool storeFile(const QString &path, quint32 size, bool &readFailed);

    Channel &m_channel;
    WireReader &m_reader;
    const ReceiverHooks &m_hooks;
    ReceiverStats &m_stats;
    QString m_claimedID;
};

Outcome Conversation::Run(const QByteArray &identificationLine)
{
    // 1-3: who is calling, and are they welcome.
    const std::optional<Identity> who = DecodeIdentification(identificationLine);
    if (!who)
        return refuse(ReplyError);
    const std::optional<ReceiverSettings> settings =
        m_hooks.Admit ? m_hooks.Admit(*who, m_hooks.PeerAddress) : std::nullopt;
    if (!settings)
        return refuse(ReplyNO);
    if (!reply(ReplyOK))
        return Outcome::CloseNow;

    // 4: the command.
    QByteArray line;
    if (!m_reader.ReadLine(line))
        return Outcome::CloseNow;
    if (AsciiUpper(line) != CommandShowSticker)
        return refuse(ReplyUnknownCommand);
    if (!reply(ReplyOK))
        return Outcome::CloseNow;

    // 5: the ID, and the free name the sticker is stored under.
    if (!m_reader.ReadLine(line))
        return Outcome::CloseNow;
    const QString wireID = WireText(line);
    if (!IsPlainName(wireID))
        return refuse(ReplyError);
    m_claimedID = m_hooks.ClaimID ? m_hooks.ClaimID(wireID) : wireID;
    if (m_claimedID.isEmpty() || !IsPlainName(m_claimedID + ReceivedFileExtension))
        return refuse(ReplyError);
    if (!reply(ReplyOK))
        return Outcome::CloseNow;

    // 6: the sticker block, stored as <ID>.pvn with this side's RemoteIP.
    Leftovers leftovers;
    leftovers.aborted = &m_stats.Aborted;
    leftovers.folder = QDir(m_hooks.Folder).filePath(StagingFolderName + QLatin1Char('/') + m_claimedID);
    leftovers.finalFolder = QDir(m_hooks.Folder).filePath(m_claimedID);
    leftovers.staging = QDir(m_hooks.Folder).filePath(StagingFolderName);
    quint32 blockSize = 0;
    if (!m_reader.ReadUInt32(blockSize))
        return Outcome::CloseNow;
    if (blockSize > MaxStickerBlockBytes) {
        // Nothing of it is read: the stream is out of step from here on.
        reply(ReplyError);
        return Outcome::CloseNow;
    }
    QByteArray block;
    if (!m_reader.ReadInto(blockSize, [&block](const char *data, qint64 n) { block.append(data, n); }))
        return Outcome::CloseNow;
    QByteArray text;
    if (!block.isEmpty() && !pv::UnpackBytes(block, text, MaxStickerTextBytes))
        return refuse(ReplyError);
    block.clear();
    // Stored as UTF-8 whatever the sender's encoding.
    if (!text.isEmpty()) {
        text = WireText(text).toUtf8();
        if (text.size() > MaxStickerTextBytes)
            return refuse(ReplyError);
    }
    // Answering "OK!" promises the note comes back whole after a restart.
    if (!keptWhole(text))
        return refuse(ReplyError);
    // The sticker is named by its folder: an ID inside the text cannot point
    // it at another sticker's attachments.
    text = DropKeys(text, {QStringLiteral("RemoteIP"), QStringLiteral("ID")});
    text += "ID=" + m_claimedID.toUtf8() + "\r\n";
    text += "RemoteIP=" + m_hooks.PeerAddress.toUtf8();
    leftovers.pvnPath = QDir(m_hooks.Folder).filePath(m_claimedID + ReceivedFileExtension);
    {
        QFile file(leftovers.pvnPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            return refuse(ReplyError);
    }
    text.clear();
    if (!reply(ReplyOK))
        return Outcome::CloseNow;

    // 7-8: the attachments.
    if (!m_reader.ReadLine(line))
        return Outcome::CloseNow;
    if (line == CommandAttachments) {
        if (!settings->AllowAttachments) {
            if (!reply(ReplyNO))
                return Outcome::CloseNow;
        } else {
            bool failed = false;
            const Outcome outcome = receiveAttachments(*settings, leftovers, failed);
            if (failed)
                return outcome;
        }
    }

    // 9: the attachments go into place, then the hand-over.
    leftovers.Place();
    const bool made = m_hooks.HandOver && m_hooks.HandOver(leftovers.pvnPath);
    // The hand-over deletes the file (one it could not take is removed here);
    // a sticker made from it owns the folder.
    leftovers.keep = made;
    if (made)
        ++m_stats.HandedOver;
    return Outcome::Ended;
}

Outcome Conversation::receiveAttachments(const ReceiverSettings &settings, Leftovers &leftovers, bool &failed)
{
    failed = true;
    if (!reply(ReplyOK))
        return Outcome::CloseNow;
    const quint64 maxSize = quint64(quint32(settings.MaxFileSize)) * 1024;
    int received = 0;
    QByteArray line;
    for (;;) {
        if (!m_reader.ReadLine(line))
            return Outcome::CloseNow;
        if (line == CommandNoFiles)
            break;
        if (line != CommandFile)
            continue;
        if (received >= settings.FilesCount) {
            if (!reply(ReplyNO))
                return Outcome::CloseNow;
            continue;
        }
        quint32 size = 0;
        if (!reply(ReplyOK) || !m_reader.ReadUInt32(size))
            return Outcome::CloseNow;
        if (size > maxSize) {
            if (!reply(ReplyNO))
                return Outcome::CloseNow;
            continue;
        }
        if (!reply(ReplyOK))
            return Outcome::CloseNow;
        leftovers.MakeFolder();
        if (!m_reader.ReadLine(line))
            return Outcome::CloseNow;
        const QString name = WireText(line);
        if (!IsPlainName(name)) {
            if (!reply(ReplyNO))
                return Outcome::CloseNow;
            continue;
        }
        quint32 dosTime = 0;
        if (!reply(ReplyOK) || !m_reader.ReadUInt32(dosTime) || !reply(ReplyOK))
            return Outcome::CloseNow;

        const QString path = QDir(leftovers.folder).filePath(name);
        if (QFileInfo::exists(path))
            QFile::rename(path, QDir(leftovers.folder).filePath(QLatin1Char('~') + name));

        quint32 count = 0;
        if (!m_reader.ReadUInt32(count))
            return Outcome::CloseNow;
        if (count != size) {
            reply(ReplyError);
            return Outcome::CloseNow;
        }
        bool readFailed = false;
        const bool stored = storeFile(path, size, readFailed);
        if (readFailed)
            return Outcome::CloseNow;
        if (!reply(stored ? ReplyOK : ReplyError))
            return Outcome::CloseNow;
        if (stored) {
            ++received;
            ++m_stats.FilesStored;
            TDateTime when = 0;
            if (TryFileDateToDateTime(dosTime, &when)) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    file.setFileTime(DateTimeToQDateTime(when), QFileDevice::FileModificationTime);
            }
        }
    }
    failed = false;
    return Outcome::Ended;
}

bool Conversation::storeFile(const QString &path, quint32 size, bool &readFailed)
{
    QFile file(path);
    bool writing = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The bytes are read to the end even when they cannot be stored, so the
    // conversation stays in step.
    readFailed = !m_reader.ReadInto(size, [&](const char *data, qint64 n) {
        if (writing && file.write(data, n) != n)
            writing = false;
    });
    if (writing && !file.flush())
        writing = false;
    file.close();
    if (readFailed || !writing) {
        QFile::remove(path);
        return false;
    }
    return true;
}

} // namespace

ReceiverStats RunReceiver(Channel &channel, const ReceiverHooks &hooks)
{
    ReceiverStats stats;
    WireReader reader(channel);
    QByteArray line;
    while (reader.ReadLine(line)) {
        Conversation conversation(channel, reader, hooks, stats);
        if (conversation.Run(line) == Outcome::CloseNow)
            break;
    }
    return stats;
}

} // namespace pv::net
