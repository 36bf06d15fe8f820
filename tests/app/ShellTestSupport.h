#pragma once
// Shared by the main-form tests: a fresh sticker.ini per test, stickers made
// the way the store makes them, answering the confirmation dialog, and ways
// to make a save fail that also work for root.
#include "app/MainForm.h"
#include "support/ConfirmAnswer.h"
#include "support/OpenWindow.h"
#include "support/ProgramStateGuard.h"

#include "common/ConfirmDialog.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "manager/ManagerWindow.h"
#include "platform/DataFolders.h"
#include "sticker/StickForm.h"
#include "sticker/WindowEffects.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Readable values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace pv {
inline void PrintTo(const StoredNote &n, std::ostream *os)
{
    *os << "{Note \"" << n.Note.toStdString() << "\" Form " << n.FormStatus << " Pos " << n.PosStatus << " Visible "
        << n.VisibleStatus << " at " << n.Left << "," << n.Top << " Created \"" << n.Created.toStdString()
        << "\" Color " << n.ColorIndex << " ID " << n.ID.toStdString() << " Alpha " << n.AlphaBlend << " Alarm "
        << n.Alarm.AlarmEnabled << " " << n.Alarm.AlarmTime << " " << n.Alarm.ExpiredTime << " "
        << n.Alarm.NoticeCount << " sound " << n.Alarm.PlaySound << " " << n.Alarm.SoundFile.toStdString()
        << " centre " << n.Alarm.ScreenCenter << " blink " << n.Alarm.BlinkIcon << " ExpIndex " << n.ExpIndex
        << " from " << n.RemoteIP.toStdString() << " " << n.FromUser.toStdString() << "}";
}
} // namespace pv

namespace pv::test {

enum class Reply { Yes, No };

// Answers the next question, ticking "Don't ask again" first when asked to;
// `question` receives its text.
inline void Answer(Reply reply, bool dontAskAgain, QString *question = nullptr)
{
    WhenAsked([=](TfrmConfirm &dialog) {
        if (question)
            *question = dialog.Label1->text();
        if (dontAskAgain)
            QTest::mouseClick(dialog.cbAskAgain, Qt::LeftButton);
        QTest::mouseClick(reply == Reply::Yes ? dialog.OKBtn : dialog.CancelBtn, Qt::LeftButton);
    });
}

// Counts every question shown while it lives and answers it No.
class QuestionCounter
{
public:
    QuestionCounter()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (OpenConfirmation() && OpenConfirmation()->isVisible()) {
                ++count;
                OpenConfirmation()->reject();
            }
        });
        m_timer.start();
    }
    int count = 0;

private:
    QTimer m_timer;
};

// While it lives no file can grow beyond `bytes`: writing more fails (as on
// a full disk), for root too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool Active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// While it lives the process cannot open another file: every descriptor
// number it may use is taken. Opening a file then fails, for root too.
class NoFreeDescriptors
{
public:
    NoFreeDescriptors()
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        low.rlim_cur = 128;
        m_active = setrlimit(RLIMIT_NOFILE, &low) == 0;
        for (int i = 0; m_active && i < 128; ++i) {
            const int fd = ::dup(2);
            if (fd < 0)
                break;
            m_taken.push_back(fd);
        }
    }
    ~NoFreeDescriptors()
    {
        for (int fd : m_taken)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool Active() const { return m_active; }

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
    bool m_active = false;
};

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline void DeleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The manager window that is open (not one that closed and waits for its
// deletion, which the window manager may still show for a moment), or null.
inline TfrmManager *OpenManagerWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *manager = qobject_cast<TfrmManager *>(window);
        if (manager && manager->objectName() == QLatin1String("frmManager") && !manager->IsClosing())
            return manager;
    }
    return nullptr;
}

// The settings dialog on screen, or null.
inline TfrmSettings *OpenSettingsWindow()
{
    return pv::test::OpenWindow<TfrmSettings>("frmSettings");
}

// Closes the settings dialog on screen at once (its edits are dropped); nothing when there is none.
inline void CloseSettings()
{
    QPointer<TfrmSettings> open = OpenSettingsWindow();
    CloseSettings(open);
}

// Closes the manager on screen (its placement is written); nothing when there is none.
inline void CloseManager()
{
    if (TfrmManager *manager = OpenManagerWindow())
        manager->close();
}

// A test's own sticker.ini (with a Configuration section, so no welcome
// notes), removed again afterwards.
class ShellTest : public ::testing::Test
{
protected:
    // Every program-wide value the test changes comes back when it ends.
    pv::test::ProgramStateGuard m_state;

    void SetUp() override
    {
        pv::SetAnimationsEnabled(false);
        ChooseDataFolders();
        RemoveStore();
        WriteFile(IniPath, "[Configuration]\n");
    }

    void TearDown() override
    {
        DeleteLaterNow();
        RemoveStore();
    }

    static void RemoveStore()
    {
        if (QFileInfo(IniPath).isDir())
            QDir(IniPath).removeRecursively();
        else
            QFile::remove(IniPath);
        // The closed notes kept beside the store go with it.
        if (!UserDataFolder.isEmpty())
            QDir(UserDataFolder + QStringLiteral("closed")).removeRecursively();
    }

    // The sticker context of the main form the test made last.
    static pv::StickerContext &Stickers()
    {
        return pv::test::OpenWindow<TfrmStickerMain>("frmStickerMain")->StickerContext();
    }

    // A sticker made as the store makes them, shown unless hidden.
    static TfrmStick *Restore(const QString &note, int left = 10, int top = 10, int visibleStatus = 0,
                              int formStatus = 1, int posStatus = 1, const TAlarmRecord &alarm = TAlarmRecord(),
                              const QString &remoteIP = QString(), const QString &fromUser = QString())
    {
        return RestoreSticker(Stickers(), {.Note = note, .FormStatus = formStatus, .PosStatus = posStatus,
                               .VisibleStatus = visibleStatus, .Left = left, .Top = top,
                               .Created = QStringLiteral("1.2.2024 (10:00)"), .ColorIndex = 35, .Alarm = alarm,
                               .RemoteIP = remoteIP, .FromUser = fromUser});
    }

    static IniFile Store() { return IniFile(IniPath); }
};

} // namespace pv::test
