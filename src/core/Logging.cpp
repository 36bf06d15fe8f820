/*
 * Defines the log categories once for the program; debug and info messages start disabled.
 */
#include "core/Logging.h"

namespace pv {
Q_LOGGING_CATEGORY(lcStore, "pinvale.store", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNet, "pinvale.net", QtWarningMsg)
Q_LOGGING_CATEGORY(lcInstance, "pinvale.instance", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAlarm, "pinvale.alarm", QtWarningMsg)
} // namespace pv
