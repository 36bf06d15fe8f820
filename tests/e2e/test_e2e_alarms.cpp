// Alarms on a real X desktop: a note that was hidden and slid when the
// program ended, whose alarm fell due meanwhile, is brought back at the first
// scheduler tick, and "1 notice" switches the alarm off.
#include "DesktopTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace pv::e2e;

namespace {

class Alarms : public DesktopTest
{
protected:
    void PrepareStore(const QByteArray &text)
    {
        const QString path = desktop().StickerIniPath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // The program's viewable windows of a full sticker's size.
    QList<QRect> FullStickers(const StickerProgram &program)
    {
        QList<QRect> found;
        for (quint32 window : desktop().WindowsOfPid(program.Pid(), true)) {
            const std::optional<QRect> g = desktop().WindowGeometry(window);
            if (g && g->size() == QSize(225, 160) && desktop().IsViewable(window))
                found.append(*g);
        }
        return found;
    }
};

TEST_F(Alarms, DueHiddenSlidNoteComesBackAtItsPlaceWithinOneTick)
{
    // Due long ago (1 January 2020 has the same text in day-first and
    // month-first short dates), one notice.
    PrepareStore("[Configuration]\nExitProc=0\nwincount=1\n[Winlist]\n"
                 "Note0=wake up\nFormStatus0=1\nPosStatus0=2\nVisibleStatus0=1\nLeft0=300\nTop0=200\n"
                 "ID0=85010224100001\nColorIndex0=1\nAlarmEnabled0=1\nAlarmTime0=1/1/2020\n"
                 "NoticeCount0=1\nExpIndex0=0\n");
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    // Hidden at start.
    EXPECT_TRUE(FullStickers(program).isEmpty());
    QList<QRect> seen;
    EXPECT_TRUE(WaitUntil([&] {
        seen = FullStickers(program);
        return seen.size() == 1;
    }, 15000, 200)) << "the due note did not show within one tick";
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.front().left(), 300);
    EXPECT_EQ(seen.front().top(), 200);

    // With "1 notice" the alarm is off after that tick: an orderly end
    // stores it disarmed.
    ASSERT_TRUE(program.EndWith(SIGTERM));
    const std::optional<QString> ini = desktop().ReadStickerIni();
    ASSERT_TRUE(ini.has_value());
    EXPECT_TRUE(ini->contains(QStringLiteral("AlarmEnabled0=0"))) << ini->toStdString();
    EXPECT_TRUE(ini->contains(QStringLiteral("PosStatus0=1"))) << ini->toStdString();
}

} // namespace
