#pragma once
// The manager window: a table of every open sticker with its state, creation
// text and alarm, a search box that narrows the table, and the commands on
// the selected sticker and on all of them. At most one is open (its owner
// holds it, see ShowManager); closing it stores its placement in sticker.ini
// and destroys it. It follows the board: a change of the notes rebuilds its
// list, and notes brought forward bring it back on top.
#include "core/ManagerModel.h"

#include <QCoreApplication>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmStick;

namespace pv {

class StickerBoard;
class StickerHost;

// What the manager needs of the program around it. The main form fills it
// in; tests pass their own. A window opener left empty means that window is
// not part of the program: its commands stay greyed and do nothing.
struct ManagerContext
{
    // The open stickers and the commands on all of them; new notes are made
    // in its sticker context. Required.
    StickerBoard *Board = nullptr;
    // "Exit...": ends the program (with its own question).
    std::function<void()> Exit;
    std::function<void()> SendBugReport;
    // Brings a shown sticker above the others with the centre pulse; empty = a plain raise.
    std::function<void(QWidget *)> Pulse;

    // ---- Windows of other parts of the program ---------------------------------
    // Runs the send dialog for the sticker, modally.
    std::function<void(TfrmStick *)> RunSendDialog;
    // Opens the settings dialog (without its zoom).
    std::function<void()> OpenSettings;
    // Runs the address book in its editing mode, modally.
    std::function<void()> OpenAddressBook;
    // Opens the program's about box (the one the tray opens).
    std::function<void()> OpenAbout;
};

} // namespace pv

class TfrmManager : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmManager(pv::ManagerContext context, QWidget *parent = nullptr);
    ~TfrmManager() override;

    // Rebuilds the rows (narrowed by the search box) and the counts; clears the selection.
    void RefreshList();
    // Puts the manager above the notes, in front, with the focus.
    void Activate();
    // Its close went ahead: it only waits to be deleted.
    bool IsClosing() const { return m_closing; }

    // Commands on the selected row; each does nothing without one.
    void ShowSelected();
    void HideSelected();
    void CloseSelected();
    void SendSelected();
    void AlarmForSelected();

    // The sticker of a row shown now (null when it is gone), and of the selected row.
    TfrmStick *StickerAt(int row) const;
    TfrmStick *SelectedSticker() const;
    int SelectedRow() const;
    // Selects and focuses the row, when it exists.
    void SelectRow(int row);
    // Image of the row's note (the sticker's caption-bar symbol), by sticker index.
    const QList<QPixmap> &RowImages() const { return m_rowImages; }

    // ---- Controls --------------------------------------------------------------
    QToolBar *RzToolbar1 = nullptr;
    QToolButton *btnNew = nullptr;
    QToolButton *btnShow = nullptr;
    QToolButton *btnSend = nullptr;
    QToolButton *btnHide = nullptr;
    QToolButton *btnClose = nullptr;
    QToolButton *btnOrder = nullptr;
    QToolButton *RzToolButton5 = nullptr;
    QMenu *pmWindow = nullptr;
    QAction *pmCascade = nullptr;
    QAction *pmTile = nullptr;
    QAction *pmTileSideBySide = nullptr;
    QLineEdit *edSearch = nullptr;
    QAction *miFind = nullptr; // Ctrl+F: to the search box
    QTreeWidget *ListView1 = nullptr;
    QStatusBar *RzStatusBar1 = nullptr;
    QLabel *HintPanel = nullptr;
    QLabel *stShown = nullptr;
    QLabel *stHidden = nullptr;

    QMenu *miFile = nullptr;
    QAction *miNew = nullptr;
    QAction *Saveall1 = nullptr;
    QAction *Settings1 = nullptr;
    QAction *AddressBook1 = nullptr;
    QAction *CloseManager1 = nullptr;
    QAction *miExit = nullptr;
    QMenu *miView = nullptr;
    QAction *miToolBar = nullptr;
    QAction *miStatusBar = nullptr;
    QMenu *miSticker = nullptr;
    QAction *miShow = nullptr;
    QAction *miSend = nullptr;
    QAction *miAlarmSettings = nullptr;
    QAction *miHide = nullptr;
    QAction *miClose = nullptr;
    QAction *miRestoreClosed = nullptr; // Ctrl+Shift+T: the note closed last comes back
    QMenu *miRecentlyClosed = nullptr;
    QMenu *miOrder = nullptr;
    QAction *Cascade1 = nullptr;
    QAction *Tile = nullptr;
    QAction *TileSidebySide = nullptr;
    QAction *miShowHidden = nullptr;
    QAction *miHideAll = nullptr;
    QAction *miCloseAll = nullptr;
    QMenu *miHelpMenu = nullptr;
    QAction *Help1 = nullptr;
    QAction *HomePage1 = nullptr;
    QAction *BugReport1 = nullptr;
    QAction *miAbout = nullptr;

    // Column indexes of the list.
    enum Column { ColNote = 0, ColStatus = 1, ColCreated = 2, ColAlarm = 3 };
    // Item data: whether the row carries the alarm symbol (bool, column 0).
    static constexpr int AlarmSymbolRole = Qt::UserRole + 1;

    // Handlers.
    void ListView1SelectItem();
    void StickerMenuPopup();
    void ViewMenuPopup();
    void btnNewClick();
    void Settings1Click();
    void AddressBook1Click();
    void miToolBarClick();
    void miStatusBarClick();
    void Help1Click();
    void HomePage1Click();
    // Whether the window is kept above the notes now (from each activation
    // until another program takes the focus), and a change of it.
    bool AboveNotes() const;
    void KeepAboveNotes(bool above);
    // "Note" takes the free width of the list, never less than its first width.
    static constexpr int NoteColumnMinWidth = 180;
    void FitNoteColumn();
    // "Show": the note in front of the manager, with the focus.
    void BringNoteForward(TfrmStick *s);
    // A column header: sorts the rows by it, or turns the order round.
    void HeaderClick(int column);
    // The order the rows are in now.
    pv::ManagerSort Sort() const { return m_sort; }

signals:
    // The manager's close went ahead (its placement is written).
    void closed();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void CreateToolBar();
    void CreateMenus();
    void CreateList();
    void CreateStatusBar();
    void ReadPlacement();
    void WritePlacement();
    // Enabling that follows the selection and the counts.
    void UpdateEnabling();
    bool CanSend() const;
    pv::StickerHost &Host() const;
    QList<TfrmStick *> Stickers() const;
    QPixmap RowIcon(int sticker, bool alarm) const;
    void SetHint(const QString &hint);
    bool SearchKeyPress(QKeyEvent *event);
    // Widths of "Created" and "Alarm Time" that fit these rows' texts.
    void FitDateColumns(const QList<pv::ManagerRow> &rows);

    pv::ManagerContext m_context;
    QList<QPointer<TfrmStick>> m_rowStickers; // sticker of each row shown
    QList<QPixmap> m_rowImages;
    int m_shown = 0;
    int m_hidden = 0;
    pv::ManagerSort m_sort;
    bool m_firstShowDone = false;
    bool m_closing = false;
};

// The manager `open` holds, unless it has closed (a closed manager only
// waits to be deleted); else null.
TfrmManager *OpenManager(const QPointer<TfrmManager> &open);
// Opens a manager (zooming out of the tray) into `open`, or brings the open
// one forward; in both cases it becomes the active window.
TfrmManager *ShowManager(QPointer<TfrmManager> &open, const pv::ManagerContext &context);

namespace pv {
// Status-line text of a hint: the part after "|", or the whole hint without
// one; "Press F1 for help..." when that is empty.
QString HintPanelText(const QString &hint);
inline const char ManagerHintDefaultText[] = QT_TRANSLATE_NOOP("TfrmManager", "Press F1 for help...");
inline QString ManagerHintDefault()
{
    return QCoreApplication::translate("TfrmManager", ManagerHintDefaultText);
}
inline constexpr int ManagerHelpTopic = 160;
} // namespace pv
