#include "core/FileJob.h"

namespace {

QString quotedName(const QString &fileName)
{
    return QLatin1Char('\'') + fileName + QLatin1Char('\'');
}

} // namespace

namespace pv {

int ProgressStep(qint64 done, qint64 total)
{
    if (total <= 0 || done <= 0)
        return 0;
    if (done >= total)
        return ProgressSteps;
    // done < total, so the product stays far below the limit for any file
    // size a disk can hold.
    return int(double(done) / double(total) * ProgressSteps);
}

JobOutcome RunJobHere(const FileJob &job)
{
    return job(StreamProgress()) ? JobOutcome::Done : JobOutcome::Failed;
}

QString AttachingText(const QString &fileName)
{
    return QStringLiteral("Attaching %1...").arg(quotedName(fileName));
}

QString ExtractingText(const QString &fileName)
{
    return QStringLiteral("Extracting %1...").arg(quotedName(fileName));
}

} // namespace pv
