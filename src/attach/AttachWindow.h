#pragma once
// The attachments window: a small borderless stay-on-top window, drawn in its
// sticker's colours, that hangs under the sticker and lists the files stored
// for it. Dragging either window drags the other along. Decisions that need
// no window are in attach/AttachWindowLogic.h.
//
// The window knows its sticker through pv::AttachStickerLink and the program
// through pv::AttachWindowServices (dialogs and message boxes, replaceable in
// tests). pv::InstallAttachmentsWindow() (AttachWiring.h) connects it to the
// sticker's "Show Attachments", attachment icon and "Attach...".
#include "common/JobProgress.h"
#include "core/AttachWindowLogic.h"
#include "core/Colour.h"
#include "core/FileJob.h"
#include "sticker/StickerContext.h"

#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QListView;
class QMenu;
class QStandardItemModel;
class QTreeView;
class TGradientLabel;

namespace pv {

// The sticker an attachments window lists, as the window sees it.
struct AttachStickerLink
{
    // The sticker's window: the attachments window docks under it, follows
    // its moves and closes when it is destroyed.
    QPointer<QWidget> Window;
    StickerScheme Scheme;
    int ButtonHue = PlainButtonHue;
    // DocumentsDataFolder + ID + "/"; empty for a sticker without a folder.
    QString Folder;
    // The sticker's AttachmentNames, made when it has none; null once the
    // sticker is gone.
    std::function<QStringList *()> Names;
    // Refreshes the sticker's attachment icon.
    std::function<void()> NamesChanged;
    // The sticker's AttachViewStyle (0, 2, 3).
    std::function<int()> ViewStyle;
    std::function<void(int)> SetViewStyle;
    // The sticker's "Send...".
    std::function<void()> Send;
    // The window is closing, by any route: the sticker forgets it and shows
    // its attachment icon again.
    std::function<void()> Closed;
    // The sticker's form style; empty: its window flag.
    std::function<bool()> StayOnTop;
    std::function<void(bool)> SetStayOnTop;
};

// Dialogs and message boxes of the window. An empty member means the
// default (the shared dialogs, QMessageBox).
struct AttachWindowServices
{
    // "Add files": the chosen files, empty on cancel. Default: the shared
    // open dialog of "Attach...".
    std::function<QStringList(QWidget *parent)> ChooseFiles;
    // "Save As" for one row: the chosen path, empty on cancel.
    std::function<QString(QWidget *parent, const QStringList &filters, const QString &fileName)> ChooseSaveFile;
    // "Select Folder": the chosen folder, empty on cancel.
    std::function<QString(QWidget *parent)> ChooseFolder;
    // Yes/No questions: "Delete selected item?" and the warning before an
    // existing file is replaced. True for Yes.
    std::function<bool(QWidget *parent, const QString &question, bool warning)> Ask;
    // Error box with one OK button.
    std::function<void(QWidget *parent, const QString &message)> ShowError;
    // Runs an extraction. Default: RunJobWithProgress (a worker thread, a
    // progress window with "Cancel" after half a second).
    std::function<JobOutcome(QWidget *parent, const QString &text, const FileJob &job)> RunJob;
};

inline const QString AttachWindowCaption = QStringLiteral("Attachments");
inline const QString AddFilesTitle = QStringLiteral("Add files");
inline const QString SaveAsTitle = QStringLiteral("Save As");
inline const QString SelectFolderTitle = QStringLiteral("Select Folder");
inline const QString DeleteQuestion = QStringLiteral("Delete selected item?");

} // namespace pv

class TfrmAttach : public QWidget, public pv::StickerAttachmentsView
{
    Q_OBJECT
public:
    TfrmAttach(pv::AttachStickerLink link, pv::AttachWindowServices services, QWidget *parent = nullptr);
    ~TfrmAttach() override;

    // Client size before docking.
    static constexpr int ClientWidth = 219;
    static constexpr int ClientHeight = 174;
    static constexpr int TitleHeight = 20;

    // ---- Controls (objectName = member name) ----------------------------------
    TGradientLabel *GradientLabel1 = nullptr;
    QLabel *btnSys = nullptr;
    QLabel *btnClose = nullptr;
    QLabel *Image1 = nullptr;
    // The rows, shown by ListView (icons and list) or ListDetails (details);
    // the two share one selection.
    QStandardItemModel *Rows = nullptr;
    QListView *ListView = nullptr;
    QTreeView *ListDetails = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Add1 = nullptr;
    QAction *Extract1 = nullptr;
    QAction *ExtractAll1 = nullptr;
    QAction *Delete1 = nullptr;
    QMenu *View1 = nullptr;
    QAction *Icons1 = nullptr;
    QAction *List1 = nullptr;
    QAction *Details1 = nullptr;
    QAction *Close1 = nullptr;

    // Colours, size and place from the sticker; shows the window and lists
    // the stored files (OpenAttachWindow calls it).
    void OpenForSticker();
    // Puts the window back under its sticker (above it where the screen has
    // no room below), when both are visible and the sticker moved on its own.
    void FollowSticker();

    pv::AttachViewStyle ViewStyle() const { return m_style; }
    void SetViewStyle(pv::AttachViewStyle style);

    // Rows: a file just attached (its own size and type until the window is
    // opened again); a caption already listed is updated, not listed twice.
    void AddFileRow(const QString &path) override;
    // Drops the row of that caption (letter case ignored); false when none.
    bool DeleteRowByCaption(const QString &caption) override;
    // Captions top to bottom, and those of the selected rows.
    QStringList Captions() const;
    QStringList SelectedCaptions() const;
    void SelectCaptions(const QStringList &captions);
    // Lists the stored files anew.
    void RefreshRows();

    QWidget *StickerWindow() const { return m_link.Window.data(); }

    // Handlers, named after their events.
    void PopupMenu1Popup();
    void Add1Click();
    void Extract1Click();
    void ExtractAll1Click();
    void Delete1Click();
    void ListViewDblClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void CreatePopupMenu();
    void ApplyScheme();
    // Shows the rows in that style without telling the sticker.
    void ApplyViewStyle(pv::AttachViewStyle style);
    bool FormKeyDown(QKeyEvent *event);
    void PopupAtSysButton();
    void PutRow(const pv::AttachRow &row);
    int RowOf(const QString &caption, Qt::CaseSensitivity cs) const;
    void ExtractRows(const QStringList &captions);
    bool StickerStayOnTop() const;
    void SetStickerStayOnTop(bool on);
    // Places the window by its sticker and keeps where it went from it.
    void PlaceBySticker();
    void FitDetails();
    // False when the extraction was cancelled (the rest is left alone).
    bool ExtractOne(const QString &stored, const QString &target);

    pv::AttachStickerLink m_link;
    pv::AttachWindowServices m_services;
    pv::AttachViewStyle m_style = pv::AttachViewStyle::List;
    QPixmap m_closeNormal;
    QPixmap m_closePressed;
    bool m_closedNotified = false;
    bool m_following = false;
    // Where this window is from its sticker's top-left corner: under it, or
    // above it near the bottom of the screen. The one moves by it when the
    // other is moved.
    QPoint m_offset;
    QActionGroup *m_viewGroup = nullptr;
};

// Makes, colours, docks, shows and fills an attachments window for the
// sticker; the window frees itself when it closes.
TfrmAttach *OpenAttachWindow(pv::AttachStickerLink link, pv::AttachWindowServices services = {});
