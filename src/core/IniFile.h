#pragma once
// The settings and note store file (sticker.ini) with the semantics of the
// private-profile functions: sections and keys match without regard to case,
// the first match wins, booleans are "1"/"0" and integers decimal (or "0x"
// hexadecimal when read). Values read back whole up to a bound that only a
// damaged file reaches (MaxLineBytes).
//
// The whole file is held in memory: writes change memory only and Save()
// replaces the file in one atomic step, so a crash never leaves half a store.
// Open, change and save within one routine; two IniFile objects on the same
// path do not see each other's unsaved changes.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QMutex;

class IniFile
{
public:
    // Most UTF-8 bytes of a value the reading functions hand back; a longer
    // one (a damaged file) reads back cut there, never inside a character.
    // Writers that must not lose text keep "key=value" within it.
    static constexpr qsizetype MaxLineBytes = 1024 * 1024;

    // Loads the file; a missing or unreadable file gives an empty store. An
    // existing file that cannot be read (no permission, a read error, a folder
    // or a pipe at that path) is never replaced: Save() refuses, so a store
    // the program could not see is not overwritten with what little it wrote.
    explicit IniFile(const QString &fileName);

    QString FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // Key names of the section in file order (empty when the section is missing).
    QStringList ReadSection(const QString &section) const;
    // Key/value pairs of the section in file order, values cut as ReadString cuts them.
    QList<std::pair<QString, QString>> ReadSectionValues(const QString &section) const;
    // Names of all sections in file order.
    QStringList ReadSections() const;

    // Removes every section of that name with all its lines.
    void EraseSection(const QString &section);
    // Removes the key (every line of that name in the section that reads answer from).
    void DeleteKey(const QString &section, const QString &key);

    // True when memory differs from what was loaded or last saved.
    bool Modified() const { return m_modified; }
    // Something exists at the path but could not be read as a file.
    bool LoadFailed() const { return m_loadFailed; }

    // Writes the whole store when it was changed. On failure returns false,
    // leaves the old file untouched and sets ErrorString() to
    // "Unable to write to <file>" (also into *error when given). Fails that
    // way without writing when the existing file could not be loaded.
    bool Save(QString *error = nullptr);
    QString ErrorString() const { return m_error; }
    // Why the last Save() failed, in the system's words ("Read-only file
    // system", "No space left on device", "Permission denied"); empty after
    // a save that worked.
    QString FailureReason() const { return m_reason; }

    // Held from loading a file to saving it by every writer of sticker.ini:
    // the note store is written on a worker thread while the settings are
    // written from the interface, and each rewrites the whole file.
    static QMutex &WriteMutex();

    // Parses a value the way ReadInteger does; false when it is not a number.
    static bool ParseInteger(const QString &text, int *result);

private:
    struct Line
    {
        QString key;   // trimmed key name; empty for lines that are not keys
        QString value; // trimmed value, or the whole raw line when isKey is false
        bool isKey = false;
    };
    struct Section
    {
        QString name;
        bool hasHeader = true; // false only for lines before the first header
        QList<Line> lines;
        QHash<QString, int> index; // case-folded key -> first line with that key
        void rebuildIndex();
    };

    void load();
    void rebuildSectionIndex();
    const Section *findSection(const QString &section) const;
    Section *findSection(const QString &section);
    const Line *findLine(const QString &section, const QString &key) const;
    QByteArray serialize() const;

    QString m_fileName;
    QList<Section> m_sections;
    QHash<QString, int> m_sectionIndex; // case-folded name -> first section
    bool m_modified = false;
    bool m_loadFailed = false;
    QString m_error;
    QString m_reason;
};
