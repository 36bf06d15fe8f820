#pragma once
// A notifier that only records what it was asked to show, and can click a
// recorded notification as the user would.
#include "platform/Notifier.h"

#include <QList>
#include <QString>

#include <functional>

namespace pv::test {

class RecordingNotifier : public pv::Notifier
{
public:
    struct Shown
    {
        QString title;
        QString text;
        std::function<void()> onClick;
    };

    void Notify(const QString &title, const QString &text, std::function<void()> onClick = {}) override
    {
        shown.append({title, text, std::move(onClick)});
    }

    // Clicks the notification (its default action); false when it offers none.
    bool Click(qsizetype index)
    {
        if (index >= shown.size() || !shown[index].onClick)
            return false;
        shown[index].onClick();
        return true;
    }

    QList<Shown> shown;
};

} // namespace pv::test
