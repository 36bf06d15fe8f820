#include "core/NoteStore.h"

#include "core/IniFile.h"
#include "core/StickerLayout.h"

#include <QMutexLocker>
#include <QHash>

#include <memory>
#include <vector>

namespace pv {

namespace {

// Fields of a note group in the order they are written; each key is the
// field name followed by the note's number.
enum Field
{
    FNote, FNoteText, FFormStatus, FPosStatus, FVisibleStatus, FLeft, FTop, FCreated, FColorIndex, FID,
    FAlphaBlend, FAlarmEnabled, FRemoteIP, FFromUser, FAlarmTime, FAlarmTimeISO, FExpiredTime,
    FExpiredTimeISO, FNoticeCount,
    FExpIndex, FPlaySound, FSoundFile, FScreenCenter, FBlinkIcon, FStayOnTop, FieldCount
};
constexpr const char *FieldNames[FieldCount] = {
    "Note", "NoteText", "FormStatus", "PosStatus", "VisibleStatus", "Left", "Top", "Created",
    "ColorIndex", "ID", "AlphaBlend", "AlarmEnabled", "RemoteIP", "FromUser",
    "AlarmTime", "AlarmTimeISO", "ExpiredTime", "ExpiredTimeISO", "NoticeCount", "ExpIndex", "PlaySound", "SoundFile",
    "ScreenCenter", "BlinkIcon", "StayOnTop",
};

// Builds "<field><index>" keys for one group without re-formatting the number each time.
class GroupKeys
{
public:
    explicit GroupKeys(int index)
        : m_suffix(QString::number(index))
    {
    }
    QString operator()(Field field) const { return QLatin1String(FieldNames[field]) + m_suffix; }

private:
    QString m_suffix;
};

// The values of one group as they stand in the file (already cut to the
// longest value a read hands back); a field without a key stays absent.
struct RawGroup
{
    QString values[FieldCount];
    bool present[FieldCount] = {};

    QString string(Field f) const { return present[f] ? values[f] : QString(); }
    int integer(Field f, int defaultValue) const
    {
        int value = 0;
        return present[f] && IniFile::ParseInteger(values[f], &value) ? value : defaultValue;
    }
    bool boolean(Field f, bool defaultValue) const { return integer(f, defaultValue ? 1 : 0) != 0; }
};

// A date-time is read from its exact key when that is there (the locale's
// text can be read differently under another locale: 3/4/2025), else from
// the locale's text under the current locale or any other this program may
// have run under (a store of an older copy). Parsing under the locale's
// rules is by far the dearest part of a read, and many notes share a value
// (every alarm without a time limit stores the same zero date), so each
// distinct text is parsed once per read.
class DateTimeReader
{
public:
    explicit DateTimeReader(const QLocale &locale)
        : m_locale(locale)
    {
    }
    TDateTime operator()(const RawGroup &g, Field text, Field exact)
    {
        TDateTime value = 0;
        if (g.present[exact] && TryExactStrToDateTime(g.values[exact], &value))
            return value;
        if (!g.present[text] || g.values[text].isEmpty())
            return 0;
        const auto it = m_parsed.constFind(g.values[text]);
        if (it != m_parsed.constEnd())
            return *it;
        if (!TryStrToDateTimeAnyLocale(g.values[text], &value, m_locale))
            value = 0;
        m_parsed.insert(g.values[text], value);
        return value;
    }

private:
    QLocale m_locale;
    QHash<QString, TDateTime> m_parsed;
};

// Splits a key into field and note number the way a read of "<field><n>"
// finds it: the field name in any case, then the number in decimal without
// leading zeros. False for keys that belong to no group below count.
bool parseKey(QStringView key, int count, Field *field, int *index)
{
    qsizetype digits = key.size();
    while (digits > 0 && key[digits - 1] >= u'0' && key[digits - 1] <= u'9')
        --digits;
    const qsizetype length = key.size() - digits;
    if (length == 0 || length > 9) // longer numbers lie beyond any group read
        return false;
    if (length > 1 && key[digits] == u'0')
        return false;
    const int number = key.mid(digits).toInt();
    if (number >= count)
        return false;
    const QStringView name = key.left(digits);
    for (int f = 0; f < FieldCount; ++f) {
        if (name.compare(QLatin1String(FieldNames[f]), Qt::CaseInsensitive) == 0) {
            *field = Field(f);
            *index = number;
            return true;
        }
    }
    return false;
}

StoredNote noteFromGroup(const RawGroup &g, DateTimeReader &readDateTime)
{
    StoredNote n;
    StoredAlarm &a = n.Alarm;
    a.AlarmEnabled = g.boolean(FAlarmEnabled, false);
    a.PlaySound = g.boolean(FPlaySound, false);
    a.SoundFile = g.string(FSoundFile);
    if (a.AlarmEnabled) {
        a.AlarmTime = readDateTime(g, FAlarmTime, FAlarmTimeISO);
        a.ExpiredTime = readDateTime(g, FExpiredTime, FExpiredTimeISO);
        a.NoticeCount = static_cast<quint16>(g.integer(FNoticeCount, 0));
    }
    a.BlinkIcon = g.boolean(FBlinkIcon, false);
    a.ScreenCenter = g.boolean(FScreenCenter, false);

    n.VisibleStatus = g.integer(FVisibleStatus, 0);
    n.Left = g.integer(FLeft, -1);
    n.Top = g.integer(FTop, -1);
    n.Created = g.string(FCreated);
    n.ExpIndex = g.integer(FExpIndex, 0);
    n.ColorIndex = g.integer(FColorIndex, 0);
    n.ID = g.string(FID);
    n.AlphaBlend = g.boolean(FAlphaBlend, true);
    n.RemoteIP = g.string(FRemoteIP);
    n.FromUser = g.string(FFromUser);
    n.PosStatus = g.integer(FPosStatus, 1);
    n.FormStatus = g.integer(FFormStatus, 1);
    // Written only for a note that is not on top: stores without it hold on-top notes.
    n.StayOnTop = g.boolean(FStayOnTop, true);
    // The exact form, written beside the line form when that one cannot
    // give the text back, wins; stores of older copies have only "Note".
    n.Note = g.present[FNoteText] ? NoteFromExactForm(g.values[FNoteText]) : StoredTextToNote(g.string(FNote));
    return n;
}

void writeGroup(IniFile &ini, int index, const StoredNote &n, const QLocale &locale)
{
    const GroupKeys key(index);
    const QString section = NoteStoreSection;
    const StoredAlarm &a = n.Alarm;

    ini.WriteString(section, key(FNote), NoteToStoredText(n.Note));
    const QString exact = NoteExactForm(n.Note, true);
    if (!exact.isEmpty())
        ini.WriteString(section, key(FNoteText), exact);
    ini.WriteInteger(section, key(FFormStatus), n.FormStatus == 0 ? 1 : n.FormStatus);
    ini.WriteInteger(section, key(FPosStatus), n.PosStatus);
    ini.WriteInteger(section, key(FVisibleStatus), n.VisibleStatus);
    ini.WriteInteger(section, key(FLeft), n.Left);
    ini.WriteInteger(section, key(FTop), n.Top);
    ini.WriteString(section, key(FCreated), n.Created);
    ini.WriteInteger(section, key(FColorIndex), n.ColorIndex);
    ini.WriteString(section, key(FID), n.ID);
    ini.WriteBool(section, key(FAlphaBlend), n.AlphaBlend);
    ini.WriteBool(section, key(FAlarmEnabled), a.AlarmEnabled);
    if (!n.RemoteIP.isEmpty()) {
        ini.WriteString(section, key(FRemoteIP), n.RemoteIP);
        ini.WriteString(section, key(FFromUser), n.FromUser);
    }
    if (a.AlarmEnabled) {
        // The locale's text is what older copies read; the exact form beside
        // it is what a copy under another locale reads back.
        ini.WriteString(section, key(FAlarmTime), DateTimeToStr(a.AlarmTime, locale));
        ini.WriteString(section, key(FAlarmTimeISO), DateTimeToExactStr(a.AlarmTime));
        ini.WriteString(section, key(FExpiredTime), DateTimeToStr(a.ExpiredTime, locale));
        ini.WriteString(section, key(FExpiredTimeISO), DateTimeToExactStr(a.ExpiredTime));
        ini.WriteInteger(section, key(FNoticeCount), a.NoticeCount);
        ini.WriteInteger(section, key(FExpIndex), n.ExpIndex);
    }
    ini.WriteBool(section, key(FPlaySound), a.PlaySound);
    ini.WriteString(section, key(FSoundFile), a.SoundFile);
    ini.WriteBool(section, key(FScreenCenter), a.ScreenCenter);
    ini.WriteBool(section, key(FBlinkIcon), a.BlinkIcon);
    if (!n.StayOnTop)
        ini.WriteBool(section, key(FStayOnTop), false);
}

} // namespace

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
    text.replace(QLatin1String("^^"), QLatin1String("\n"));
    return text;
}

void WriteNoteStore(IniFile &ini, const QList<StoredNote> &notes, bool autoSave, const QLocale &locale)
{
    ini.EraseSection(NoteStoreSection);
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
    if (count > MaxStoredNotes)
        count = MaxStoredNotes;

    // One pass over the section instead of a lookup per key: a store of a
    // thousand notes has over twenty thousand keys. As with single reads the
    // first line of a key answers.
    std::vector<std::unique_ptr<RawGroup>> groups(count);
    const QList<std::pair<QString, QString>> values = ini.ReadSectionValues(NoteStoreSection);
    for (const auto &[key, value] : values) {
        Field field;
        int index;
        if (!parseKey(key, count, &field, &index))
            continue;
        std::unique_ptr<RawGroup> &group = groups[index];
        if (!group)
            group = std::make_unique<RawGroup>();
        if (!group->present[field]) {
            group->values[field] = value;
            group->present[field] = true;
        }
    }

    DateTimeReader readDateTime(locale);
    QList<StoredNote> notes;
    int empty = 0;
    for (int i = 0; i < count; ++i) {
        if (groups[i]) {
            notes.append(noteFromGroup(*groups[i], readDateTime));
        } else if (empty < MaxEmptyStoredNotes) {
            // Nothing of this note was written: it comes back empty, at a random place.
            notes.append(StoredNote{});
            ++empty;
        }
    }
    return notes;
}

bool SaveNoteStore(const QString &fileName, const QList<StoredNote> &notes, bool autoSave, QString *error,
                   const QLocale &locale)
{
    const QMutexLocker lock(&IniFile::WriteMutex());
    IniFile ini(fileName);
    WriteNoteStore(ini, notes, autoSave, locale);
    return ini.Save(error);
}

QList<StoredNote> LoadNoteStore(const QString &fileName, const QLocale &locale)
{
    const IniFile ini(fileName);
    return ReadNoteStore(ini, locale);
}

} // namespace pv
