/*
 * Parses an INI text into an ordered list of sections and lines at construction, answers reads and
 * writes from that memory, and puts the whole text back on Save. Lines that are not keys, such as
 * comments and blanks, stay in the list as text, so they survive a rewrite in their place.
 * Case-folded indexes, one for the section names and one per section for its keys, hold positions
 * in those lists and must follow each change to them. Writing and deleting only set m_modified,
 * without which Save leaves the disk alone.
 */
#include "core/IniFile.h"

#include <QMutex>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>

#include <limits>

namespace {

// The profile functions trim blanks and control white space only; a value
// that starts with a no-break space keeps it.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\v' || u == u'\f';
}

// Text made only of blanks gives an empty string, since both loops stop where b meets e. Blanks
// between words stay.
QString trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

// The form in which names are compared: " Alarm " and "ALARM" both become "alarm". Stored names
// are trimmed already, so code working on them only folds the case and still meets the same index
// entry.
QString foldKey(const QString &s)
{
    return trimBlanks(s).toCaseFolded();
}

// A line break inside a value would end the line and turn the rest into
// lines of its own (a received note could forge keys that way), so a value
// is kept only up to its first line break, which is what would read back.
QString oneLine(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\n' || s[i] == u'\r')
            return s.left(i);
    }
    return s;
}

// Limits a value to MaxLineBytes of UTF-8. The read methods call it and WriteString does not, so
// an overlong value stays whole in memory and on disk while readers get its beginning.
QString cutValue(const QString &value)
{
    // A UTF-16 unit takes at most three UTF-8 bytes: most values need no count.
    if (value.size() <= IniFile::MaxLineBytes / 3)
        return value;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        qsizetype n = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        qsizetype units = 1;
        // A surrogate pair is one character of four bytes in two units. Counting it as a whole
        // keeps the cut from falling between its halves.
        if (QChar::isHighSurrogate(c) && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            n = 4;
            units = 2;
        }
        // Tested before adding, so a value that ends exactly on the limit is kept whole.
        if (bytes + n > IniFile::MaxLineBytes)
            return value.left(i);
        bytes += n;
        // The loop's own step covers one unit; a pair needs one more.
        i += units - 1;
    }
    return value;
}

// A byte order mark other than UTF-8's selects the decoder; without a mark the bytes count as
// UTF-8. As serialize writes UTF-8, a UTF-16 file changes its encoding with the first Save that
// writes.
QString decodeFile(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
    if (bom && *bom != QStringConverter::Utf8) {
        QStringDecoder decoder(*bom);
        return decoder(bytes);
    }
    // fromUtf8 keeps NUL bytes and turns invalid sequences into U+FFFD.
    QString text = QString::fromUtf8(bytes);
    // A mark left in front would keep the first line from starting with '[', and its header would
    // be taken for plain text.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

// Needed after lines are removed, because the index holds positions and the lines behind a removed
// one move up.
void IniFile::Section::rebuildIndex()
{
    index.clear();
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].isKey)
            continue;
        const QString folded = lines[i].key.toCaseFolded();
        if (!index.contains(folded)) // the first line of a name answers reads
            index.insert(folded, i);
    }
}

IniFile::IniFile(const QString &fileName)
    : m_fileName(fileName)
{
    load();
}

void IniFile::load()
{
    QByteArray bytes;
    const QFileInfo info(m_fileName);
    if (info.exists()) {
        // Only a regular file is opened: a pipe at the path would block the
        // program, a folder or device is no store.
        QFile file(m_fileName);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            // Set only for something that exists but cannot be read; a missing file is simply an
            // empty store. Save checks the flag before it replaces anything.
            m_loadFailed = true;
        } else {
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError) {
                m_loadFailed = true;
                // A partly read file is dropped whole, so that no reader takes half a store for
                // all of it.
                bytes.clear();
            }
        }
    }
    const QString text = decodeFile(bytes);

    // Points into m_sections, whose elements may move when it grows, so it is taken anew after
    // each append.
    Section *current = nullptr;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = size;
        QStringView raw = QStringView(text).mid(pos, end - pos);
        // Advanced before any continue, so each pass makes progress. Without a further newline it
        // becomes size + 1 and ends the loop.
        pos = end + 1;
        // Windows line ends lose their carriage return here, and serialize writes a newline alone.
        if (raw.endsWith(u'\r'))
            raw.chop(1);

        // Leading blanks do not count, also before a header.
        qsizetype first = 0;
        while (first < raw.size() && isBlank(raw[first]))
            ++first;
        const QStringView body = raw.mid(first);

        if (body.startsWith(u'[')) {
            qsizetype close = body.indexOf(u']');
            // An unclosed header runs to the end of its line: "[Main" names the section Main. For
            // "[Main] x", close is 5 and the four characters after the bracket are taken; the rest
            // is dropped.
            if (close < 0)
                close = body.size();
            Section s;
            s.name = trimBlanks(body.mid(1, close - 1));
            m_sections.append(std::move(s));
            current = &m_sections.last();
            continue;
        }
        if (!current) {
            // Text before the first header gets a section of its own. With hasHeader false its
            // lines never become keys, lookups do not find it, and serialize writes no brackets
            // for it.
            Section s;
            s.hasHeader = false;
            m_sections.append(std::move(s));
            current = &m_sections.last();
        }
        Line line;
        const qsizetype eq = body.indexOf(u'=');
        // Only the first '=' divides, so "x = a=b" gives key "x" and value "a=b". A line starting
        // with ';' stays a comment even when it contains '='.
        if (eq >= 0 && current->hasHeader && !body.startsWith(u';')) {
            line.isKey = true;
            line.key = trimBlanks(body.left(eq));
            line.value = trimBlanks(body.mid(eq + 1));
            const QString folded = line.key.toCaseFolded();
            // A later line with the same name stays in the list and is saved again, but lookups by
            // name do not reach it.
            if (!current->index.contains(folded))
                current->index.insert(folded, current->lines.size());
        } else {
            // Takes raw rather than body, so the indentation of a comment survives saving.
            line.value = raw.toString();
        }
        current->lines.append(std::move(line));
    }
    rebuildSectionIndex();
    m_modified = false;
}

// Runs backwards because insert replaces an earlier entry, which leaves the first section of a
// name in the index: for [A], [B], [a] the entry "a" is set to 2 and then to 0.
void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    for (int i = m_sections.size() - 1; i >= 0; --i) {
        if (m_sections[i].hasHeader)
            m_sectionIndex.insert(m_sections[i].name.toCaseFolded(), i);
    }
}

// The pointer refers into m_sections and holds only until a section is added or removed.
const IniFile::Section *IniFile::findSection(const QString &section) const
{
    const auto it = m_sectionIndex.constFind(foldKey(section));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[*it];
}

IniFile::Section *IniFile::findSection(const QString &section)
{
    const auto it = m_sectionIndex.constFind(foldKey(section));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[*it];
}

// Null for a missing section as well as a missing key, so callers treat both alike.
const IniFile::Line *IniFile::findLine(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const auto it = s->index.constFind(foldKey(key));
    return it == s->index.constEnd() ? nullptr : &s->lines[*it];
}

// The default stands in only for a missing key; a key with nothing after '=' gives an empty
// string.
QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Line *line = findLine(section, key);
    return cutValue(line ? line->value : defaultValue);
}

// Takes an optional sign, then decimal digits or, after "0x" or "$", hexadecimal ones. The whole
// text must fit this form: "12 px" fails. *result is written only on success.
bool IniFile::ParseInteger(const QString &text, int *result)
{
    const QString s = trimBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (s.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    } else if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    }
    // A sign or prefix without digits, such as "-" or "0x", is no number.
    if (i >= s.size())
        return false;

    quint64 magnitude = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        magnitude = magnitude * base + d;
        // Checked after each digit, so the magnitude never exceeds 32 bits before the next
        // multiplication and the 64-bit product cannot wrap.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    qint64 value;
    if (base == 16) {
        // Eight hexadecimal digits fill the 32 bits, so 0xFFFFFFFF is -1.
        value = static_cast<qint32>(static_cast<quint32>(magnitude));
    } else {
        value = static_cast<qint64>(magnitude);
        // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
        if (value > static_cast<qint64>(std::numeric_limits<int>::max()) + (negative ? 1 : 0))
            return false;
    }
    if (negative)
        value = -value;
    // Catches "-0x80000000": the digits already mean -2147483648, and the sign turns that into a
    // value one above the largest int.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    *result = static_cast<int>(value);
    return true;
}

// Text that does not parse or does not fit an int gives the default too, not 0.
int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Line *line = findLine(section, key);
    if (!line)
        return defaultValue;
    int value = 0;
    return ParseInteger(cutValue(line->value), &value) ? value : defaultValue;
}

// Any integer but 0 is true. Words such as "true" do not parse and give the default.
bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// Changes memory only; Save brings it to disk. Section and key names are cut at a line break like
// the value, so they cannot start lines of their own either.
void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = trimBlanks(oneLine(section));
    const QString keyName = trimBlanks(oneLine(key));
    const QString text = oneLine(value);

    Section *s = findSection(sectionName);
    if (!s) {
        // A new section goes to the end, after a blank line when something precedes it.
        if (!m_sections.isEmpty()) {
            Section &last = m_sections.last();
            // When the last section already ends in a blank line, no second one is added.
            const bool endsBlank = !last.lines.isEmpty() && !last.lines.last().isKey
                                   && trimBlanks(last.lines.last().value).isEmpty();
            if (!endsBlank && (last.hasHeader || !last.lines.isEmpty()))
                last.lines.append(Line{});
        }
        Section fresh;
        fresh.name = sectionName;
        m_sections.append(std::move(fresh));
        // Appending moves no other section's position, so one new entry is enough and no rebuild
        // is needed.
        m_sectionIndex.insert(sectionName.toCaseFolded(), m_sections.size() - 1);
        s = &m_sections.last();
    }

    const QString folded = keyName.toCaseFolded();
    const auto it = s->index.constFind(folded);
    if (it != s->index.constEnd()) {
        Line &line = s->lines[*it];
        // Writing the value already there leaves m_modified as it was, which spares Save a
        // needless rewrite.
        if (line.value != text) {
            line.value = text;
            m_modified = true;
        }
        return;
    }

    // New keys go after the last line with content, so the blank line that
    // separates this section from the next one stays at its end. Only blank
    // lines follow that point, so no indexed key moves.
    qsizetype at = s->lines.size();
    while (at > 0 && !s->lines[at - 1].isKey && trimBlanks(s->lines[at - 1].value).isEmpty())
        --at;
    Line line;
    line.isKey = true;
    line.key = keyName;
    line.value = text;
    // With lines a=1, b=2 and a blank, at is 2: the key goes there and the blank moves to 3.
    s->lines.insert(at, std::move(line));
    s->index.insert(folded, int(at));
    m_modified = true;
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

// Written as digits because ReadBool goes through ReadInteger.
void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

// Also true for a key with an empty value, which ReadString alone cannot tell from a missing key
// with an empty default.
bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return findLine(section, key) != nullptr;
}

// Keys come in file order with their stored spelling, and a repeated key is listed each time. An
// unknown section gives an empty list.
QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *s = findSection(section)) {
        for (const Line &line : s->lines) {
            if (line.isKey)
                keys.append(line.key);
        }
    }
    return keys;
}

// Unlike ReadString, this also returns the repeats of a key, each with its own value.
QList<std::pair<QString, QString>> IniFile::ReadSectionValues(const QString &section) const
{
    QList<std::pair<QString, QString>> values;
    if (const Section *s = findSection(section)) {
        for (const Line &line : s->lines) {
            if (line.isKey)
                values.append({line.key, cutValue(line.value)});
        }
    }
    return values;
}

QStringList IniFile::ReadSections() const
{
    QStringList names;
    for (const Section &s : m_sections) {
        if (s.hasHeader)
            names.append(s.name);
    }
    return names;
}

void IniFile::EraseSection(const QString &section)
{
    const QString folded = foldKey(section);
    const qsizetype before = m_sections.size();
    // Removes every section of that name. If only the first went, a repeat behind it would take
    // its place in the index and its values would come to light.
    m_sections.removeIf([&](const Section &s) { return s.hasHeader && s.name.toCaseFolded() == folded; });
    if (m_sections.size() != before) {
        rebuildSectionIndex();
        m_modified = true;
    }
}

// Removes all lines of that name for the same reason, but only in the section that lookups find.
void IniFile::DeleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    const QString folded = foldKey(key);
    const qsizetype before = s->lines.size();
    s->lines.removeIf([&](const Line &line) { return line.isKey && line.key.toCaseFolded() == folded; });
    if (s->lines.size() != before) {
        s->rebuildIndex();
        m_modified = true;
    }
}

QByteArray IniFile::serialize() const
{
    QString out;
    qsizetype estimate = 0;
    for (const Section &s : m_sections) {
        // The 3 stands for two brackets and a newline, the 2 below for '=' and a newline, so the
        // reserved space suffices for the whole text.
        estimate += s.name.size() + 3;
        for (const Line &line : s.lines)
            estimate += line.key.size() + line.value.size() + 2;
    }
    out.reserve(estimate);
    for (const Section &s : m_sections) {
        if (s.hasHeader) {
            out += u'[';
            out += s.name;
            out += u"]\n";
        }
        for (const Line &line : s.lines) {
            if (line.isKey) {
                out += line.key;
                out += u'=';
            }
            out += line.value;
            out += u'\n';
        }
    }
    return out.toUtf8();
}

// One mutex for the whole process, created on the first call. Save does not lock it, so that is
// left to the callers.
QMutex &IniFile::WriteMutex()
{
    static QMutex mutex;
    return mutex;
}

// True without touching the disk when nothing has changed. After a failure m_modified stays set,
// so a later call tries again. *error receives only the message naming the file; the cause is kept
// in m_reason.
bool IniFile::Save(QString *error)
{
    m_error.clear();
    m_reason.clear();
    if (!m_modified)
        return true;
    if (m_loadFailed) {
        // What is on disk was never seen: replacing it would lose it.
        m_error = QStringLiteral("Unable to write to %1").arg(m_fileName);
        m_reason = QStringLiteral("The file could not be read.");
        if (error)
            *error = m_error;
        return false;
    }

    const QByteArray bytes = serialize();
    // QSaveFile writes to a temporary file that takes the real name only in commit, so a failure
    // before that leaves the old store in place.
    QSaveFile file(m_fileName);
    // Unbuffered: a write that fails (full disk, size limit) must fail here.
    // Left in the buffer, it would fail only in commit()'s own flush, which
    // QSaveFile does not check, and the cut file would replace the store.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok)
        ok = file.write(bytes) == bytes.size() && file.flush();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();

    if (!ok) {
        m_error = QStringLiteral("Unable to write to %1").arg(m_fileName);
        m_reason = file.errorString();
        if (error)
            *error = m_error;
        return false;
    }
    m_modified = false;
    return true;
}
