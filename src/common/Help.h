#pragma once
// Help routing. The help "file" is a folder of HTML pages, "help/" in the
// program's data folder (platform/ProgramFolder.h): "index.html" is the contents page and each
// numbered topic N is the page "topic-N.html" (topic 10 is "topic-10.html").
// A topic opens in the program's single help window.
#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

// Commands understood by CallHtmlHelp.
constexpr int HH_DISPLAY_TOPIC = 0; // the contents page
constexpr int HH_HELP_CONTEXT = 15; // a numbered topic

// Opens the page for `topic` (HH_HELP_CONTEXT) or the contents page
// (HH_DISPLAY_TOPIC) of the help folder `file` in the help window. Returns a
// non-zero handle of the help window, or 0 without doing anything when the
// folder or the page is missing or the command is unknown. `window` is the
// window that asks; the help window does not belong to it, so it stays open
// when that window closes.
quintptr CallHtmlHelp(QWidget *window, const QString &file, int command, int topic);

// The program's help folder: "help" in the program's data folder unless set otherwise.
QString HelpFilePath();
// Points the help routing at another folder (tests); empty restores the default.
void SetHelpFilePath(const QString &folder);

// Opens `topic` of the program's help folder. With `withFallback`, a topic
// that has no page opens the main topic 10 instead.
quintptr ShowHelpTopic(QWidget *window, int topic, bool withFallback);

// The single help window: a browser over the help pages. Links between pages
// are followed inside it; web and mail links go to the desktop; anything
// else (pages outside the help folder, other schemes) is ignored.
class THelpViewer : public QWidget
{
    Q_OBJECT

public:
    explicit THelpViewer(QWidget *parent = nullptr);

    // Shows `page`, a file inside `folder`.
    void OpenPage(const QString &folder, const QString &page);
    QUrl CurrentPage() const;

    QTextBrowser *Browser;

private:
    void FollowLink(const QUrl &link);
    bool IsInsideFolder(const QString &path) const;
    void UpdateTitle();

    QString m_folder; // canonical path of the help folder being shown
};

namespace pv {

constexpr int kMainHelpTopic = 10;

// File name of a topic's page: "topic-10.html".
QString HelpTopicPageName(int topic);
// The help window, or null when none is open.
THelpViewer *HelpViewer();
// Closes and destroys the help window, if any.
void CloseHelpViewer();

} // namespace pv
