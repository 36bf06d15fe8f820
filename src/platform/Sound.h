#pragma once
// Asynchronous WAV playback behind PlaySoundFile/StopSound: Play returns at
// once, a new sound replaces the one playing, and a file that does not exist
// or cannot be decoded gives the system beep instead.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QSoundEffect;

namespace pv {

// True when the bytes hold a complete RIFF/WAVE file with a PCM or float
// "fmt " chunk and a "data" chunk that the file really contains.
bool IsPlayableWav(const QByteArray &head, qint64 fileSize);

class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    void Play(const QString &fileName);
    void Stop();

    // The file being played or loaded; empty after Stop or a failure.
    QString CurrentFile() const;
    bool IsPlaying() const;

    // How long a file may take to load before it counts as unplayable.
    static constexpr int LoadTimeoutMs = 3000;

    // What sounds when a file cannot be played (QApplication::beep by default).
    void SetBeep(std::function<void()> beep);

signals:
    // A file could not be played and the beep sounded instead.
    void Failed(const QString &fileName);

private:
    void fail(const QString &fileName);
    void onStatusChanged();
    void dispose(QSoundEffect *effect);

    QSoundEffect *m_effect = nullptr;
    QString m_file;
    QTimer m_loadTimer;
    std::function<void()> m_beep;
};

} // namespace pv
