#pragma once
// Long file work (packing a file into a sticker's folder, extracting one)
// without freezing the program: the work runs on a worker thread while the
// user-interface thread keeps handling events, so every window keeps
// painting. Work that takes longer than half a second shows a small window
// with the file's name, a bar and "Cancel".
//
//   pv::JobOutcome outcome = pv::RunJobWithProgress(   // common/JobProgress.h
//       pv::AttachingText(name),
//       [&](const pv::StreamProgress &progress) {
//           return PackFile(source, target, &reason, progress);
//       }, parent);
//
// The job must leave nothing half-written when it stops early: the file
// routines write to a temporary name in the target's folder and rename it
// only when complete.
#include "core/PackedStream.h"

#include <QString>

#include <functional>

namespace pv {

enum class JobOutcome {
    Done,      // the job returned true
    Failed,    // it returned false on its own
    Cancelled, // it returned false after a stop was asked for
};

// The work: reports through `progress` (from the worker thread) and stops
// when that returns false. True when the work was done.
using FileJob = std::function<bool(const StreamProgress &progress)>;

// How a caller has a job run: `text` names the work for the progress window.
using JobRunner = std::function<JobOutcome(const QString &text, const FileJob &job)>;

inline constexpr int ProgressWindowDelayMs = 500;
inline constexpr int ProgressSteps = 1000;

// The bar's position, 0..ProgressSteps; 0 while the total is unknown.
int ProgressStep(qint64 done, qint64 total);

// Runs the job at once on this thread, without a window.
JobOutcome RunJobHere(const FileJob &job);


// The texts of the progress window.
QString AttachingText(const QString &fileName);
QString ExtractingText(const QString &fileName);
inline const QString StoppingText = QStringLiteral("Stopping...");

} // namespace pv
