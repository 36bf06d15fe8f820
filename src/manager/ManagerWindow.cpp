/*
 * Builds and runs the window that lists the notes and lets the user act on them. The board owns
 * the notes and announces changes; RefreshList answers by rebuilding the rows from the board's
 * current stickers, and commands find their note through the selected row. Two lists tie rows to
 * notes, m_rowStickers by row and m_rowImages by position on the board, and they are only valid
 * together with the tree they were filled for. The menus must exist before the tool bar, and the
 * widgets before any refresh. Closing sets m_closing, which silences board signals until the
 * deferred deletion; OpenManager and ShowManager keep a single live window.
 */
#include "manager/ManagerWindow.h"

#include "BuildInfo.h"
#include "common/AboutBox.h"
#include "common/Help.h"
#include "common/WindowUtils.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/StickerLayout.h"
#include "core/Utils.h"
#include "sticker/StickForm.h"
#include "sticker/StickerBoard.h"
#include "sticker/StickerHost.h"
#include "sticker/StickerPictures.h"
#include "sticker/WindowEffects.h"

#include <QMutexLocker>
#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>


namespace pv {

// Takes the long part of a two-part hint: "Settings|Allows you to configure settings" gives the
// words after the bar, and a hint without a bar is used whole. An empty result, from an empty hint
// or one that ends in the bar, gives the default text, so the panel returns to it when the pointer
// leaves an item.
QString HintPanelText(const QString &hint)
{
    const int bar = hint.indexOf(QLatin1Char('|'));
    const QString text = bar >= 0 ? hint.mid(bar + 1) : hint;
    return text.isEmpty() ? ManagerHintDefault() : text;
}

} // namespace pv

namespace {

constexpr int kRowImageSize = 16;
constexpr int kStateImageGap = 2;

// The second picture is used while the pointer is over the button. A negative hot index adds none,
// and Qt then derives the active look from the normal picture.
QIcon HotIcon(int image, int hot)
{
    QIcon icon;
    icon.addPixmap(pv::MenuImage(image).pixmap(16, 16), QIcon::Normal);
    if (hot >= 0)
        icon.addPixmap(pv::MenuImage(hot).pixmap(16, 16), QIcon::Active);
    return icon;
}

// Asks the X server for the number behind a name and waits for the answer. The 0 lets the server
// create the atom when it does not exist yet, so XCB_ATOM_NONE comes back only when the request
// failed. The reply is allocated by xcb with malloc, hence free() and not delete.
xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// Like every other window of the program, the manager stays out of the
// taskbar and the pager. It asks before it is first mapped: the window
// manager reads the state then, and Qt keeps states it does not know.
void KeepOutOfTaskbar(QWidget *window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t state = InternAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t states[] = {InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 InternAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || states[0] == XCB_ATOM_NONE || states[1] == XCB_ATOM_NONE)
        return;
    // Appending keeps the states Qt may have put in the property already, such as staying on top;
    // replacing would drop them. The property is a list of 32-bit atoms, two of them here. Calling
    // winId() creates the native window if there is none yet, which is needed because this runs
    // before the first show.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window->winId()), state,
                        XCB_ATOM_ATOM, 32, 2, states);
    // xcb buffers requests, so the change is pushed out now to reach the server ahead of the
    // mapping.
    xcb_flush(connection);
}

// The short part of a two-part hint goes to the tool tip.
QString ToolTipOf(const QString &hint)
{
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar >= 0 ? hint.left(bar) : hint;
}

} // namespace

TfrmManager::TfrmManager(pv::ManagerContext context, QWidget *parent)
    : QMainWindow(parent)
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("frmManager"));
    // close() ends in a deferred delete, so the object outlives its closing by a moment. That gap
    // is what m_closing covers; anyone who keeps the window must hold a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Opens above the notes, most of which stay on top, and stays above them
    // while the user works with the program (pv::KeepAboveNotesWhileActive).
    pv::KeepAboveNotesWhileActive(this);
    // Comes before the connections below: their handlers use the list, the panes and the buttons,
    // which are null until FormCreate has made them.
    FormCreate();
    // A closed manager waits for its deletion: it follows the board no more.
    connect(m_context.Board, &pv::StickerBoard::notesChanged, this, [this] {
        if (!m_closing)
            RefreshList();
    });
    connect(m_context.Board, &pv::StickerBoard::notesRaised, this, [this] {
        if (!m_closing)
            Activate();
    });
}

// Puts the manager back into the upper layer first, because BringNoteForward may have taken it
// out, and raising alone works only within a layer.
void TfrmManager::Activate()
{
    KeepAboveNotes(true);
    raise();
    activateWindow();
}

bool TfrmManager::AboveNotes() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// An ordinary manager would open beneath the notes and an arrangement would
// lay them over its menu. A note clicked while the manager is above still
// comes up over it, as both are then in the same layer.
void TfrmManager::KeepAboveNotes(bool above)
{
    pv::SetStayOnTopInPlace(this, above);
}


TfrmManager::~TfrmManager() = default;

// The board is dereferenced without a check here and elsewhere, so a context must carry a board
// that outlives the window.
pv::StickerHost &TfrmManager::Host() const
{
    return *m_context.Board;
}

QList<TfrmStick *> TfrmManager::Stickers() const
{
    return Host().StickerList();
}

// Sets the window up in a fixed order. The tool bar's "Order" popup triggers actions that
// CreateMenus makes, ReadPlacement hides or shows bars that must exist, and UpdateEnabling touches
// the buttons, the menus and the list. The rows themselves are not filled here but on the first
// show.
void TfrmManager::FormCreate()
{
    setWindowTitle(tr("%1 Manager").arg(ProductTitle()));
    setWindowIcon(pv::MenuImage(17));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    resize(484, 367);
    setMinimumSize(285, 200);
    // The bars are switched from the "View" menu only.
    setContextMenuPolicy(Qt::NoContextMenu);

    CreateMenus();
    CreateToolBar();
    CreateList();
    CreateStatusBar();
    // Wide enough for its bars in a longer language; English fits the classic width.
    const int needed = std::max(RzToolbar1->sizeHint().width(), RzStatusBar1->sizeHint().width());
    // Only ever widens. This happens before centring, so that the centre is worked out from the
    // final width.
    if (needed > width())
        resize(needed, height());

    // Centred on the screen unless a placement was stored.
    const QSize screen = pv::ScreenSize();
    // On a 1920 by 1080 screen the default 484 by 367 window lands at (718, 356). ReadPlacement
    // then uses this position for any coordinate the file lacks.
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
    ReadPlacement();
    UpdateEnabling();
    KeepOutOfTaskbar(this);
}

void TfrmManager::CreateToolBar()
{
    RzToolbar1 = new QToolBar(this);
    RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
    RzToolbar1->setMovable(false);
    RzToolbar1->setFloatable(false);
    RzToolbar1->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, RzToolbar1);

    // Makes one button and splits its hint: the part before the bar becomes the tool tip and the
    // rest the status tip. "Settings|Allows you to configure settings" shows "Settings" at the
    // pointer and the sentence in the status bar; a hint without a bar appears whole in both
    // places.
    auto button = [this](const QString &name, const QString &caption, const QString &hint, int image, int hot) {
        auto *b = new QToolButton(RzToolbar1);
        b->setObjectName(name);
        b->setText(caption);
        b->setIcon(HotIcon(image, hot));
        b->setToolTip(ToolTipOf(hint));
        b->setStatusTip(pv::HintPanelText(hint));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        // At least the classic width; a longer translation widens the button.
        b->setMinimumWidth(60);
        RzToolbar1->addWidget(b);
        return b;
    };
    btnNew = button(QStringLiteral("btnNew"), tr("New"), tr("Create new note..."), 0, 5);
    btnShow = button(QStringLiteral("btnShow"), tr("Show"), tr("Show selected sticker"), 1, 6);
    btnSend = button(QStringLiteral("btnSend"), tr("Send"),
                     tr("Send selected sticker via the network"), 27, 28);
    btnHide = button(QStringLiteral("btnHide"), tr("Hide"), tr("Hide selected sticker"), 2, 7);
    btnClose =
        button(QStringLiteral("btnClose"), tr("Close"), tr("Close selected sticker"), 3, 8);
    btnOrder = button(QStringLiteral("btnOrder"), tr("Order"), tr("Sticker order"), 13, 14);
    RzToolbar1->addSeparator()->setObjectName(QStringLiteral("RzSpacer1"));
    RzToolButton5 = button(QStringLiteral("RzToolButton5"), tr("Settings"),
                           tr("Settings|Allows you to configure settings"), 4, 9);

    connect(btnNew, &QToolButton::clicked, this, &TfrmManager::btnNewClick);
    connect(btnShow, &QToolButton::clicked, this, &TfrmManager::ShowSelected);
    connect(btnSend, &QToolButton::clicked, this, &TfrmManager::SendSelected);
    connect(btnHide, &QToolButton::clicked, this, &TfrmManager::HideSelected);
    connect(btnClose, &QToolButton::clicked, this, &TfrmManager::CloseSelected);
    connect(RzToolButton5, &QToolButton::clicked, this, &TfrmManager::Settings1Click);

    pmWindow = new QMenu(this);
    pmWindow->setObjectName(QStringLiteral("pmWindow"));
    pmCascade = pmWindow->addAction(pv::MenuImage(10), tr("Cascade"));
    pmCascade->setObjectName(QStringLiteral("pmCascade"));
    pmTile = pmWindow->addAction(pv::MenuImage(12), tr("Tile Top and Bottom"));
    pmTile->setObjectName(QStringLiteral("pmTile"));
    pmTileSideBySide = pmWindow->addAction(pv::MenuImage(11), tr("Tile Side by Side"));
    pmTileSideBySide->setObjectName(QStringLiteral("pmTileSideBySide"));
    // The popup's entries trigger the menu's own actions instead of calling the board, so an
    // arrangement is wired to the board in one place only, in CreateMenus.
    connect(pmCascade, &QAction::triggered, Cascade1, &QAction::trigger);
    connect(pmTile, &QAction::triggered, Tile, &QAction::trigger);
    connect(pmTileSideBySide, &QAction::triggered, TileSidebySide, &QAction::trigger);
    pv::GiveMnemonics(pmWindow);
    btnOrder->setMenu(pmWindow);
    // A plain click opens the popup at once, which is why btnOrder has no clicked handler above.
    btnOrder->setPopupMode(QToolButton::InstantPopup);
}

void TfrmManager::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    auto menu = [bar](const QString &name, const QString &caption) {
        QMenu *m = bar->addMenu(caption);
        m->setObjectName(name);
        return m;
    };
    // The action belongs to the menu it is added to. An image of -1 means no picture, and an empty
    // key sequence no shortcut.
    auto item = [this](QMenu *m, const QString &name, const QString &caption, const QString &hint, int image,
                       const QKeySequence &shortcut = QKeySequence()) {
        QAction *a = m->addAction(caption);
        a->setObjectName(name);
        a->setStatusTip(hint);
        if (image >= 0)
            a->setIcon(pv::MenuImage(image));
        if (!shortcut.isEmpty())
            a->setShortcut(shortcut);
        return a;
    };

    miFile = menu(QStringLiteral("miFile"), tr("File"));
    miNew = item(miFile, QStringLiteral("miNew"), tr("New Note..."), tr("Create new note..."), 0);
    Saveall1 = item(miFile, QStringLiteral("Saveall1"), tr("Save All"), tr("Save all open notes"),
                    16, QKeySequence(Qt::ControlModifier | Qt::Key_S));
    Settings1 = item(miFile, QStringLiteral("Settings1"), tr("Settings..."),
                     tr("Allows you to configure settings"), 4);
    AddressBook1 = item(miFile, QStringLiteral("AddressBook1"), tr("Address Book"),
                        tr("Allows you to configure your Address Book"), 26);
    miFile->addSeparator();
    CloseManager1 = item(miFile, QStringLiteral("CloseManager1"), tr("Close Manager"),
                         tr("Close %1 Manager window").arg(ProductTitle()), -1);
    miFile->addSeparator();
    miExit = item(miFile, QStringLiteral("miExit"), tr("Exit..."), tr("Close all notes and Exit"),
                  23);

    miView = menu(QStringLiteral("miView"), tr("View"));
    miToolBar = item(miView, QStringLiteral("miToolBar"), tr("Tool Bar"), tr("Show/Hide Tool Bar"),
                     -1);
    miStatusBar = item(miView, QStringLiteral("miStatusBar"), tr("Status Bar"),
                       tr("Show/Hide Status Bar"), -1);
    miToolBar->setCheckable(true);
    miStatusBar->setCheckable(true);

    miSticker = menu(QStringLiteral("miSticker"), tr("Sticker"));
    miShow = item(miSticker, QStringLiteral("miShow"), tr("Show"), tr("Show selected sticker"), 1);
    miSend = item(miSticker, QStringLiteral("miSend"), tr("Send"),
                  tr("Send selected sticker via the network"), 27, QKeySequence(Qt::Key_F9));
    miAlarmSettings = item(miSticker, QStringLiteral("miAlarmSettings"), tr("Alarm Settings..."),
                           tr("Show alarm settings window"), 21,
                           QKeySequence(Qt::ControlModifier | Qt::Key_A));
    miHide = item(miSticker, QStringLiteral("miHide"), tr("Hide"), tr("Hide selected sticker"), 2,
                  QKeySequence(Qt::ControlModifier | Qt::Key_H));
    miClose = item(miSticker, QStringLiteral("miClose"), tr("Close"), tr("Close selected sticker"),
                   3, QKeySequence(Qt::ControlModifier | Qt::Key_Delete));
    miRestoreClosed = item(miSticker, QStringLiteral("miRestoreClosed"), tr("Restore Closed Note"),
                           tr("Bring back the note closed last"), -1,
                           QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_T));
    miRecentlyClosed = miSticker->addMenu(tr("Recently Closed"));
    miRecentlyClosed->setObjectName(QStringLiteral("miRecentlyClosed"));
    // The submenu's entry in the parent menu is an action of its own; its status tip and enabled
    // state are set there, not on the menu.
    miRecentlyClosed->menuAction()->setObjectName(QStringLiteral("miRecentlyClosed"));
    miRecentlyClosed->menuAction()->setStatusTip(tr("Bring back a note closed lately"));
    miSticker->addSeparator();
    miOrder = miSticker->addMenu(pv::MenuImage(13), tr("Order"));
    miOrder->setObjectName(QStringLiteral("miOrder"));
    Cascade1 = item(miOrder, QStringLiteral("Cascade1"), tr("Cascade"), QString(), 10);
    Tile = item(miOrder, QStringLiteral("Tile"), tr("Tile Top and Bottom"), QString(), 12);
    TileSidebySide = item(miOrder, QStringLiteral("TileSidebySide"), tr("Tile Side by Side"), QString(), 11);
    miSticker->addSeparator();
    miShowHidden = item(miSticker, QStringLiteral("miShowHidden"), tr("Show Hidden"),
                        tr("Show all hidden stickers"), -1,
                        QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_S));
    miHideAll = item(miSticker, QStringLiteral("miHideAll"), tr("Hide All"), tr("Hide all stickers"),
                     -1, QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_H));
    miSticker->addSeparator();
    miCloseAll = item(miSticker, QStringLiteral("miCloseAll"), tr("Close All..."),
                      tr("Close all stickers"), -1);

    miHelpMenu = menu(QStringLiteral("miHelpMenu"), tr("?"));
    Help1 = item(miHelpMenu, QStringLiteral("Help1"), tr("Help..."), tr("Open help file"), 18,
                 QKeySequence(Qt::Key_F1));
    miHelpMenu->addSeparator();
    HomePage1 = item(miHelpMenu, QStringLiteral("HomePage1"), tr("Ostrega Home Page"),
                     tr("%1 on the WEB").arg(ProductTitle()), 19);
    BugReport1 = item(miHelpMenu, QStringLiteral("BugReport1"), tr("Bug Report"),
                      tr("Send bug report to Support Team"), 20);
    miHelpMenu->addSeparator();
    miAbout = item(miHelpMenu, QStringLiteral("miAbout"), tr("About..."),
                   tr("About %1...").arg(ProductTitle()), -1);

    pv::GiveMnemonics(bar);

    // The context lives as long as the window; an empty operation does nothing.
    auto call = [](const std::function<void()> &f) {
        // Keeps the address of the function, not a copy, so call() may only be given members of
        // m_context; a temporary would leave the pointer dangling. Whether the function is empty
        // is therefore tested at each click.
        return [operation = &f] {
            if (*operation)
                (*operation)();
        };
    };
    connect(miNew, &QAction::triggered, this, &TfrmManager::btnNewClick);
    pv::StickerBoard *board = m_context.Board;
    // The board is the receiver here, so Qt drops the connection if the board is destroyed first.
    // The lambda is needed to pass the argument that the triggered signal does not supply.
    connect(Saveall1, &QAction::triggered, board, [board] { board->SaveNotes(false); });
    connect(Settings1, &QAction::triggered, this, &TfrmManager::Settings1Click);
    connect(AddressBook1, &QAction::triggered, this, &TfrmManager::AddressBook1Click);
    connect(CloseManager1, &QAction::triggered, this, &QWidget::close);
    // The main form's close ends the program and closes this window on the way.
    connect(miExit, &QAction::triggered, this, call(m_context.Exit));
    connect(miToolBar, &QAction::triggered, this, &TfrmManager::miToolBarClick);
    connect(miStatusBar, &QAction::triggered, this, &TfrmManager::miStatusBarClick);
    connect(miShow, &QAction::triggered, this, &TfrmManager::ShowSelected);
    connect(miSend, &QAction::triggered, this, &TfrmManager::SendSelected);
    connect(miAlarmSettings, &QAction::triggered, this, &TfrmManager::AlarmForSelected);
    connect(miHide, &QAction::triggered, this, &TfrmManager::HideSelected);
    connect(miClose, &QAction::triggered, this, &TfrmManager::CloseSelected);
    connect(Cascade1, &QAction::triggered, board, &pv::StickerBoard::CascadeNotes);
    connect(Tile, &QAction::triggered, board, &pv::StickerBoard::TileTopAndBottom);
    connect(TileSidebySide, &QAction::triggered, board, &pv::StickerBoard::TileSideBySide);
    connect(miShowHidden, &QAction::triggered, board, &pv::StickerBoard::ShowHiddenNotes);
    connect(miHideAll, &QAction::triggered, board, &pv::StickerBoard::HideAllNotes);
    connect(miCloseAll, &QAction::triggered, board, &pv::StickerBoard::CloseAllNotes);
    connect(miRestoreClosed, &QAction::triggered, board, [board] { board->RestoreClosedNote(); });
    // The entries are built each time the submenu is about to open, so they match the notes the
    // board keeps at that moment.
    connect(miRecentlyClosed, &QMenu::aboutToShow, this,
            [this] { m_context.Board->FillRecentlyClosedMenu(miRecentlyClosed); });
    connect(Help1, &QAction::triggered, this, &TfrmManager::Help1Click);
    connect(HomePage1, &QAction::triggered, this, &TfrmManager::HomePage1Click);
    connect(BugReport1, &QAction::triggered, this, call(m_context.SendBugReport));
    connect(miAbout, &QAction::triggered, this, [this] {
        if (m_context.OpenAbout)
            m_context.OpenAbout();
    });

    // Both menus bring their states up to date just before they appear, since what they depend on
    // can change without a list refresh.
    connect(miSticker, &QMenu::aboutToShow, this, &TfrmManager::StickerMenuPopup);
    connect(miView, &QMenu::aboutToShow, this, &TfrmManager::ViewMenuPopup);
}

void TfrmManager::CreateList()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    edSearch = new QLineEdit(client);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(tr("Find a note... (Ctrl+F)"));
    edSearch->setClearButtonEnabled(true);
    edSearch->setAccessibleName(tr("Find a note"));
    edSearch->setStatusTip(tr("Type to list only the notes that contain the text"));
    // The filter sees the keys before the line edit does; SearchKeyPress relies on that to turn
    // Down and Enter into list commands.
    edSearch->installEventFilter(this);
    // Each change of the text rebuilds the list. The signal's argument is dropped, as RefreshList
    // reads the box itself and so serves the board's signals too.
    connect(edSearch, &QLineEdit::textChanged, this, &TfrmManager::RefreshList);
    layout->addWidget(edSearch);
    // Ctrl+F goes to the search box from anywhere in the window.
    miFind = new QAction(this);
    miFind->setObjectName(QStringLiteral("miFind"));
    miFind->setShortcut(QKeySequence::Find);
    connect(miFind, &QAction::triggered, this, [this] {
        edSearch->setFocus(Qt::ShortcutFocusReason);
        edSearch->selectAll();
    });
    // The action sits in no menu, so it must be added to the window for its shortcut to work.
    addAction(miFind);

    ListView1 = new QTreeWidget(client);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(tr("Notes"));
    ListView1->setColumnCount(4);
    ListView1->setHeaderLabels(
        {tr("Note"), tr("Status"), tr("Created"), tr("Alarm Time")});
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorted by the model when a header is clicked, so the rows and the
    // stickers they refer to stay in step.
    ListView1->setSortingEnabled(false);
    // The state image (the alarm symbol) sits before the row's own image.
    ListView1->setIconSize(QSize(2 * kRowImageSize + kStateImageGap, kRowImageSize));
    QHeaderView *header = ListView1->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    ListView1->setColumnWidth(ColNote, 180);
    header->setSectionResizeMode(ColStatus, QHeaderView::Fixed);
    ListView1->setColumnWidth(ColStatus, 45);
    // "Created" and "Alarm Time" fit every note's text, not only the rows a
    // search leaves (RefreshList); the user may still drag them wider.
    header->setSectionResizeMode(ColCreated, QHeaderView::Interactive);
    header->setSectionResizeMode(ColAlarm, QHeaderView::Interactive);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &TfrmManager::HeaderClick);
    // "Note" takes the width the other columns leave.
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        // FitNoteColumn resizes the note column and so raises this same signal; leaving that
        // column out keeps it from calling itself again.
        if (column != ColNote)
            FitNoteColumn();
    });
    // Two filters are needed: the viewport receives the resize that FitNoteColumn waits for, while
    // the keys go to the list itself.
    ListView1->viewport()->installEventFilter(this);
    ListView1->installEventFilter(this);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TfrmManager::ListView1SelectItem);
    // The clicked item and column are ignored; the first press of the double click has already
    // selected the row that ShowSelected reads.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ShowSelected(); });
    layout->addWidget(ListView1, 1);

    setCentralWidget(client);
    ListView1->setFocus();
}

void TfrmManager::CreateStatusBar()
{
    RzStatusBar1 = new QStatusBar(this);
    RzStatusBar1->setObjectName(QStringLiteral("RzStatusBar1"));
    RzStatusBar1->setSizeGripEnabled(true);
    setStatusBar(RzStatusBar1);

    HintPanel = new QLabel(pv::ManagerHintDefault(), RzStatusBar1);
    HintPanel->setObjectName(QStringLiteral("HintPanel"));
    // The stretch of 1 gives the hint all the width that the two panes on the right do not take.
    RzStatusBar1->addWidget(HintPanel, 1);

    auto pane = [this](const QString &name, const QString &text, const QString &hint, int glyph, int width) {
        auto *box = new QWidget(RzStatusBar1);
        // At least the classic width; a longer translation widens the pane.
        box->setMinimumWidth(width);
        box->setToolTip(hint);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(2, 0, 2, 0);
        row->setSpacing(3);
        auto *icon = new QLabel(box);
        icon->setPixmap(pv::MenuImage(glyph).pixmap(16, 16));
        auto *label = new QLabel(text, box);
        label->setObjectName(name);
        row->addWidget(icon);
        row->addWidget(label, 1);
        // Permanent widgets stay at the right-hand end and are not covered by temporary status
        // messages. Only the text label is returned, because that is what RefreshList changes; the
        // box belongs to the status bar.
        RzStatusBar1->addPermanentWidget(box);
        return label;
    };
    stShown = pane(QStringLiteral("stShown"), tr("Shown:"), tr("Shown Notes"), 1, 70);
    stHidden = pane(QStringLiteral("stHidden"), tr("Hidden:"), tr("Hidden Notes"), 2, 75);
}

// ---- Placement -----------------------------------------------------------------------------

void TfrmManager::ReadPlacement()
{
    const IniFile ini(m_context.Board->Paths().IniPath);
    // The bounds are the client area's, written and read the same way: the
    // frame around it is the window manager's and not known before showing.
    const pv::ManagerPlacement p = pv::ReadManagerPlacement(ini, geometry());
    if (p.bounds) {
        // Bounds that left the screen (a smaller screen since) keep the centred window.
        const QRect screen(QPoint(0, 0), pv::ScreenSize());
        // Any overlap is enough. On a screen 1920 wide, a window stored at x = 1900 keeps its
        // place with 20 pixels in view, while one at x = 1920 falls outside and stays centred.
        if (screen.intersects(*p.bounds))
            setGeometry(*p.bounds);
    }
    // Added to the present state instead of replacing it. The file then carries no bounds for this
    // case, so the geometry set in FormCreate remains the one to go back to.
    if (p.maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
    RzToolbar1->setHidden(!p.toolBar);
    RzStatusBar1->setHidden(!p.statusBar);
}

void TfrmManager::WritePlacement()
{
    // Held from opening the file until after Save(), so that writers who take the same mutex
    // cannot slip in between and have their values overwritten.
    const QMutexLocker lock(&IniFile::WriteMutex());
    IniFile ini(m_context.Board->Paths().IniPath);
    // The client area, as setGeometry() takes it back at the next opening.
    pv::WriteManagerPlacement(ini, windowState().testFlag(Qt::WindowMaximized), geometry(),
                              !RzToolbar1->isHidden(), !RzStatusBar1->isHidden());
    // The placement is a convenience: a file that cannot be written does not
    // keep the window open, and the note store reports its own failures.
    ini.Save();
}

// ---- The list -------------------------------------------------------------------------------

QPixmap TfrmManager::RowIcon(int sticker, bool alarm) const
{
    // Two slots of 16 with a gap of 2 make a picture 34 wide. The alarm symbol takes columns 0 to
    // 15 and the note's own image starts at 18. The left slot stays transparent without an alarm,
    // so the images of all rows line up.
    QPixmap icon(2 * kRowImageSize + kStateImageGap, kRowImageSize);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    if (alarm)
        painter.drawPixmap(0, 0, pv::MenuImage(21).pixmap(kRowImageSize, kRowImageSize));
    // The index is the note's position on the board, not the row. Outside the list, as after
    // closeEvent has emptied it, the slot simply stays blank.
    if (sticker >= 0 && sticker < m_rowImages.size()) {
        QPixmap image = m_rowImages[sticker];
        if (image.width() > kRowImageSize || image.height() > kRowImageSize)
            image = image.scaled(kRowImageSize, kRowImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centres a smaller image in the right-hand slot: one 12 wide starts at 16 + 2 + (16 - 12)
        // / 2 = 20.
        const int x = kRowImageSize + kStateImageGap + (kRowImageSize - image.width()) / 2;
        painter.drawPixmap(x, (kRowImageSize - image.height()) / 2, image);
    }
    return icon;
}

// Rebuilds every row from the board's present stickers, the search text and m_sort, then updates
// the panes and the commands. Nothing of the old rows survives, the selection included, so a
// caller that wants a row selected afterwards must note it first and call SelectRow.
void TfrmManager::RefreshList()
{
    const QList<TfrmStick *> stickers = Stickers();
    ListView1->setUpdatesEnabled(false);
    // Turns painting back on at every way out of the function; without it an early return would
    // leave the list frozen.
    const auto resume = qScopeGuard([this] { ListView1->setUpdatesEnabled(true); });

    ListView1->clear();
    // Emptied together with the tree, because StickerAt uses the tree's row number as an index
    // into this list.
    m_rowStickers.clear();
    m_rowImages.clear();
    for (const TfrmStick *s : stickers)
        m_rowImages.append(s->SystemButtonPicture());

    // Filled in the same order as the stickers, so a row's sticker number is valid for the notes,
    // for the stickers and for m_rowImages alike. All three come from the one list taken at the
    // top; asking the board again midway could shift the numbers.
    QList<pv::ManagerNote> notes;
    notes.reserve(stickers.size());
    for (const TfrmStick *s : stickers)
        notes.append({s->Record(), s->isVisible()});
    pv::ManagerListing listing = pv::BuildManagerListing(notes, edSearch->text());
    FitDateColumns(edSearch->text().isEmpty() ? listing.rows : pv::BuildManagerListing(notes).rows);
    // Must run before the items are made: m_rowStickers is appended in the same loop and has to
    // follow the displayed order. With notes A, B and C sorted to C, A, B, row 0 carries sticker
    // number 2 and m_rowStickers[0] is C.
    pv::SortManagerRows(listing.rows, m_sort);

    QList<QTreeWidgetItem *> items;
    items.reserve(listing.rows.size());
    for (const pv::ManagerRow &row : listing.rows) {
        auto *item = new QTreeWidgetItem({row.text, row.status, row.created, row.alarmText});
        item->setIcon(ColNote, RowIcon(row.sticker, row.alarmSymbol));
        item->setData(ColNote, Qt::UserRole, row.sticker);
        item->setData(ColNote, AlarmSymbolRole, row.alarmSymbol);
        item->setToolTip(ColNote, pv::PlainToolTip(row.text));
        items.append(item);
        m_rowStickers.append(stickers[row.sticker]);
    }
    ListView1->addTopLevelItems(items);

    // Totals for the whole board, so the panes do not change while a search narrows the rows.
    m_shown = listing.shown;
    m_hidden = listing.hidden;
    stShown->setText(pv::ShownPaneText(m_shown));
    stHidden->setText(pv::HiddenPaneText(m_hidden));
    UpdateEnabling();
}

void TfrmManager::FitDateColumns(const QList<pv::ManagerRow> &rows)
{
    // Measured with the list's own font, since the widths are compared with text drawn in it.
    const QFontMetrics metrics(ListView1->font());
    // The item's text margins, as the list's own fitting counts them.
    const int margins = 2 * (ListView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView1) + 1);
    int created = 0;
    int alarm = 0;
    for (const pv::ManagerRow &row : rows) {
        created = qMax(created, metrics.horizontalAdvance(row.created));
        alarm = qMax(alarm, metrics.horizontalAdvance(row.alarmText));
    }
    // Never narrower than the texts need; wider stays wider (dragged by the user).
    QHeaderView *header = ListView1->header();
    for (const auto &[column, text] : {std::pair{int(ColCreated), created}, std::pair{int(ColAlarm), alarm}}) {
        // The wider of the header's need and the longest text counts. With a text of 100 and
        // margins of 6 the column needs 106, unless the header asks for more; a column already at
        // 130 is left as it is.
        const int needed = qMax(header->sectionSizeHint(column), text + margins);
        if (ListView1->columnWidth(column) < needed)
            ListView1->setColumnWidth(column, needed);
    }
    // Called even when neither column changed, so the note column is right after the first fill as
    // well.
    FitNoteColumn();
}

void TfrmManager::FitNoteColumn()
{
    int others = 0;
    for (int column = 0; column < ListView1->columnCount(); ++column) {
        if (column != ColNote)
            others += ListView1->columnWidth(column);
    }
    // In a viewport 480 wide with the other columns at 45, 110 and 110, the note column gets 480 -
    // 265 = 215. If the rest falls below the minimum, the minimum wins and the list scrolls
    // sideways.
    const int width = qMax(NoteColumnMinWidth, ListView1->viewport()->width() - others);
    // Setting an unchanged width is skipped, which spares a layout pass on each resize event.
    if (ListView1->columnWidth(ColNote) != width)
        ListView1->setColumnWidth(ColNote, width);
}

void TfrmManager::HeaderClick(int column)
{
    // The new order depends on the previous one and on the clicked column. It is stored, so later
    // refreshes from the board or the search keep it.
    m_sort = pv::NextManagerSort(m_sort, column);
    QHeaderView *header = ListView1->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(m_sort.column, m_sort.order);
    // The selected note stays selected in its new place.
    const QPointer<TfrmStick> selected = SelectedSticker();
    // The refresh drops the selection, so the note is remembered by pointer and not by row: its
    // row number is what sorting changes. The QPointer covers a note that goes away meanwhile, and
    // -1 a note that is no longer listed.
    RefreshList();
    if (selected) {
        const int row = int(m_rowStickers.indexOf(selected));
        if (row >= 0)
            SelectRow(row);
    }
}

TfrmStick *TfrmManager::StickerAt(int row) const
{
    // SelectedRow gives -1 when nothing is selected; that ends here as a null sticker, which the
    // commands take as nothing to do.
    if (row < 0 || row >= m_rowStickers.size())
        return nullptr;
    TfrmStick *s = m_rowStickers[row];
    // A sticker that closed since the last refresh is no longer listed.
    return s && Stickers().contains(s) ? s : nullptr;
}

int TfrmManager::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    return selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.first());
}

TfrmStick *TfrmManager::SelectedSticker() const
{
    return StickerAt(SelectedRow());
}

void TfrmManager::SelectRow(int row)
{
    ListView1->setFocus();
    QTreeWidgetItem *item = ListView1->topLevelItem(row);
    // A row of -1 or one past the end, as after the list has shrunk, gives no item. The list has
    // the focus by then, but the selection is left alone.
    if (!item)
        return;
    ListView1->setCurrentItem(item);
    item->setSelected(true);
    ListView1->scrollToItem(item);
}

// ---- Enabling ---------------------------------------------------------------------------------

bool TfrmManager::CanSend() const
{
    // Sending needs both the dialog in the context and networking in the settings. The setting is
    // read on every call, so a change takes effect at the next UpdateEnabling.
    return m_context.RunSendDialog && Host().StickerSettings().NetworkEnabled;
}

// Sets every command to match the present state. It counts the notes afresh instead of using
// m_shown and m_hidden, because it also runs between refreshes, when a selection changes or the
// menu opens, and those two hold the totals of the last refresh.
void TfrmManager::UpdateEnabling()
{
    int shown = 0;
    int hidden = 0;
    for (const TfrmStick *s : Stickers())
        (s->isVisible() ? shown : hidden)++;
    const bool selected = SelectedSticker() != nullptr;
    const pv::ManagerEnabling e = pv::ManagerEnablingFor(selected, CanSend(), shown, hidden);

    btnShow->setEnabled(e.show);
    btnHide->setEnabled(e.show);
    btnClose->setEnabled(e.show);
    btnSend->setEnabled(e.send);
    miShow->setEnabled(e.show);
    miHide->setEnabled(e.show);
    miClose->setEnabled(e.show);
    miAlarmSettings->setEnabled(e.show);
    miSend->setEnabled(e.send);
    miCloseAll->setEnabled(e.closeAll);
    miShowHidden->setEnabled(e.showHidden);
    miHideAll->setEnabled(e.hideAll);
    miOrder->setEnabled(e.order);
    const bool closedKept = m_context.Board->HasClosedNotes();
    miRestoreClosed->setEnabled(closedKept);
    miRecentlyClosed->menuAction()->setEnabled(closedKept);
    // Windows that are not part of the program stay greyed.
    RzToolButton5->setEnabled(bool(m_context.OpenSettings));
    Settings1->setEnabled(bool(m_context.OpenSettings));
    AddressBook1->setEnabled(bool(m_context.OpenAddressBook));
}

void TfrmManager::ListView1SelectItem()
{
    UpdateEnabling();
}

void TfrmManager::StickerMenuPopup()
{
    UpdateEnabling();
}

void TfrmManager::ViewMenuPopup()
{
    // isHidden() tells whether the bar itself was switched off. isVisible() would also be false
    // whenever the window is not on screen, and the placement is read before that.
    miToolBar->setChecked(!RzToolbar1->isHidden());
    miStatusBar->setChecked(!RzStatusBar1->isHidden());
}

// ---- Commands -----------------------------------------------------------------------------------

void TfrmManager::ShowSelected()
{
    // The steps below call out to the sticker and the context, and the note may be gone when they
    // return. The QPointer becomes null then, which the later tests of s depend on.
    const QPointer<TfrmStick> s = SelectedSticker();
    if (!s)
        return;
    // The note's own state picks the action: a hidden one is brought back, one that is visible but
    // not in its normal place or form is restored, and one already in order is raised, after a
    // pulse if there are at least two notes.
    switch (pv::ShowActionFor(s->isVisible(), s->PosStatus, s->FormStatus, int(Stickers().size()))) {
    case pv::ShowAction::Raise:
        BringNoteForward(s);
        break;
    case pv::ShowAction::Pulse:
        if (m_context.Pulse)
            m_context.Pulse(s);
        if (s)
            BringNoteForward(s);
        break;
    case pv::ShowAction::Restore:
        // Status 1 for both place and form is the state in which ShowActionFor no longer asks for
        // a restore, so a second "Show" on the same note only raises or pulses it.
        s->raise();
        s->SetPosStatus(1);
        if (s)
            s->SetFormStatus(1);
        if (s)
            BringNoteForward(s);
        break;
    case pv::ShowAction::ShowHidden: {
        // The animation grows from an empty rectangle in the middle of the manager to the note's
        // own bounds.
        const QPoint centre = mapToGlobal(QPoint(width() / 2, height() / 2));
        pv::DrawAnimatedRects(QRect(centre, QSize(0, 0)), s->geometry());
        if (!s)
            return;
        s->SetPosStatus(1);
        s->SetFormStatus(1);
        s->SetVisibleStatus(0);
        if (s)
            BringNoteForward(s);
        // Read before the refresh, which clears the selection. SelectRow also gives the list the
        // keyboard focus within this window.
        const int row = SelectedRow();
        RefreshList();
        m_context.Board->AnnounceVisibility();
        SelectRow(row);
        break;
    }
    }
}

void TfrmManager::BringNoteForward(TfrmStick *s)
{
    // The manager leaves the notes' layer, or a note that is not on top would
    // stay under it; the note takes the focus, so its keys (Ctrl+E) work at
    // once. Activating the manager again puts it above the notes again.
    KeepAboveNotes(false);
    s->raise();
    s->activateWindow();
}

void TfrmManager::HideSelected()
{
    TfrmStick *s = SelectedSticker();
    if (!s)
        return;
    // 0 stands for shown and 1 for hidden, the reverse of a plain visible flag. A note already
    // hidden is not hidden again, but the visibility is announced in both cases.
    if (s->VisibleStatus == 0) {
        // Taken beforehand, since the refresh during the hiding empties the selection.
        const int row = SelectedRow();
        // The sticker hides towards the tray, and the list is refreshed on the way.
        s->SetVisibleStatus(1);
        SelectRow(row);
    }
    m_context.Board->AnnounceVisibility();
}

void TfrmManager::CloseSelected()
{
    // The sticker's own close logic runs, with its questions; its destruction refreshes the list.
    if (TfrmStick *s = SelectedSticker())
        s->close();
}

void TfrmManager::SendSelected()
{
    TfrmStick *s = SelectedSticker();
    // Tested again because the button's enabled state dates from the last UpdateEnabling, and the
    // network setting may have changed since.
    if (!s || !CanSend())
        return;
    m_context.RunSendDialog(s);
}

void TfrmManager::AlarmForSelected()
{
    const QPointer<TfrmStick> s = SelectedSticker();
    if (!s)
        return;
    // An open alarm window means the sticker shows in place and full already;
    // setting those states again would close the window and drop what was
    // typed into it.
    if (!s->AlarmWindow) {
        s->SetPosStatus(1);
        s->SetFormStatus(1);
        s->SetVisibleStatus(0);
    }
    // Writes the one cell directly instead of rebuilding the list, which would drop the selection.
    // With no row selected there is no item, and the step is passed over.
    if (QTreeWidgetItem *item = ListView1->topLevelItem(SelectedRow()))
        item->setText(ColStatus, tr("V"));
    MoveToScreenCenter(s, s->BodyBitmap.width() / 2, s->BodyBitmap.height() / 2, 10, 10);
    // Both conditions are looked at anew, as the calls above may have ended the sticker or opened
    // its alarm window already.
    if (s && !s->AlarmWindow)
        s->OpenAlarmWindow();
}

void TfrmManager::btnNewClick()
{
    // The new note is given the screen position of the manager's top left inner corner.
    NewSticker(m_context.Board->Context(), mapToGlobal(QPoint(0, 0)));
}

void TfrmManager::Settings1Click()
{
    if (m_context.OpenSettings)
        m_context.OpenSettings();
}

void TfrmManager::AddressBook1Click()
{
    if (m_context.OpenAddressBook)
        m_context.OpenAddressBook();
}

void TfrmManager::miToolBarClick()
{
    // Flips the bar first and then sets the check mark from it. Qt has already toggled the mark by
    // itself, but the bar is what counts, so the two cannot drift apart.
    RzToolbar1->setHidden(!RzToolbar1->isHidden());
    miToolBar->setChecked(!RzToolbar1->isHidden());
}

void TfrmManager::miStatusBarClick()
{
    RzStatusBar1->setHidden(!RzStatusBar1->isHidden());
    miStatusBar->setChecked(!RzStatusBar1->isHidden());
}

void TfrmManager::Help1Click()
{
    ShowHelpTopic(this, pv::ManagerHelpTopic, true);
}

void TfrmManager::HomePage1Click()
{
    ShellOpen(QStringLiteral(PV_HOME_PAGE));
}

// ---- Window events ----------------------------------------------------------------------------------

void TfrmManager::SetHint(const QString &hint)
{
    HintPanel->setText(pv::HintPanelText(hint));
}

bool TfrmManager::event(QEvent *event)
{
    // Status tips of menu items and buttons travel up to the window as events. QMainWindow would
    // show them as a temporary message that covers HintPanel, so they are consumed here and put
    // into the panel. Leaving an item sends an empty tip, which brings the default text back.
    if (event->type() == QEvent::StatusTip) {
        SetHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmManager::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Fills the list once, when the window first appears. Later shows skip it, because from then
    // on the board's signals keep the rows up to date.
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        RefreshList();
    }
}

void TfrmManager::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only a change to the minimised state goes on; maximising and restoring send the same event
    // type and end here.
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || m_closing)
        return;
    // Minimising closes the window: it zooms down to the bottom of the screen.
    QTimer::singleShot(0, this, [this] {
        // The close waits for the event loop, outside the handling of the state change. Another
        // close may come first, so the flag is tested again; if the window has been deleted, the
        // timer does not fire, being tied to it.
        if (m_closing)
            return;
        const QSize screen = pv::ScreenSize();
        // Shrinks to a point in the middle of the lower edge: (960, 1080) on a 1920 by 1080
        // screen.
        pv::DrawAnimatedRects(frameGeometry(), QRect(QPoint(screen.width() / 2, screen.height()), QSize(0, 0)));
        close();
    });
}

void TfrmManager::closeEvent(QCloseEvent *event)
{
    // A second close request before the deletion is accepted without writing the placement or
    // emitting closed() again.
    if (m_closing) {
        event->accept();
        return;
    }
    // Set before anything else, so that board signals arriving from here on leave the list alone
    // and OpenManager no longer hands this window out.
    m_closing = true;
    WritePlacement();
    m_rowImages.clear();
    event->accept();
    // Comes last: a receiver finds the placement already written and the window marked as closing.
    emit closed();
}

// Handles the keys that lead out of the search box. True means the key is used up; false lets the
// line edit have it, which is how ordinary typing gets through.
bool TfrmManager::SearchKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc on an empty box is passed on. The line edit has no use for it, so it reaches
        // keyPressEvent and closes the window: the first Esc clears the search, the second closes
        // the manager.
        if (edSearch->text().isEmpty())
            return false;
        edSearch->clear();
        return true;
    case Qt::Key_Down:
        if (ListView1->topLevelItemCount() == 0)
            return true;
        // Moves the focus into the list at its first row. When no row matches, the key is
        // swallowed above and the cursor stays in the box.
        SelectRow(0);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ListView1->topLevelItemCount() == 0)
            return true;
        // Enter acts on the first match, whichever row was selected before, as ShowSelected works
        // on the selection only.
        SelectRow(0);
        ShowSelected();
        return true;
    default:
        return false;
    }
}

void TfrmManager::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the manager as it does every other secondary window; in
    // the search box it first clears the search (SearchKeyPress).
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The keypad flag is masked out of the test, while Esc together with Shift, Ctrl or Alt
        // goes to the base class.
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TfrmManager::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only watched, not consumed, so the list still handles it in its own way.
    if (event->type() == QEvent::Resize && watched == ListView1->viewport())
        FitNoteColumn();
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Every key in the box is settled by SearchKeyPress, and the list's test below is not
        // reached for it.
        if (watched == edSearch)
            return SearchKeyPress(key);
        if (watched == ListView1 && key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Consuming the key keeps the list from treating it as an activation of its own.
            ShowSelected();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- The one manager ------------------------------------------------------------------------------

TfrmManager *OpenManager(const QPointer<TfrmManager> &open)
{
    // A closing window still exists until its deferred deletion, so a non-null pointer is not
    // enough; such a window counts as not open.
    return open && !open->IsClosing() ? open.data() : nullptr;
}

// Shows the one manager, making it if there is none. While an old one is closing, a new window
// takes its place in the caller's pointer, and the old one finishes its deletion by itself.
TfrmManager *ShowManager(QPointer<TfrmManager> &open, const pv::ManagerContext &context)
{
    if (!OpenManager(open)) {
        // It has no parent and is not owned by the pointer: it deletes itself on closing, and the
        // QPointer then turns null.
        auto *manager = new TfrmManager(context);
        open = manager;
        // It zooms out of the tray's corner of the screen.
        const QSize screen = pv::ScreenSize();
        // The zoom starts from a point 100 pixels left of the lower right corner, (1820, 1080) on
        // a 1920 by 1080 screen. The constructor has already placed the window, so its geometry is
        // the right end of the zoom.
        pv::DrawAnimatedRects(QRect(QPoint(screen.width() - 100, screen.height()), QSize(0, 0)), manager->geometry());
    }
    TfrmManager *manager = open.data();
    // An existing manager may have left the upper layer when it brought a note forward, so it is
    // put back before being shown and raised.
    manager->KeepAboveNotes(true);
    manager->show();
    manager->raise();
    manager->activateWindow();
    return manager;
}
