#pragma once
// The note store: every open note as one group of keys in the Winlist section
// of sticker.ini, with the number of groups in Configuration/wincount.
//
// These functions only translate between the stored values of the notes and
// the INI file in memory; the main form gathers the values from its stickers
// (and turns read notes back into stickers). The file itself is replaced in
// one atomic step by IniFile::Save, so a failed or interrupted save leaves
// the previous store complete on disk.
#include "core/DateTime.h"
#include "core/NoteRecord.h"

#include <QList>
#include <QLatin1StringView>
#include <QLocale>
#include <QString>

class IniFile;

namespace pv {

// Exactly the values the store keeps of one note: the note record. The
// caller puts the text as the sticker holds it (real line breaks) in Note,
// and for a slid note (PosStatus 2) the left edge it had before sliding in
// Left, so it slides back to the same place after a restart. FormStatus 0 is
// written as 1, ExpIndex only with an enabled alarm (always read), FromUser
// only together with RemoteIP, StayOnTop only for a note that is not on top
// (absent reads as on top).
using StoredNote = NoteRecord;
using StoredAlarm = TAlarmRecord;

// Section and key names of the store.
inline constexpr QLatin1StringView NoteStoreSection("Winlist");
inline constexpr QLatin1StringView NoteCountSection("Configuration");
inline constexpr QLatin1StringView NoteCountKey("wincount");

// A wincount above this reads as this many notes, and a negative one as
// none: a damaged or hand-edited count can never make start-up loop for
// long or fill memory. Far more notes than a desktop can hold.
inline constexpr int MaxStoredNotes = 10000;
// Groups that are missing altogether (a count larger than the groups
// written) come back as empty notes at random places; at most this many of
// them, so a huge count over a small store cannot flood the desktop.
inline constexpr int MaxEmptyStoredNotes = 100;

// The stored form of a note text: every LF becomes "^^", then every CR goes.
// A text this form cannot give back ("^^" typed, "^" before a line break,
// blanks at its ends) is also written in its exact form, as NoteText<i>
// (NoteExactForm), which reading prefers.
QString NoteToStoredText(const QString &text);
// Back from the stored form: every "^^", from the start, becomes one LF.
QString StoredTextToNote(const QString &stored);

// Erases Winlist and writes wincount and one group per note, in list order,
// with the keys in their fixed order and under their conditions. With
// autoSave off only wincount = 0 is written, so no note survives a restart.
// Memory only: IniFile::Save puts the result on disk.
void WriteNoteStore(IniFile &ini, const QList<StoredNote> &notes, bool autoSave,
                    const QLocale &locale = QLocale());

// Reads the notes in stored order, each missing key with its default. The
// alarm times and the notice count are read only when AlarmEnabled is 1; a
// date-time comes from its exact key (AlarmTimeISO<i>, ExpiredTimeISO<i>)
// when there is one, else from the locale's text under this locale or any
// other; one that reads under none is 0. The count is
// bounded by MaxStoredNotes and MaxEmptyStoredNotes.
QList<StoredNote> ReadNoteStore(const IniFile &ini, const QLocale &locale = QLocale());

// The whole save: loads the file at fileName, writes the store into it and
// replaces the file atomically. On failure returns false with
// "Unable to write to <file>" in *error and the previous file untouched.
bool SaveNoteStore(const QString &fileName, const QList<StoredNote> &notes, bool autoSave,
                   QString *error = nullptr, const QLocale &locale = QLocale());
// Loads the file at fileName and reads the store; a missing file gives no notes.
QList<StoredNote> LoadNoteStore(const QString &fileName, const QLocale &locale = QLocale());

} // namespace pv
