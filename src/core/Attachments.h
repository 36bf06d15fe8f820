#pragma once
// The attachment store of one sticker: a folder named by the sticker's ID in
// DocumentsDataFolder, holding one packed file (see PackedStream.h) per
// attached file, under the attached file's own name. The stored file carries
// the source's last-write time at the two-second precision of a DOS
// date-time.
//
// The sticker passes a small value, not itself:
//
//   QStringList AttachmentNames;             // owned by the sticker
//   pv::StickerAttachments store{pv::AttachmentFolder(ID), AttachmentNames,
//                                [this] { updateAttachIcon(); }};
//   if (AddAttachment(store, path)) ...      // may ask to replace
//   if (RemoveAttachment(store, name)) ...
//
//   bool AddAttachment(const pv::StickerAttachments &sticker,
//                      const QString &sourcePath[, const pv::AttachPrompts &])
//       Packs the file into the folder (made with missing parents when
//       needed). An existing attachment of that name is replaced only after
//       the replace question is answered Yes. The packing runs through
//       the prompts' `RunJob` (a worker thread and a progress window with
//       "Cancel" in the program). A failure shows the error box naming the
//       file and the system's reason; a failure or a cancel leaves the list
//       and any earlier stored file unchanged and no partial file. On
//       success the name joins `Names` once. `Changed` runs in every case.
//   pv::AddResult pv::AttachFile(sticker, sourcePath, prompts)
//       The same, telling a cancel apart, so that a caller attaching
//       several files stops at a cancel.
//   bool RemoveAttachment(const pv::StickerAttachments &sticker,
//                         const QString &name)
//       Deletes the stored file; only then drops `name` from `Names`.
//       False when the file is missing or the name is not acceptable.
//
// Names: a stored name is a plain file name: not empty, not "." or "..", nor
// made of dots only, without "/" or NUL. Anything else is refused, so no
// name can reach outside the sticker's folder.
//
// The questions and error boxes go through pv::AttachPrompts; the program's
// own, message boxes, are in common/AttachmentPrompts.h. All of this runs on the user-interface thread.
//
// While a question is open or a file is packed, the program goes on
// handling events, so the sticker may close meanwhile: a store whose
// `Owner` is set and has gone is left alone afterwards (its names and
// `Changed` are not touched, and no error box is shown).
//
// Listing: pv::AttachmentFiles(folder) gives the stored files in the one
// order every list of attachments shows, by name (see AttachmentNameLess).
#include "core/AttachmentOrder.h"
#include "core/FileJob.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pv {

// What AddAttachment and RemoveAttachment need of a sticker.
struct StickerAttachments {
    QString Folder;               // DocumentsDataFolder + ID + "/"
    QStringList &Names;           // the sticker's AttachmentNames
    std::function<void()> Changed = {}; // refreshes the attachment icon; may be empty
    QPointer<QObject> Owner = {};       // the sticker window, when the names are its own
};

enum class AddResult { Stored, NotStored, Cancelled };

struct AttachPrompts {
    // Yes/No question; true for Yes.
    std::function<bool(const QString &question)> AskReplace;
    // Error box with one OK button.
    std::function<void(const QString &message)> ShowError;
    // Runs the packing; empty: at once on this thread, without a window.
    JobRunner RunJob;
};


// DocumentsDataFolder + id + "/"; empty when the data folder is not set yet
// or `id` is not an acceptable name.
QString AttachmentFolder(const QString &id);

bool IsAttachmentName(const QString &name);

// The question asked before an attachment is replaced.
QString ReplaceQuestion(const QString &fileName);

AddResult AttachFile(const StickerAttachments &sticker, const QString &sourcePath,
                     const AttachPrompts &prompts);

// The plain files of an attachment folder in that order; nothing when the
// folder does not exist (or `folder` is empty).
std::optional<QStringList> AttachmentFiles(const QString &folder);
// Where `name` goes in `names` (already in that order) to keep the order.
qsizetype AttachmentInsertPos(const QStringList &names, const QString &name);

} // namespace pv

bool AddAttachment(const pv::StickerAttachments &sticker, const QString &sourcePath,
                   const pv::AttachPrompts &prompts);
bool RemoveAttachment(const pv::StickerAttachments &sticker, const QString &name);
