#pragma once
// One note as a value: what the note store keeps of it, what travels to
// another computer, what the manager lists and what the alarm reads. A
// sticker window shows a record (RestoreSticker) and gives back what it shows
// now (TfrmStick::Record), so nothing copies the window's fields one by one.
#include "core/Configuration.h"

#include <QString>

namespace pv {

// The defaults are those a missing key of the store reads as.
struct NoteRecord
{
    // The exact text, with real line breaks (LF or CR LF); a "^^" in it was typed.
    QString Note;
    int FormStatus = 1;    // 0 new, 1 full, 2 rolled up
    int PosStatus = 1;     // 1 in place, 2 slid (0, being made, is restored as 1)
    int VisibleStatus = 0; // 0 shown, 1 hidden
    // For a slid note the left edge it slides back to. -1 (either edge): a
    // random place.
    int Left = -1;
    int Top = -1;
    QString Created; // the creation text exactly as the caption shows it
    int ColorIndex = 0;
    QString ID;
    bool AlphaBlend = true;
    TAlarmRecord Alarm;
    int ExpIndex = 0;  // the alarm window's expiry choice
    // The sender's address, and the text shown as its hint ("From <user>");
    // both empty for a note made here.
    QString RemoteIP;
    QString FromUser;
    // Kept above other windows ("Normal" in the menu) or not ("On Top").
    bool StayOnTop = true;

    bool operator==(const NoteRecord &) const = default;
};

} // namespace pv
