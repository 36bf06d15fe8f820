/*
 * Turns a key combination into text and back, with the modifiers written and read here and only
 * the bare key name left to Qt's portable names. Both directions ask IsEmptyShortCut, so a lock or
 * modifier key pressed alone counts as no shortcut either way. Failure is not reported separately:
 * callers get empty text or an empty combination.
 */
#include "core/ShortCut.h"

#include <QKeySequence>

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// Longer than any real shortcut text; anything beyond is not a shortcut.
constexpr qsizetype MaxShortCutText = 64;

} // namespace

bool IsEmptyShortCut(TShortCut shortCut)
{
    const int key = int(shortCut.key());
    // A default-made QKeyCombination holds Key_unknown, so the {} that TextToShortCut returns is
    // empty by this test; a combination made from 0 is caught by the first one.
    return key == 0 || key == Qt::Key_unknown || isModifierKey(key);
}

QString ShortCutToText(TShortCut shortCut)
{
    if (IsEmptyShortCut(shortCut))
        return {};
    // Only the key goes to Qt: its own text for a whole combination would put the modifiers in
    // another order than the one built below.
    const QString name = QKeySequence(int(shortCut.key())).toString(QKeySequence::PortableText);
    if (name.isEmpty())
        return {};
    const Qt::KeyboardModifiers mods = shortCut.keyboardModifiers();
    QString text;
    if (mods & Qt::ShiftModifier)
        text += QLatin1String("Shift+");
    if (mods & Qt::ControlModifier)
        text += QLatin1String("Ctrl+");
    if (mods & Qt::AltModifier)
        text += QLatin1String("Alt+");
    if (mods & Qt::MetaModifier)
        text += QLatin1String("Meta+");
    return text + name;
}

TShortCut TextToShortCut(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty() || s.size() > MaxShortCutText)
        return {};

    static const struct {
        QLatin1String prefix;
        Qt::KeyboardModifier flag;
    } prefixes[] = {
        {QLatin1String("Shift+"), Qt::ShiftModifier},
        {QLatin1String("Ctrl+"), Qt::ControlModifier},
        {QLatin1String("Alt+"), Qt::AltModifier},
        {QLatin1String("Meta+"), Qt::MetaModifier},
    };

    Qt::KeyboardModifiers mods;
    qsizetype pos = 0;
    // Each hit moves pos on and starts the list again, so order and repeats do not matter:
    // "alt+CTRL+n" loses "alt+", then "CTRL+", and leaves "n".
    for (bool found = true; found;) {
        found = false;
        for (const auto &p : prefixes) {
            // "Ctrl++" is Ctrl with the plus key: a prefix needs a key name after it.
            if (s.size() - pos > p.prefix.size()
                && QStringView(s).mid(pos, p.prefix.size()).compare(p.prefix, Qt::CaseInsensitive) == 0) {
                mods |= p.flag;
                pos += p.prefix.size();
                found = true;
                break;
            }
        }
    }

    const QString name = s.mid(pos);
    const QKeySequence seq = QKeySequence::fromString(name, QKeySequence::PortableText);
    // Qt reads a comma-separated list as several key presses, so "A, B" counts two and is refused.
    if (seq.count() != 1)
        return {};
    const QKeyCombination combo = seq[0];
    // The rest must be a bare key name, not more modifiers in another spelling.
    if (combo.keyboardModifiers() != Qt::NoModifier)
        return {};
    if (IsEmptyShortCut(combo))
        return {};
    return QKeyCombination(mods, combo.key());
}
