#pragma once
// The program's way of running a long file job: a worker thread, the busy
// cursor, then a progress window with "Cancel" (see core/FileJob.h).
#include "core/FileJob.h"

class QWidget;

namespace pv {

// Runs the job on a worker thread and waits for it while this thread keeps
// handling events. Until the progress window shows, the program shows the
// busy cursor and input to its windows is held back; the window, once
// shown, is application-modal and stays on top. "Cancel", Escape or closing
// the window ask the job to stop (it does at its next buffer); so does the
// application quitting meanwhile. Returns only after the worker has ended.
JobOutcome RunJobWithProgress(const QString &text, const FileJob &job, QWidget *parent = nullptr);

} // namespace pv
