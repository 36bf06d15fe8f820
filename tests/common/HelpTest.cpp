// Help routing: topic pages in a help folder, the single help window, the
// fallback to the main topic.
#include "common/Help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>

#ifndef PV_PROJECT_HELP_DIR
#error "PV_PROJECT_HELP_DIR must name the project's help folder"
#endif

namespace {

// QDesktopServices calls the handler by the name of its slot, so this class needs Q_OBJECT and
// Open must stay a slot. The moc output is included at the end because the class is defined in a
// source file.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl &url) { urls.append(url); }
};

class HelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // The help pages go into a subfolder so that secret.html, one level up, exists but lies
        // outside the help folder.
        m_help = m_root.filePath(QStringLiteral("help"));
        ASSERT_TRUE(QDir().mkpath(m_help));
        WritePage(QStringLiteral("index.html"), "Contents");
        // Holds one link of each kind that the viewer has to tell apart: another page, a file
        // outside the folder, a web address and a local file.
        WritePage(QStringLiteral("topic-10.html"), "Main topic <a href=\"topic-70.html\">alarm</a>"
                                                   " <a href=\"../secret.html\">outside</a>"
                                                   " <a href=\"https://pinvale.example/\">web</a>"
                                                   " <a href=\"file:///etc/hostname\">file</a>");
        WritePage(QStringLiteral("topic-70.html"), "Alarm topic");
        QFile secret(m_root.filePath(QStringLiteral("secret.html")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("<html><body>secret</body></html>");
        SetHelpFilePath(m_help);
    }

    void TearDown() override
    {
        // The viewer and the help path are shared by the whole program. Without this reset the
        // next test would start with a window open and a path to a deleted folder.
        pv::CloseHelpViewer();
        SetHelpFilePath(QString());
    }

    // The body is inserted as raw HTML, so callers can pass links. The title is the file name.
    void WritePage(const QString &name, const char *body)
    {
        QFile page(QDir(m_help).filePath(name));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(QByteArray("<html><head><title>") + name.toUtf8() + "</title></head><body>"
                   + body + "</body></html>");
    }

    // Gives an empty string when no help window exists, which the fallback table uses as the
    // expected page for a call that opens nothing.
    QString ShownPageName() const
    {
        THelpViewer *viewer = pv::HelpViewer();
        return viewer ? viewer->CurrentPage().fileName() : QString();
    }

    QTemporaryDir m_root;
    QString m_help;
};

TEST_F(HelpTest, OpensTheTopicPageInTheHelpWindow)
{
    QWidget owner;
    const quintptr handle = CallHtmlHelp(&owner, m_help, HH_HELP_CONTEXT, 70);
    ASSERT_NE(handle, 0u);
    THelpViewer *viewer = pv::HelpViewer();
    ASSERT_NE(viewer, nullptr);
    // The returned handle is the address of the viewer, so equal handles mean the same window and
    // 0 means that none was opened.
    EXPECT_EQ(handle, reinterpret_cast<quintptr>(viewer));
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(ShownPageName(), QStringLiteral("topic-70.html"));
    EXPECT_TRUE(viewer->Browser->toPlainText().contains(QStringLiteral("Alarm topic")));
    EXPECT_TRUE(viewer->windowTitle().startsWith(QStringLiteral("Pinvale Help")));
}

TEST_F(HelpTest, MissingFolderOrPageOrCommandDoesNothing)
{
    // Each row breaks one condition while the others hold. The third path exists but is a file, so
    // a mere check for existence would let it through.
    const struct {
        const char *name;
        QString folder;
        int command;
        int topic;
    } cases[] = {
        {"missing folder", m_root.filePath(QStringLiteral("nowhere")), HH_HELP_CONTEXT, 10},
        {"empty folder name", QString(), HH_HELP_CONTEXT, 10},
        {"a file, not a folder", m_root.filePath(QStringLiteral("secret.html")), HH_HELP_CONTEXT, 10},
        {"unknown topic", m_help, HH_HELP_CONTEXT, 0},
        {"negative topic", m_help, HH_HELP_CONTEXT, -10},
        {"unknown command", m_help, 99, 10},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CallHtmlHelp(nullptr, c.folder, c.command, c.topic), 0u) << c.name;
        EXPECT_EQ(pv::HelpViewer(), nullptr) << c.name;
    }
}

TEST_F(HelpTest, DisplayTopicOpensTheContents)
{
    // Topic 0 has no page, yet the call succeeds, because this command opens index.html and not a
    // topic page.
    EXPECT_NE(CallHtmlHelp(nullptr, m_help, HH_DISPLAY_TOPIC, 0), 0u);
    EXPECT_EQ(ShownPageName(), QStringLiteral("index.html"));
}

TEST_F(HelpTest, KeepsOneHelpWindow)
{
    const quintptr first = CallHtmlHelp(nullptr, m_help, HH_HELP_CONTEXT, 10);
    const quintptr second = CallHtmlHelp(nullptr, m_help, HH_HELP_CONTEXT, 70);
    EXPECT_EQ(first, second);
    EXPECT_EQ(ShownPageName(), QStringLiteral("topic-70.html"));
    int viewers = 0;
    // Counts the viewers among the program's top-level windows, hidden ones included. Adding the
    // comparison adds 1 for each match.
    for (QWidget *w : QApplication::topLevelWidgets())
        viewers += qobject_cast<THelpViewer *>(w) != nullptr;
    EXPECT_EQ(viewers, 1);
}

TEST_F(HelpTest, AClosedHelpWindowIsMadeAgain)
{
    ASSERT_NE(CallHtmlHelp(nullptr, m_help, HH_HELP_CONTEXT, 10), 0u);
    pv::HelpViewer()->close(); // deletes itself
    // The deletion is deferred and no event loop is running here, so the pending request has to be
    // delivered by hand before HelpViewer() can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pv::HelpViewer(), nullptr);
    EXPECT_NE(CallHtmlHelp(nullptr, m_help, HH_HELP_CONTEXT, 70), 0u);
    EXPECT_EQ(ShownPageName(), QStringLiteral("topic-70.html"));
}

TEST_F(HelpTest, FallbackRuleGoesToTopicTen)
{
    // The fallback applies only when the topic has no page: 0 and 123 lead to topic 10, while 70
    // opens its own page with or without it.
    const struct {
        const char *name;
        int topic;
        bool fallback;
        bool opens;
        const char *page;
    } cases[] = {
        {"network page without fallback", 0, false, false, ""},
        {"network page with fallback", 0, true, true, "topic-10.html"},
        {"known topic with fallback", 70, true, true, "topic-70.html"},
        {"known topic without fallback", 70, false, true, "topic-70.html"},
        {"unknown topic with fallback", 123, true, true, "topic-10.html"},
    };
    for (const auto &c : cases) {
        // Closed before each row, or the page of the previous row could pass for the result of
        // this one.
        pv::CloseHelpViewer();
        const quintptr result = ShowHelpTopic(nullptr, c.topic, c.fallback);
        EXPECT_EQ(result != 0, c.opens) << c.name;
        EXPECT_EQ(ShownPageName(), QString::fromLatin1(c.page)) << c.name;
    }
}

TEST_F(HelpTest, FallbackWithoutHelpFolderGivesZero)
{
    SetHelpFilePath(m_root.filePath(QStringLiteral("nowhere")));
    EXPECT_EQ(ShowHelpTopic(nullptr, 0, true), 0u);
    // Topic 10 is itself the fallback target, so a failure here must end in 0 too and not in
    // another attempt.
    EXPECT_EQ(ShowHelpTopic(nullptr, 10, true), 0u);
    EXPECT_EQ(pv::HelpViewer(), nullptr);
}

TEST_F(HelpTest, FallbackWithoutMainTopicGivesZero)
{
    ASSERT_TRUE(QFile::remove(QDir(m_help).filePath(QStringLiteral("topic-10.html"))));
    // index.html is still there, but the fallback leads to topic 10 alone and does not open the
    // contents instead.
    EXPECT_EQ(ShowHelpTopic(nullptr, 0, true), 0u);
    EXPECT_EQ(pv::HelpViewer(), nullptr);
}

TEST_F(HelpTest, DefaultFolderIsBesideTheExecutable)
{
    SetHelpFilePath(QString());
    EXPECT_EQ(HelpFilePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/help"));
    SetHelpFilePath(m_help);
    EXPECT_EQ(HelpFilePath(), m_help);
}

TEST_F(HelpTest, FollowsLinksBetweenPagesOnly)
{
    UrlCatcher catcher;
    // The handlers take the place of the desktop's own, so no outside program starts. Covering
    // file as well means that a local link passed on to the desktop would show up in urls.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");

    ASSERT_NE(CallHtmlHelp(nullptr, m_help, HH_HELP_CONTEXT, 10), 0u);
    QTextBrowser *browser = pv::HelpViewer()->Browser;

    // Emitting the signal has the effect of a click on the link. The page must stay the same and
    // nothing may reach the catcher for these first three addresses.
    emit browser->anchorClicked(QUrl(QStringLiteral("../secret.html")));
    EXPECT_EQ(ShownPageName(), QStringLiteral("topic-10.html"));
    emit browser->anchorClicked(QUrl(QStringLiteral("file:///etc/hostname")));
    EXPECT_EQ(ShownPageName(), QStringLiteral("topic-10.html"));
    emit browser->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    EXPECT_EQ(ShownPageName(), QStringLiteral("topic-10.html"));
    EXPECT_TRUE(catcher.urls.isEmpty());

    emit browser->anchorClicked(QUrl(QStringLiteral("https://pinvale.example/")));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("https://pinvale.example/")));
    EXPECT_EQ(ShownPageName(), QStringLiteral("topic-10.html"));

    emit browser->anchorClicked(QUrl(QStringLiteral("topic-70.html")));
    EXPECT_EQ(ShownPageName(), QStringLiteral("topic-70.html"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Alarm topic")));

    // Handlers are registered for the whole program, while catcher ends with this test.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(ProjectHelp, HasAPageForEveryTopicTheProgramAsksFor)
{
    // This test uses the project's real help folder and not the fixture's pages, so a topic page
    // missing there makes it fail.
    const QString folder = QStringLiteral(PV_PROJECT_HELP_DIR);
    ASSERT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("index.html"))).isFile());
    for (int topic : {10, 70, 80, 90, 100, 130, 150, 160, 310, 320}) {
        EXPECT_NE(CallHtmlHelp(nullptr, folder, HH_HELP_CONTEXT, topic), 0u) << topic;
        ASSERT_NE(pv::HelpViewer(), nullptr);
        // A title that is not empty shows that the browser has loaded a page with content, beyond
        // the call returning a handle.
        EXPECT_FALSE(pv::HelpViewer()->Browser->documentTitle().isEmpty()) << topic;
    }
    // The settings page "Network" has no topic of its own.
    EXPECT_EQ(CallHtmlHelp(nullptr, folder, HH_HELP_CONTEXT, 0), 0u);
    // There is no fixture here to close the window, which is still open from the last topic in the
    // loop.
    pv::CloseHelpViewer();
}

} // namespace

#include "HelpTest.moc"
