/*
 * Checks which WAV data counts as playable and how the player falls back to a beep. wavBytes
 * builds a sound in memory; the tests damage it at known offsets, then hand it to IsPlayableWav or
 * write it to a temporary folder and play it. The fixture replaces the beep with a counter, so a
 * failure shows as a number.
 */
#include "platform/Sound.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A short mono 16-bit PCM WAV of silence.
QByteArray wavBytes(int milliseconds)
{
    const quint32 rate = 8000;
    // Two bytes per sample: 100 ms takes 8000 * 2 * 100 / 1000 = 1600 bytes, which makes a file of
    // 44 + 1600.
    const quint32 dataSize = rate * 2 * quint32(milliseconds) / 1000;
    QByteArray b;
    auto u32 = [&](quint32 v) { char c[4]; qToLittleEndian(v, c); b.append(c, 4); };
    auto u16 = [&](quint16 v) { char c[2]; qToLittleEndian(v, c); b.append(c, 2); };
    b += "RIFF";
    // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36.
    u32(36 + dataSize);
    b += "WAVEfmt ";
    u32(16);
    u16(1);        // PCM
    u16(1);        // mono
    u32(rate);
    u32(rate * 2); // bytes per second
    u16(2);        // block align
    u16(16);       // bits per sample
    b += "data";
    u32(dataSize);
    b += QByteArray(int(dataSize), '\0');
    return b;
}

TEST(SoundFiles, OnlyWholeOrdinaryWavFilesAreHandedToThePlayer)
{
    const QByteArray good = wavBytes(100);
    // Overwrites bytes without changing the length, so one field at a time is wrong. In this
    // layout the format tag is at 20, the channels at 22, the bits per sample at 34 and the data
    // size at 40.
    auto patched = [&](int at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // The chunk declares 5 bytes but fills 6, because RIFF pads chunks to an even length. A reader
    // that skipped just 5 would miss "fmt " by one byte.
    QByteArray listFirst = good.left(12) + QByteArray("LIST\x05\0\0\0abcde\0", 14) + good.mid(12);
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool playable;
    } cases[] = {
        {"good", good, true},
        {"odd-sized chunk before fmt", listFirst, true},
        {"empty", QByteArray(), false},
        {"header only", good.left(12), false},
        {"cut in fmt", good.left(20), false},
        {"cut before data", good.left(40), false},
        {"data shorter than declared", good.left(good.size() - 1), false},
        {"not RIFF", patched(0, "RIFX"), false},
        {"not WAVE", patched(8, "AVI "), false},
        {"compressed format", patched(20, QByteArray("\x02\0", 2)), false},
        {"no channels", patched(22, QByteArray("\0\0", 2)), false},
        {"12 bits", patched(34, QByteArray("\x0c\0", 2)), false},
        {"empty data", patched(40, QByteArray("\0\0\0\0", 4)), false},
        {"huge chunk size", patched(16, QByteArray("\xff\xff\xff\xff", 4)), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pv::IsPlayableWav(c.bytes, c.bytes.size()), c.playable) << c.what;
}

class SoundTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    pv::SoundPlayer player;
    int beeps = 0;

    void SetUp() override { player.SetBeep([this] { ++beeps; }); }

    QString file(const char *name, const QByteArray &bytes) const
    {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
};

TEST_F(SoundTest, MissingFilesBeepAtOnce)
{
    QSignalSpy failed(&player, &pv::SoundPlayer::Failed);
    player.Play(dir.filePath("nothing.wav"));
    EXPECT_EQ(beeps, 1);
    player.Play(QString());
    EXPECT_EQ(beeps, 2);
    player.Play(dir.path()); // a folder is no sound either
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(failed.count(), 3);
    EXPECT_TRUE(player.CurrentFile().isEmpty());
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SoundTest, UndecodableFilesBeep)
{
    const QByteArray files[] = {
        QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24) + QByteArray(2000, '\x7f'),
        QByteArray(),
        QByteArray("just some text, not a sound"),
        wavBytes(100).left(20), // a header with nothing after it
    };
    int expected = 0;
    for (const QByteArray &bytes : files) {
        player.Play(file("bad.wav", bytes));
        ++expected;
        // A decoding failure may come in through the event loop, so this polls instead of checking
        // at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return beeps == expected; }, 10000));
        EXPECT_TRUE(player.CurrentFile().isEmpty());
    }
}

TEST_F(SoundTest, ANewSoundReplacesTheOldAndStopEndsIt)
{
    const QString first = file("first.wav", wavBytes(3000));
    const QString second = file("second.wav", wavBytes(3000));
    player.Play(first);
    EXPECT_EQ(player.CurrentFile(), first);
    player.Play(second);
    EXPECT_EQ(player.CurrentFile(), second);
    // Both sounds last 3000 ms, so neither can have ended by itself when Stop is called.
    QTest::qWait(300);
    player.Stop();
    EXPECT_TRUE(player.CurrentFile().isEmpty());
    EXPECT_FALSE(player.IsPlaying());
    player.Stop(); // stopping twice is harmless
    // Gives a late error from either dropped sound time to show up as a beep.
    QTest::qWait(300);
    // Without an audio device even good files cannot sound, and then the beep is right.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        EXPECT_EQ(beeps, 0);
    }
}

TEST_F(SoundTest, AValidWavPlaysWithoutBeeping)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "no audio output on this machine";
    player.Play(file("short.wav", wavBytes(200)));
    QTest::qWait(1000);
    EXPECT_EQ(beeps, 0);
}

} // namespace
