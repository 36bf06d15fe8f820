// Which sessions count as Wayland, and the platform the program chooses.
#include "platform/Session.h"

#include <gtest/gtest.h>

// An unset variable, an empty one and a filled one are separate cases here. An empty
// WAYLAND_DISPLAY does not count, while "wayland-1" wins even over a session type of x11.
TEST(Session, WaylandWhenItsDisplayOrTheSessionTypeSaysSo)
{
    const struct
    {
        const char *waylandDisplay;
        const char *sessionType;
        bool wayland;
    } cases[] = {
        {nullptr, nullptr, false},       {"wayland-0", nullptr, true}, {"", "x11", false},
        {nullptr, "wayland", true},      {nullptr, "Wayland", true},   {nullptr, "tty", false},
        {"wayland-1", "x11", true},
    };
    for (const auto &c : cases) {
        // Starts empty, so the desktop on which the tests run cannot sway the answer.
        QProcessEnvironment environment;
        if (c.waylandDisplay)
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(c.waylandDisplay));
        if (c.sessionType)
            environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(c.sessionType));
        EXPECT_EQ(pv::IsWaylandSession(environment), c.wayland)
            << (c.waylandDisplay ? c.waylandDisplay : "-") << " " << (c.sessionType ? c.sessionType : "-");
    }
}

TEST(Session, TheX11PlatformWinsOverTheSessionsChoice)
{
    const QByteArray before = qgetenv("QT_QPA_PLATFORM");
    // Lists wayland first, so ChooseX11Platform has to overwrite a value already there; filling in
    // only an unset variable would fail.
    qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    pv::ChooseX11Platform();
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArrayLiteral("xcb"));
    qputenv("QT_QPA_PLATFORM", before);
}
