#pragma once
// Small routines shared by most of the program: shell hand-offs, hexadecimal
// text, file sizes, folder removal and the stored font-style code.
#include <QByteArray>
#include <QFlags>
#include <QFont>
#include <QLocale>
#include <QString>
#include <QUrl>

// Opens a file, folder or web address with the desktop's handler. Failures
// (no handler for it) are not reported.
void ShellOpen(const QString &target);

// Starts a new mail message to `address` with `subject` in the user's mail
// program. Failures are not reported.
void OpenMailTo(const QString &address, const QString &subject);

// The value of one hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(QChar c);

// Each byte as two upper-case hexadecimal digits.
QString BytesToHex(const QByteArray &data);

// Reverse of BytesToHex. Any pair that is not hexadecimal makes the whole
// result empty. A one-digit text gives one byte; a longer odd-length text
// ignores its last digit. Touches nothing but its argument (called from
// connection threads).
QByteArray HexToBytes(const QString &text);

// Size in bytes of the file at `path`, 0 for a folder, -1 when nothing is there.
qint64 FileSizeOf(const QString &path);

// Display text of a byte count: "1,024 Bytes", "1.0 KB", "1.5 MB", "2.0 GB".
QString FormatFileSize(qint64 size, const QLocale &locale = QLocale());

// Deletes the files of a folder (not its sub-folders) and then the folder.
// Returns whether the folder is gone: false when it is missing, when a file
// cannot be deleted or when sub-folders remain. Symbolic links inside are
// removed as links; a folder path that is itself a link is refused.
bool DeleteFolder(const QString &path);

// The font-style set of the stored style code.
enum class TFontStyle {
    fsBold = 0x1,
    fsItalic = 0x2,
    fsUnderline = 0x4,
    fsStrikeOut = 0x8,
};
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

// 0 regular, 1 italic, 2 bold, 3 bold italic; any other code is regular.
TFontStyles StyleFromIndex(int code);
// The code of a style set; a set with underline or strike-out gives 0.
int IndexFromStyle(TFontStyles style);

// The same mapping on a QFont's bold, italic, underline and strike-out.
TFontStyles FontStyles(const QFont &font);
void SetFontStyles(QFont &font, TFontStyles style);
int IndexFromStyle(const QFont &font);

namespace pv {

// The mailto address that OpenMailTo hands to the desktop. The subject is
// percent-encoded and the address cannot add header fields of its own.
QUrl MailToUrl(const QString &address, const QString &subject);

// The address that ShellOpen hands to the desktop.
QUrl ShellOpenUrl(const QString &target);

// A tool tip that shows `text` as it is. Qt shows a tool tip as rich text
// when it looks like markup, so a text from elsewhere (a sender's name, a
// note) that does is handed over as an HTML paragraph of its escaped
// characters; any other text is returned unchanged.
QString PlainToolTip(const QString &text);

} // namespace pv
