// Test entry shared by every unit and widget test: one QApplication for the
// whole run, and XDG folders inside a private temporary tree, so no test can
// touch the developer's real notes or settings. Both buses point at nothing,
// so no test reaches the machine's own zero-configuration daemon or desktop
// services; the tests that need a bus start a private one.
#ifdef PV_TEST_WITHOUT_WIDGETS
#include <QGuiApplication>
#else
#include <QApplication>
#endif
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QByteArray root = home.path().toUtf8();
    for (const char *sub : {"data", "config", "cache", "documents", "runtime"})
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_DOCUMENTS_DIR", root + "/documents");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + root + "/runtime/no-system-bus");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/runtime/no-session-bus");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

#ifdef PV_TEST_WITHOUT_WIDGETS
    // The core library's tests: no widgets linked, none needed.
    QGuiApplication app(argc, argv);
#else
    QApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
