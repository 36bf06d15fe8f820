#pragma once
// Shortcut text as the settings store it: "Shift+", "Ctrl+", "Alt+" in that
// order, then Qt's key name ("Ctrl+Alt+N", "Shift+F9", "Ctrl+Alt+Del").
#include <QKeyCombination>
#include <QString>

// A key with its Shift/Ctrl/Alt flags; an empty combination means no shortcut.
using TShortCut = QKeyCombination;

// Empty text for no shortcut. A Meta (Super) flag is written last, as "Meta+".
QString ShortCutToText(TShortCut shortCut);
// Prefixes in any order and any letter case; text that does not name one
// key (empty, unknown name, a modifier alone) gives no shortcut.
TShortCut TextToShortCut(const QString &text);

// True when the combination names no key.
bool IsEmptyShortCut(TShortCut shortCut);
