#pragma once
// In-memory channels for the protocol tests.
//
// ScriptChannel: the peer's bytes are known in advance (the protocol is lock
// step, so a whole conversation of one side can be written down); reads hand
// them out in pieces of at most `piece` bytes, then fail as a closed
// connection does. Everything written is kept.
//
// PipePair: two connected ends for two threads, so the real sender and the
// real receiver talk to each other without sockets.
#include "core/Wire.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace pv::net::test {

class ScriptChannel : public Channel
{
public:
    explicit ScriptChannel(QByteArray input, qint64 piece = 7)
        : m_input(std::move(input)), m_piece(piece)
    {
    }

    qint64 Read(char *data, qint64 maxSize) override
    {
        ++reads;
        if (m_pos >= m_input.size())
            return -1;
        const qint64 n = std::min({maxSize, m_piece, qint64(m_input.size() - m_pos)});
        std::copy_n(m_input.constData() + m_pos, n, data);
        m_pos += n;
        return n;
    }
    bool Write(const char *data, qint64 size) override
    {
        if (failWrites)
            return false;
        written.append(data, size);
        return true;
    }
    QString ErrorString() const override { return QStringLiteral("The remote host closed the connection"); }
    QString LocalAddress() const override { return localAddress; }

    // Bytes of the input not read yet.
    qint64 Unread() const { return m_input.size() - m_pos; }

    QByteArray written;
    QString localAddress = QStringLiteral("192.168.0.5");
    bool failWrites = false;
    int reads = 0;

private:
    QByteArray m_input;
    qint64 m_pos = 0;
    qint64 m_piece;
};

class PipeEnd : public Channel
{
public:
    struct Queue
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<char> bytes;
        bool closed = false;
    };

    PipeEnd(std::shared_ptr<Queue> in, std::shared_ptr<Queue> out, QString local)
        : m_in(std::move(in)), m_out(std::move(out)), m_local(std::move(local))
    {
    }
    ~PipeEnd() override { Close(); }

    qint64 Read(char *data, qint64 maxSize) override
    {
        std::unique_lock lock(m_in->mutex);
        m_in->changed.wait(lock, [this] { return !m_in->bytes.empty() || m_in->closed; });
        if (m_in->bytes.empty())
            return -1;
        const qint64 n = std::min<qint64>(maxSize, qint64(m_in->bytes.size()));
        std::copy_n(m_in->bytes.begin(), n, data);
        m_in->bytes.erase(m_in->bytes.begin(), m_in->bytes.begin() + n);
        return n;
    }
    bool Write(const char *data, qint64 size) override
    {
        {
            const std::lock_guard lock(m_out->mutex);
            if (m_out->closed)
                return false;
            m_out->bytes.insert(m_out->bytes.end(), data, data + size);
        }
        m_out->changed.notify_all();
        return true;
    }
    // Closes this end: the peer's reads fail once it has read what is there.
    void Close()
    {
        for (const auto &queue : {m_in, m_out}) {
            {
                const std::lock_guard lock(queue->mutex);
                queue->closed = true;
            }
            queue->changed.notify_all();
        }
    }
    QString ErrorString() const override { return QStringLiteral("The pipe was closed"); }
    QString LocalAddress() const override { return m_local; }

private:
    std::shared_ptr<Queue> m_in;
    std::shared_ptr<Queue> m_out;
    QString m_local;
};

struct PipePair
{
    std::shared_ptr<PipeEnd::Queue> ab = std::make_shared<PipeEnd::Queue>();
    std::shared_ptr<PipeEnd::Queue> ba = std::make_shared<PipeEnd::Queue>();
    PipeEnd sender{ba, ab, QStringLiteral("10.1.2.3")};
    PipeEnd receiver{ab, ba, QStringLiteral("10.1.2.4")};
};

// Builders for the bytes a peer sends.
inline QByteArray Line(const QByteArray &text)
{
    return text + "\r\n";
}
inline QByteArray U32(quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}
inline QByteArray Block(const QByteArray &bytes)
{
    return U32(quint32(bytes.size())) + bytes;
}

} // namespace pv::net::test
