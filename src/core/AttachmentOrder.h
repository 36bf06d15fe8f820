#pragma once
// The one order of a note's attachments, shared by every list that shows
// them and by the sender, which sends them in that order.
#include <QString>

namespace pv {

// By name without regard to letter case, names that differ only in case in
// code-point order.
inline bool AttachmentNameLess(const QString &a, const QString &b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace pv
