#pragma once
// A discovery source for tests: answers every walk with a set result, counts
// the walks, remembers what they asked for and, when gated, holds each walk
// until the test opens the gate (or the walk is interrupted).
#include "platform/ZeroConf.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

struct DiscoveryScript
{
    QMutex mutex;
    pv::BrowseResult answer;
    QStringList askedTypes;
    int askedMilliseconds = -1;
    QThread *walkThread = nullptr;
    std::atomic_int walks{0};
    std::atomic_bool gated{false};
    QSemaphore gate;

    void SetAnswer(const pv::BrowseResult &result)
    {
        QMutexLocker lock(&mutex);
        answer = result;
    }
    void SetServices(const QList<pv::FoundService> &services)
    {
        pv::BrowseResult result;
        result.Services = services;
        SetAnswer(result);
    }
    void Open() { gate.release(); }
};

class FakeDiscovery final : public pv::ServiceDiscovery
{
public:
    explicit FakeDiscovery(std::shared_ptr<DiscoveryScript> script) : m_script(std::move(script)) {}

    pv::BrowseResult Browse(const QStringList &types, int milliseconds,
                            const std::function<bool()> &interrupted) override
    {
        {
            QMutexLocker lock(&m_script->mutex);
            m_script->askedTypes = types;
            m_script->askedMilliseconds = milliseconds;
            m_script->walkThread = QThread::currentThread();
        }
        ++m_script->walks;
        if (m_script->gated) {
            while (!m_script->gate.tryAcquire(1, 20)) {
                if (interrupted && interrupted()) {
                    pv::BrowseResult stopped;
                    stopped.State = pv::BrowseResult::Status::Interrupted;
                    return stopped;
                }
            }
        }
        QMutexLocker lock(&m_script->mutex);
        return m_script->answer;
    }

    // A factory for TStickerThread handing out fakes on one script.
    static std::function<std::unique_ptr<pv::ServiceDiscovery>()> Factory(std::shared_ptr<DiscoveryScript> script)
    {
        return [script] { return std::make_unique<FakeDiscovery>(script); };
    }

private:
    std::shared_ptr<DiscoveryScript> m_script;
};

inline pv::FoundService Service(const char *type, const char *name, const char *host)
{
    return pv::FoundService{QString::fromUtf8(type), QString::fromUtf8(name), QString::fromUtf8(host)};
}
