#pragma once
// Messages for the user outside the program's windows, where there is no
// tray to show balloons: the desktop's notification service
// (org.freedesktop.Notifications). Tests hand in a recording fake.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace pv {

class Notifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Shows a message; with onClick, clicking it (its default action) calls
    // onClick. Returns at once; a service that is missing or fails shows nothing.
    virtual void Notify(const QString &title, const QString &text, std::function<void()> onClick = {}) = 0;
};

// The desktop's notification service on the session bus.
class DesktopNotifier : public Notifier
{
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject *parent = nullptr);
    // A named connection (tests use a private bus); empty = the session bus.
    explicit DesktopNotifier(const QString &connectionName, QObject *parent = nullptr);

    void Notify(const QString &title, const QString &text, std::function<void()> onClick = {}) override;

    static const QString Service;
    static const QString Path;
    static const QString Interface;
    // Shown as long as a balloon would be.
    static constexpr int ExpireTimeoutMs = 10000;

private slots:
    void OnActionInvoked(uint id, const QString &actionKey);
    void OnNotificationClosed(uint id, uint reason);

private:
    struct Message
    {
        QString title;
        QString text;
        std::function<void()> onClick;
    };

    void Subscribe();
    void Send(Message message);

    QString m_connectionName;
    bool m_subscribed = false;
    // Services that take markup in the body read "<" and "&" as markup, and
    // the text may come from another computer: such a service gets it
    // escaped. Messages wait in order until the service has said which it is.
    enum class Markup { Unknown, Asking, Plain, Read };
    Markup m_markup = Markup::Unknown;
    QList<Message> m_waiting;
    // The click handlers of the notifications still shown, by their id.
    QHash<uint, std::function<void()>> m_clicks;
};

} // namespace pv
