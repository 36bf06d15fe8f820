#pragma once
// Text search as a reader expects it: "creme" finds "Café crème", "CAFE"
// finds "café", "strasse" finds "Straße". Both sides are folded the same way
// before they are compared.
#include <QString>

namespace pv {

// `text` without diacritics (compatibility decomposition with the combining
// marks dropped, a few letters that do not decompose written out: "ø" as
// "o", "ß" as "ss", "æ" as "ae"...) and case-folded.
QString FoldForSearch(const QString &text);

// Whether `text` contains `search` once both are folded; an empty search is
// found in every text.
bool ContainsFolded(const QString &text, const QString &search);

} // namespace pv
