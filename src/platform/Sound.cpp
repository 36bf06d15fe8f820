#include "platform/Sound.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <QtEndian>

namespace {

// Enough of the file to find the chunks of any ordinary WAV.
constexpr qint64 HeadBytes = 64 * 1024;

quint32 le32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

} // namespace

namespace pv {

// Qt's sample loader waits for ever on a truncated or odd file, and then
// destroying the effect blocks the caller too; so only whole, ordinary WAV
// files are handed to it.
bool IsPlayableWav(const QByteArray &head, qint64 fileSize)
{
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    qint64 at = 12;
    while (at + 8 <= head.size()) {
        const QByteArray id = head.mid(at, 4);
        const qint64 size = le32(head, at + 4);
        const qint64 body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > head.size())
                return false;
            const quint16 tag = le16(head, body);
            const quint16 channels = le16(head, body + 2);
            const quint32 rate = le32(head, body + 4);
            const quint16 bits = le16(head, body + 14);
            if ((tag != 1 && tag != 3 && tag != 0xFFFE) || channels == 0 || rate == 0
                || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
                return false;
            haveFormat = true;
        } else if (id == "data") {
            return haveFormat && size > 0 && body + size <= fileSize;
        }
        at = body + size + (size & 1); // chunks are padded to even sizes
    }
    return false;
}

SoundPlayer::SoundPlayer(QObject *parent)
    : QObject(parent)
    , m_beep([] { QApplication::beep(); })
{
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(LoadTimeoutMs);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        if (m_effect && (m_effect->status() == QSoundEffect::Loading || m_effect->status() == QSoundEffect::Null)) {
            const QString file = m_file;
            Stop();
            fail(file);
        }
    });
}

SoundPlayer::~SoundPlayer()
{
    Stop();
}

void SoundPlayer::SetBeep(std::function<void()> beep)
{
    m_beep = std::move(beep);
}

void SoundPlayer::Play(const QString &fileName)
{
    Stop();
    const QFileInfo info(fileName);
    QFile file(fileName);
    if (fileName.isEmpty() || !info.isFile() || !file.open(QIODevice::ReadOnly)
        || !IsPlayableWav(file.read(HeadBytes), file.size())) {
        fail(fileName);
        return;
    }
    // A fresh effect per sound, so a late status change of the old one is
    // never taken for the new sound's.
    m_effect = new QSoundEffect(this);
    m_file = fileName;
    connect(m_effect, &QSoundEffect::statusChanged, this, &SoundPlayer::onStatusChanged);
    m_effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    m_effect->setLoopCount(1);
    // Playing before the file is loaded is allowed: it starts once ready.
    m_effect->play();
    onStatusChanged();
    if (m_effect)
        m_loadTimer.start();
}

void SoundPlayer::Stop()
{
    m_loadTimer.stop();
    if (QSoundEffect *effect = m_effect) {
        m_effect = nullptr;
        effect->disconnect(this);
        effect->stop();
        dispose(effect);
    }
    m_file.clear();
}

void SoundPlayer::dispose(QSoundEffect *effect)
{
    const QSoundEffect::Status status = effect->status();
    if (status != QSoundEffect::Loading) {
        // Later: it may be inside one of its own signals.
        effect->deleteLater();
        return;
    }
    // Destroying an effect that is still loading waits for the loader, which
    // may never finish. Let it finish first; if it never does, it stays.
    effect->setParent(nullptr);
    connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() != QSoundEffect::Loading)
            effect->deleteLater();
    });
}

QString SoundPlayer::CurrentFile() const
{
    return m_file;
}

bool SoundPlayer::IsPlaying() const
{
    return m_effect && m_effect->isPlaying();
}

void SoundPlayer::onStatusChanged()
{
    if (m_effect && m_effect->status() == QSoundEffect::Error) {
        const QString file = m_file;
        Stop();
        fail(file);
    }
}

void SoundPlayer::fail(const QString &fileName)
{
    if (m_beep)
        m_beep();
    emit Failed(fileName);
}

} // namespace pv
