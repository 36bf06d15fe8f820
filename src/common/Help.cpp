/*
 * Turns a help request into a page file, checks that the page exists, and shows it in one reusable
 * browser window. ShowHelpTopic takes the folder from HelpFilePath and goes through CallHtmlHelp,
 * which creates the viewer when there is none and otherwise loads the page into the one already
 * open. The guarded pointer in ViewerInstance is how the functions here find that window. Inside
 * the viewer a clicked link passes through FollowLink before anything loads, and a change of page
 * refreshes the title.
 */
#include "common/Help.h"

#include "common/WindowUtils.h"
#include "core/Globals.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QString &HelpFolderOverride()
{
    static QString folder;
    return folder;
}

// QPointer becomes null by itself when the viewer is destroyed, by its close button or by
// CloseHelpViewer, so callers just test it.
QPointer<THelpViewer> &ViewerInstance()
{
    static QPointer<THelpViewer> viewer;
    return viewer;
}

} // namespace

namespace pv {

QString HelpTopicPageName(int topic)
{
    return QStringLiteral("topic-%1.html").arg(topic);
}

THelpViewer *HelpViewer()
{
    return ViewerInstance().data();
}

void CloseHelpViewer()
{
    delete ViewerInstance().data();
}

} // namespace pv

THelpViewer::THelpViewer(QWidget *parent)
    : QWidget(parent, Qt::Tool)
    , Browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpViewer"));
    // Closing destroys the window, which is what empties the pointer in ViewerInstance.
    setAttribute(Qt::WA_DeleteOnClose);
    // Opened from a note or the manager, it shows above them.
    pv::KeepAboveNotesWhileActive(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // Links are checked before they are followed (FollowLink).
    Browser->setOpenLinks(false);
    Browser->setOpenExternalLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Browser);
    resize(640, 480);
    connect(Browser, &QTextBrowser::anchorClicked, this, &THelpViewer::FollowLink);
    connect(Browser, &QTextBrowser::sourceChanged, this, &THelpViewer::UpdateTitle);
    UpdateTitle();
}

void THelpViewer::OpenPage(const QString &folder, const QString &page)
{
    // Resolves symbolic links and ".." to match what IsInsideFolder compares. The result is empty
    // for a missing folder, and IsInsideFolder then refuses every path.
    m_folder = QFileInfo(folder).canonicalFilePath();
    Browser->setSource(QUrl::fromLocalFile(QDir(m_folder).filePath(page)));
}

QUrl THelpViewer::CurrentPage() const
{
    return Browser->source();
}

// Compares resolved paths, so "..", or a symbolic link leading out of the folder, does not pass,
// nor does a missing file, whose canonical path is empty. The added '/' keeps siblings out: with
// /a/help as the folder, /a/help/x.html passes and /a/help2/x.html does not.
bool THelpViewer::IsInsideFolder(const QString &path) const
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !m_folder.isEmpty() && !canonical.isEmpty()
           && canonical.startsWith(m_folder + QLatin1Char('/'));
}

void THelpViewer::FollowLink(const QUrl &link)
{
    // A relative link is taken from the page on display: on /a/help/index.html, "topic-12.html"
    // becomes /a/help/topic-12.html.
    const QUrl target = Browser->source().resolved(link);
    if (target.isLocalFile()) {
        if (IsInsideFolder(target.toLocalFile()))
            Browser->setSource(target);
        // Local files end here either way, so one outside the folder is not handed to the desktop.
        return;
    }
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(target);
}

void THelpViewer::UpdateTitle()
{
    const QString title = ProductTitle() + QStringLiteral(" Help");
    const QString page = Browser->documentTitle();
    setWindowTitle(page.isEmpty() ? title : title + QStringLiteral(" - ") + page);
}

// All checks come before the viewer is touched, so a failed request leaves an open window on its
// current page.
quintptr CallHtmlHelp(QWidget *window, const QString &file, int command, int topic)
{
    Q_UNUSED(window);
    QString page;
    if (command == HH_HELP_CONTEXT)
        page = pv::HelpTopicPageName(topic);
    else if (command == HH_DISPLAY_TOPIC)
        page = QStringLiteral("index.html");
    else
        return 0;
    const QFileInfo folder(file);
    if (file.isEmpty() || !folder.isDir() || !QFileInfo(QDir(file).filePath(page)).isFile())
        return 0;

    QPointer<THelpViewer> &viewer = ViewerInstance();
    if (!viewer) {
        viewer = new THelpViewer;
        // Closed with the program even when the user left it open.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, viewer.data(),
                         [] { pv::CloseHelpViewer(); });
    }
    viewer->OpenPage(file, page);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return reinterpret_cast<quintptr>(viewer.data());
}

QString HelpFilePath()
{
    const QString &folder = HelpFolderOverride();
    if (!folder.isEmpty())
        return folder;
    return pv::ProgramDataPath(QStringLiteral("help"));
}

void SetHelpFilePath(const QString &folder)
{
    HelpFolderOverride() = folder;
}

// The retry depends on the zero result: topic 99 without a page leads to topic-10.html, and the
// result is still 0 if that page is missing too.
quintptr ShowHelpTopic(QWidget *window, int topic, bool withFallback)
{
    const QString file = HelpFilePath();
    quintptr result = CallHtmlHelp(window, file, HH_HELP_CONTEXT, topic);
    if (result == 0 && withFallback)
        result = CallHtmlHelp(window, file, HH_HELP_CONTEXT, pv::kMainHelpTopic);
    return result;
}
