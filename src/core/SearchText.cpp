#include "core/SearchText.h"

namespace pv {

namespace {

// Letters that carry their mark in the letter itself, so decomposition
// leaves them as they are. Lower case: the text is case-folded first.
QString SpelledOut(QChar c)
{
    switch (c.unicode()) {
    case 0x00DF: return QStringLiteral("ss"); // ß
    case 0x00E6: return QStringLiteral("ae"); // æ
    case 0x00F0: return QStringLiteral("d");  // ð
    case 0x00F8: return QStringLiteral("o");  // ø
    case 0x00FE: return QStringLiteral("th"); // þ
    case 0x0111: return QStringLiteral("d");  // đ
    case 0x0127: return QStringLiteral("h");  // ħ
    case 0x0131: return QStringLiteral("i");  // ı
    case 0x0142: return QStringLiteral("l");  // ł
    case 0x0153: return QStringLiteral("oe"); // œ
    default: return QString();
    }
}

} // namespace

QString FoldForSearch(const QString &text)
{
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        const QString spelled = SpelledOut(c);
        if (!spelled.isEmpty())
            folded += spelled;
        else
            folded += c;
    }
    // Decomposition can bring back capitals (compatibility forms): fold again.
    return folded.toCaseFolded();
}

bool ContainsFolded(const QString &text, const QString &search)
{
    if (search.isEmpty())
        return true;
    return FoldForSearch(text).contains(FoldForSearch(search));
}

} // namespace pv
