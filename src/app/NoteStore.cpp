/*
 * Turns the list of notes into numbered key groups of an ini section and back, with the number of
 * notes kept under a count key of its own. Saving empties the section, writes the count and then
 * one group per note. Loading reads the count, looks up which groups have any key at all and
 * builds the list in index order. Times are stored as text in the given locale, so a store has to
 * be read with the locale it was written with.
 */
#include "app/NoteStore.h"

#include "platform/IniFile.h"

#include <QSet>

namespace pv {

namespace {

// Field names of a note group; each key is the name followed by the note's number.
constexpr const char *GroupFields[] = {
    "Note", "FormStatus", "PosStatus", "VisibleStatus", "Left", "Top", "Created",
    "ColorIndex", "ID", "AlphaBlend", "AlarmEnabled", "RemoteIP", "FromUser",
    "AlarmTime", "ExpiredTime", "NoticeCount", "ExpIndex", "PlaySound", "SoundFile",
    "ScreenCenter", "BlinkIcon",
};

// Builds "<field><index>" keys for one group without re-formatting the number each time.
class GroupKeys
{
public:
    explicit GroupKeys(int index)
        : m_suffix(QString::number(index))
    {
    }
    // With index 12, key("Left") gives "Left12".
    QString operator()(const char *field) const { return QLatin1String(field) + m_suffix; }

private:
    QString m_suffix;
};

// Numbers of the groups that have at least one key, found from the key
// names the way a read finds them: a known field name, any case, followed by
// a decimal number without leading zeros.
QSet<int> presentGroups(const IniFile &ini, int below)
{
    QSet<QString> fields;
    for (const char *field : GroupFields)
        fields.insert(QString::fromLatin1(field).toCaseFolded());

    QSet<int> present;
    const QStringList keys = ini.ReadSection(NoteStoreSection);
    for (const QString &key : keys) {
        // Scans back over the trailing digits: for "Left12" it stops at digits = 4, so the name is
        // "Left" and length is 2.
        qsizetype digits = key.size();
        while (digits > 0 && key[digits - 1] >= u'0' && key[digits - 1] <= u'9')
            --digits;
        const qsizetype length = key.size() - digits;
        // At most nine digits get through, and 999999999 still fits an int, so toInt() below
        // cannot overflow.
        if (length == 0 || length > 9) // longer numbers lie beyond any group read
            continue;
        // "Left07" would convert to 7, yet readGroup asks for "Left7" and would find nothing. A
        // single "0" has length 1 and passes, as group 0 needs.
        if (length > 1 && key[digits] == u'0')
            continue;
        if (!fields.contains(key.left(digits).toCaseFolded()))
            continue;
        const int index = key.mid(digits).toInt();
        if (index < below)
            present.insert(index);
    }
    return present;
}

// Gives 0 for a missing key, for empty text and for text that does not parse in this locale.
TDateTime readDateTime(const IniFile &ini, const QString &key, const QLocale &locale)
{
    const QString text = ini.ReadString(NoteStoreSection, key, QString());
    return text.isEmpty() ? 0 : StrToDateTimeDef(text, 0, locale);
}

// A key that is missing takes the default given here, so a group holding only "Left3" still
// becomes a note, with Top -1, AlphaBlend on and PosStatus 1.
StoredNote readGroup(const IniFile &ini, int index, const QLocale &locale)
{
    const GroupKeys key(index);
    const QString section = NoteStoreSection;
    StoredNote n;
    StoredAlarm &a = n.Alarm;

    a.AlarmEnabled = ini.ReadBool(section, key("AlarmEnabled"), false);
    a.PlaySound = ini.ReadBool(section, key("PlaySound"), false);
    a.SoundFile = ini.ReadString(section, key("SoundFile"), QString());
    // writeGroup stores these three only for an enabled alarm; otherwise they keep the initial
    // values of StoredAlarm.
    if (a.AlarmEnabled) {
        a.AlarmTime = readDateTime(ini, key("AlarmTime"), locale);
        a.ExpiredTime = readDateTime(ini, key("ExpiredTime"), locale);
        a.NoticeCount = static_cast<quint16>(ini.ReadInteger(section, key("NoticeCount"), 0));
    }
    a.BlinkIcon = ini.ReadBool(section, key("BlinkIcon"), false);
    a.ScreenCenter = ini.ReadBool(section, key("ScreenCenter"), false);

    n.VisibleStatus = ini.ReadInteger(section, key("VisibleStatus"), 0);
    n.Left = ini.ReadInteger(section, key("Left"), -1);
    n.Top = ini.ReadInteger(section, key("Top"), -1);
    n.Created = ini.ReadString(section, key("Created"), QString());
    // Written only along with an enabled alarm, so a note without one comes back with 0.
    n.ExpIndex = ini.ReadInteger(section, key("ExpIndex"), 0);
    n.ColorIndex = ini.ReadInteger(section, key("ColorIndex"), 0);
    n.ID = ini.ReadString(section, key("ID"), QString());
    n.AlphaBlend = ini.ReadBool(section, key("AlphaBlend"), true);
    n.RemoteIP = ini.ReadString(section, key("RemoteIP"), QString());
    n.FromUser = ini.ReadString(section, key("FromUser"), QString());
    n.PosStatus = ini.ReadInteger(section, key("PosStatus"), 1);
    n.FormStatus = ini.ReadInteger(section, key("FormStatus"), 1);
    n.Note = StoredTextToNote(ini.ReadString(section, key("Note"), QString()));
    return n;
}

// Leaves out the sender and alarm keys that do not apply, so it relies on the section having been
// erased: an old key of the same number would otherwise be read back as part of this note.
void writeGroup(IniFile &ini, int index, const StoredNote &n, const QLocale &locale)
{
    const GroupKeys key(index);
    const QString section = NoteStoreSection;
    const StoredAlarm &a = n.Alarm;

    ini.WriteString(section, key("Note"), NoteToStoredText(n.Note));
    // A 0 is stored as 1, the value readGroup also assumes when the key is missing.
    ini.WriteInteger(section, key("FormStatus"), n.FormStatus == 0 ? 1 : n.FormStatus);
    ini.WriteInteger(section, key("PosStatus"), n.PosStatus);
    ini.WriteInteger(section, key("VisibleStatus"), n.VisibleStatus);
    ini.WriteInteger(section, key("Left"), n.Left);
    ini.WriteInteger(section, key("Top"), n.Top);
    ini.WriteString(section, key("Created"), n.Created);
    ini.WriteInteger(section, key("ColorIndex"), n.ColorIndex);
    ini.WriteString(section, key("ID"), n.ID);
    ini.WriteBool(section, key("AlphaBlend"), n.AlphaBlend);
    ini.WriteBool(section, key("AlarmEnabled"), a.AlarmEnabled);
    // FromUser depends on RemoteIP: without an address neither is stored, and both read back
    // empty.
    if (!n.RemoteIP.isEmpty()) {
        ini.WriteString(section, key("RemoteIP"), n.RemoteIP);
        ini.WriteString(section, key("FromUser"), n.FromUser);
    }
    if (a.AlarmEnabled) {
        ini.WriteString(section, key("AlarmTime"), DateTimeToStr(a.AlarmTime, locale));
        ini.WriteString(section, key("ExpiredTime"), DateTimeToStr(a.ExpiredTime, locale));
        ini.WriteInteger(section, key("NoticeCount"), a.NoticeCount);
        ini.WriteInteger(section, key("ExpIndex"), n.ExpIndex);
    }
    ini.WriteBool(section, key("PlaySound"), a.PlaySound);
    ini.WriteString(section, key("SoundFile"), a.SoundFile);
    ini.WriteBool(section, key("ScreenCenter"), a.ScreenCenter);
    ini.WriteBool(section, key("BlinkIcon"), a.BlinkIcon);
}

} // namespace

// Puts a note on a single line, as an ini value needs: "a\r\nb" becomes "a^^b". A carriage return
// leaves no mark, so line ends come back as bare line feeds.
QString NoteToStoredText(const QString &text)
{
    QString stored = text;
    stored.replace(u'\n', QLatin1String("^^"));
    stored.remove(u'\r');
    return stored;
}

QString StoredTextToNote(const QString &stored)
{
    // One left-to-right pass leaves no "^^" behind, so it equals replacing
    // from the start until none is left.
    QString text = stored;
    // Pairs are taken from the left: "a^^^b" becomes "a", a line break and "^b".
    text.replace(QLatin1String("^^"), QLatin1String("\n"));
    return text;
}

// Changes only the ini object; SaveNoteStore calls Save afterwards to put the result on disk.
void WriteNoteStore(IniFile &ini, const QList<StoredNote> &notes, bool autoSave, const QLocale &locale)
{
    // Going from five notes to three would otherwise leave groups 3 and 4 behind, as well as
    // optional keys of the groups written again.
    ini.EraseSection(NoteStoreSection);
    // With autoSave off the store ends up with no groups and a count of 0, so the next load
    // returns an empty list.
    if (!autoSave) {
        ini.WriteInteger(NoteCountSection, NoteCountKey, 0);
        return;
    }
    // The count is taken once, so it always matches the groups written below.
    const int count = int(notes.size());
    ini.WriteInteger(NoteCountSection, NoteCountKey, count);
    for (int i = 0; i < count; ++i)
        writeGroup(ini, i, notes[i], locale);
}

QList<StoredNote> ReadNoteStore(const IniFile &ini, const QLocale &locale)
{
    int count = ini.ReadInteger(NoteCountSection, NoteCountKey, 0);
    if (count <= 0)
        return {};
    // Bounds the loop below and the groups looked up, however large a number the file holds.
    if (count > MaxStoredNotes)
        count = MaxStoredNotes;

    const QSet<int> present = presentGroups(ini, count);
    QList<StoredNote> notes;
    // An upper bound for the result: a count of 1000 with 3 groups present reserves at most 3 +
    // MaxEmptyStoredNotes entries.
    notes.reserve(qMin(count, int(present.size()) + MaxEmptyStoredNotes));
    int empty = 0;
    // List order follows the group numbers. Once the allowance of empty notes is used up, further
    // gaps are skipped, so a later note's place in the list can be lower than its group number.
    for (int i = 0; i < count; ++i) {
        if (present.contains(i)) {
            notes.append(readGroup(ini, i, locale));
        } else if (empty < MaxEmptyStoredNotes) {
            // Nothing of this note was written: it comes back empty, at a random place.
            notes.append(StoredNote{});
            ++empty;
        }
    }
    return notes;
}

// The result and the error text are those of Save; the steps before it report nothing.
bool SaveNoteStore(const QString &fileName, const QList<StoredNote> &notes, bool autoSave, QString *error,
                   const QLocale &locale)
{
    IniFile ini(fileName);
    WriteNoteStore(ini, notes, autoSave, locale);
    return ini.Save(error);
}

// The count decides: a file without the count key gives an empty list even when it holds groups.
QList<StoredNote> LoadNoteStore(const QString &fileName, const QLocale &locale)
{
    const IniFile ini(fileName);
    return ReadNoteStore(ini, locale);
}

} // namespace pv
