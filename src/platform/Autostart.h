#pragma once
// Starting with the desktop session: an XDG autostart entry
// $XDG_CONFIG_HOME/autostart/<title>.desktop whose Exec is the executable's
// full path in double quotes.
#include <QString>

namespace pv {
// Path of the autostart entry.
QString AutostartFilePath();
// The Exec value written for an executable path: the path in double quotes,
// with the characters the desktop entry format reserves escaped.
QString AutostartExecValue(const QString &executable);
} // namespace pv

// enable: writes the entry (replacing any older one). disable: removes an
// existing entry; no entry is nothing to do. When the autostart folder cannot
// be made, nothing is written and nothing is reported. A failure to write the
// entry returns false with "Unable to write to <file>" in *error.
// executable defaults to the running program.
bool SetRunAtStartup(bool enable, QString *error = nullptr, const QString &executable = QString());

// The entry exists and its Exec is exactly AutostartExecValue(executable).
bool IsRunAtStartup(const QString &executable = QString());
