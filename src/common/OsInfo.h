#pragma once
// The one-line description of the running system shown in the about box, and
// the version numbers the bug report quotes.
#include <QString>

// "Linux 6.1 (Build 0: Debian GNU/Linux 12 (bookworm))": kernel major.minor,
// the kernel's patch number as the build and the distribution's name.
QString OsDescription();

namespace pv {

struct KernelVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// The leading numbers of a kernel release text ("6.1.0-18-amd64" gives 6, 1, 0);
// missing or unreadable parts are 0.
KernelVersion ParseKernelVersion(const QString &release);

// The running kernel's numbers.
KernelVersion CurrentKernelVersion();

// "%s %d.%d (Build %d: %s)", or "%s %d.%d (Build %d)" when `distribution` is empty.
QString FormatOsDescription(const QString &name, int major, int minor, int build,
                            const QString &distribution);

} // namespace pv
