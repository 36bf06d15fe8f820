#pragma once
// The program's log categories. Only warnings and errors show by default;
// QT_LOGGING_RULES="pinvale.*.debug=true" shows what the program does:
// store writes, connections and why one was refused, hand-overs from a new
// start, alarms that fire.
#include <QLoggingCategory>

namespace pv {
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcNet)
Q_DECLARE_LOGGING_CATEGORY(lcInstance)
Q_DECLARE_LOGGING_CATEGORY(lcAlarm)
} // namespace pv
