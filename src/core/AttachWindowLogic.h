#pragma once
// What the attachments window decides without a window: where it docks under
// its sticker, the rows it lists, the save dialog's filter entries, which rows
// a deletion drops and how an attachment is extracted safely.
#include "core/PackedStream.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pv {

struct StickerAttachments;

// ---- Docking ---------------------------------------------------------------------

// The window hangs under its sticker: the sticker's left, the sticker's top
// plus its client height.
QPoint AttachWindowPos(QPoint stickerPos, int stickerClientHeight);
// Where the sticker goes when its attachments window was moved to `windowPos`.
QPoint StickerPosForAttachWindow(QPoint windowPos, int stickerClientHeight);

// Where a window of `size` goes for a sticker whose frame is `sticker`, kept
// inside the work area `screen`: under the sticker when it fits there, else
// above it when it fits there, else as low as the screen allows; moved
// sideways only as far as needed to stay on the screen. An empty `screen`
// (none known) gives the place under the sticker.
QPoint AttachWindowPlace(const QRect &sticker, QSize size, const QRect &screen);

// ---- View styles -----------------------------------------------------------------

// The sticker keeps the style as a byte: 0 icons, 2 list, 3 details.
enum class AttachViewStyle { Icons = 0, List = 2, Details = 3 };
// Any other stored value reads as List.
AttachViewStyle AttachViewStyleFrom(int value);

// ---- Rows ------------------------------------------------------------------------

struct AttachRow
{
    QString Caption;   // the file name, exactly as it is
    qint64 Size = 0;   // bytes of the file as attached (not as packed)
    QString SizeText;  // FormatFileSize of Size
    QString TypeName;  // the desktop's name for the file type
    QString IconName;  // icon theme name for the type (may be missing from the theme)
    QString GenericIconName;
};

// The row of a plain file (a source just attached). Type and icon come from
// the file name alone.
AttachRow AttachRowFor(const QString &path);
// The row of a stored attachment: its size is the one the packed file's
// length field gives, the file's size before packing (a stored file whose
// field cannot be read shows its own size). Type and icon by the name, as
// the packed contents say nothing of the type.
AttachRow StoredAttachRow(const QString &storedPath);
// The rows of an attachment folder, in the one order of attachment lists
// (pv::AttachmentFiles); none when the folder does not exist.
QList<AttachRow> StoredAttachRows(const QString &folder);

// ---- Details columns -------------------------------------------------------------

struct DetailsColumns
{
    int Name = 210;
    int Size = 90;
    int Type = 94;
};

// The Details columns in a view `available` pixels wide: 210, 90 and 94
// when they fit. Narrower, all three stay in view: "Size" as wide as its
// widest text needs (`sizeNeeded`, at most 90), "Name" and "Type" share the
// rest two to one ("Type" at most 94); below a few pixels each keeps 1.
DetailsColumns FitDetailsColumns(int available, int sizeNeeded);

// ---- Extracting ------------------------------------------------------------------

// The extension of a caption as the save dialog sees it: from the last dot
// on, "" when there is none.
QString CaptionExtension(const QString &caption);

// The two filter entries of the save dialog for a row, in Qt's
// "Name (mask)" form: the row's type with its own extension, then all files.
QStringList ExtractFilters(const QString &typeName, const QString &caption);
inline const QString AllFilesFilter = QStringLiteral("All Files (*)");

// Where a row extracts to inside `folder`; nothing when the caption is not a
// plain file name (it would reach outside the folder).
std::optional<QString> ExtractTarget(const QString &folder, const QString &caption);

// Unpacks a stored attachment to `target`. The bytes go to a temporary file
// beside the target that replaces it only when complete: a failure (folder
// not writable, disk full) leaves an existing target as it was and no
// partial file. A link at the target is replaced, not followed. The file gets
// the stored file's last-write time. `reason` receives the system's message.
// `progress` may stop it (a failure that leaves the target as it was).
bool ExtractAttachment(const QString &storedPath, const QString &target, QString *reason = nullptr,
                       const StreamProgress &progress = {});

// The error box of a failed extraction.
QString CannotCreateMessage(const QString &path);
// The question before an existing file is replaced by "Extract All...".
QString ReplaceExistingQuestion(const QString &path);

// ---- Deleting --------------------------------------------------------------------

// "Delete..." removes every selected attachment (one question for all).
// Returns the captions whose stored file is gone afterwards: exactly the rows
// the list drops. A file that could not be deleted keeps its row; a name
// whose file had already gone is dropped from the list and from the names.
QStringList DeleteAttachments(const StickerAttachments &store, const QStringList &captions);

} // namespace pv
