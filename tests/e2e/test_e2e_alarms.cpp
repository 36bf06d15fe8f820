// Alarms on a real X desktop: a note that was hidden and slid when the
// program ended, whose alarm fell due meanwhile, is brought back at the first
// scheduler tick, and "1 notice" switches the alarm off.
#include "DesktopTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <cmath>
#include <csignal>

using namespace pv::e2e;

namespace {

class Alarms : public DesktopTest
{
protected:
    // The program's viewable windows of a full sticker's size.
    QList<QRect> FullStickers(const StickerProgram &program)
    {
        QList<QRect> found;
        for (quint32 window : desktop().WindowsOfPid(program.Pid(), true)) {
            const std::optional<QRect> g = desktop().WindowGeometry(window);
            if (g && g->size() == kStickerSize && desktop().IsViewable(window))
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

// A mono 16-bit WAV of a 440 Hz tone.
QByteArray ToneWav(int milliseconds)
{
    const int rate = 22050;
    const int samples = rate * milliseconds / 1000;
    QByteArray data(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * 440 * i / rate)), data.data() + 2 * i);
    QByteArray wav("RIFF");
    auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    u32(36 + data.size());
    wav.append("WAVEfmt ");
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    wav.append("data");
    u32(data.size());
    return wav + data;
}

// The loudest 16-bit sample after a WAV header.
int Peak(const QByteArray &wav)
{
    int peak = 0;
    for (qsizetype i = 44; i + 1 < wav.size(); i += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(wav.constData() + i))));
    return peak;
}

TEST_F(Alarms, DueAlarmWithASoundPlaysIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        GTEST_SKIP() << "pulseaudio and parec are needed (scripts/install-deps)";
    const QProcessEnvironment env = desktop().ProgramEnvironment();
    ASSERT_TRUE(QDir().mkpath(desktop().RuntimeDir()));
    QFile::setPermissions(desktop().RuntimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A private sound server whose only sink records nowhere; its monitor tells what was played.
    ChildProcess &server = NewChild();
    ASSERT_TRUE(server.Start(QStringLiteral("pulseaudio"),
                             {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                              QStringLiteral("--load=module-null-sink sink_name=null"),
                              QStringLiteral("--load=module-native-protocol-unix")},
                             env, desktop().LogFolder() + QStringLiteral("/pulseaudio.log")));
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(desktop().RuntimeDir() + QStringLiteral("/pulse/native")); }))
        << "the sound server did not start";

    const QString sound = desktop().HomePath() + QStringLiteral("/ring.wav");
    {
        QFile f(sound);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ToneWav(1500));
    }
    const QString recording = desktop().LogFolder() + QStringLiteral("/recorded.wav");
    ChildProcess &recorder = NewChild();
    ASSERT_TRUE(recorder.Start(QStringLiteral("parec"),
                               {QStringLiteral("-d"), QStringLiteral("null.monitor"), QStringLiteral("--file-format=wav"),
                                QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"), recording},
                               env, desktop().LogFolder() + QStringLiteral("/parec.log")));

    PrepareStore("[Configuration]\nExitProc=0\nwincount=1\n[Winlist]\n"
                 "Note0=ring\nFormStatus0=1\nPosStatus0=1\nVisibleStatus0=0\nLeft0=300\nTop0=200\n"
                 "ID0=85010224100002\nColorIndex0=1\nAlarmEnabled0=1\nAlarmTime0=1/1/2020\n"
                 "NoticeCount0=1\nExpIndex0=0\nPlaySound0=1\nSoundFile0=" + sound.toUtf8() + "\n");
    StickerProgram &program = StartSticker();
    ASSERT_TRUE(program.WaitUntilReady());
    // The first tick comes within 10 s; the tone lasts 1.5 s.
    bool heard = false;
    WaitUntil([&] {
        QFile f(recording);
        heard = f.open(QIODevice::ReadOnly) && Peak(f.readAll()) > 3000;
        return heard;
    }, 20000, 250);
    recorder.Signal(SIGINT);
    recorder.WaitForExit(5000);
    EXPECT_TRUE(heard) << "nothing reached the sound server's sink";
    EXPECT_TRUE(program.EndWith(SIGTERM));
}

} // namespace
