// Helper process for the note store's crash test: saves two different stores
// into the file named by the first argument, one after the other, until it
// is killed. It says "ready" once the file holds a complete store, then
// "saving" before each further save and "saved" after it.
#include "NoteStoreSamples.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    const QList<pv::StoredNote> stores[2] = {pv::test::SampleNotes(count, QStringLiteral("A")),
                                             pv::test::SampleNotes(count, QStringLiteral("B"))};
    for (unsigned long i = 0;; ++i) {
        if (i > 0) {
            std::fputs("saving\n", stdout);
            std::fflush(stdout);
        }
        QString error;
        if (!pv::SaveNoteStore(path, stores[i % 2], true, &error, QLocale::c())) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::fputs(i == 0 ? "ready\n" : "saved\n", stdout);
        std::fflush(stdout);
    }
}
