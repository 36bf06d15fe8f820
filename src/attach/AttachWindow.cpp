/*
 * Shows the files attached to one sticker in a borderless window that stays docked to it, and
 * adds, extracts and deletes them. The link supplies the sticker's window, folder, names and
 * callbacks; the services supply dialogs and the job runner, with defaults for those left empty.
 * OpenAttachWindow creates and fills the window, and menu items, keys and double clicks then lead
 * to the same command methods. Two views share one model and one selection. Dialogs can let the
 * window or its sticker go away meanwhile, so commands check both again after such calls.
 */
#include "attach/AttachWindow.h"

#include "common/AttachmentPrompts.h"
#include "common/Dialogs.h"
#include "common/GradientLabel.h"
#include "common/PictureButton.h"
#include "common/WindowDragger.h"
#include "common/WindowUtils.h"
#include "core/Attachments.h"
#include "core/Configuration.h"
#include "core/Globals.h"
#include "sticker/StickForm.h"
#include "sticker/StickerHost.h"
#include "sticker/StickerPictures.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

constexpr int kCloseSize = 16;
// Measured from the right edge of the title label. The button and menu positions below are
// relative to that label, as the pictures are its children, whereas kTitleTop is relative to the
// window and leaves its top pixel row to the frame.
constexpr int kCloseFromRight = 19;
constexpr int kTitleTop = 1;
constexpr int kButtonTop = 2;
constexpr int kSysTop = 3;
constexpr int kSysSize = 14;

QFont WindowFont(bool bold)
{
    pv::InstallFontSubstitutions();
    QFont font;
    // The families are tried in order and the first one available is used. The size is in pixels,
    // not points, so the text keeps its height beside the pixel positions used for the title and
    // its buttons.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")});
    font.setPixelSize(11);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// ---- Default services -----------------------------------------------------------------

QStringList DefaultChooseFiles(QWidget *parent)
{
    return pv::ChooseAttachFilesDialog(parent);
}

QString DefaultChooseSaveFile(QWidget *parent, const QStringList &filters, const QString &fileName)
{
    return pv::ChooseSaveFile(parent, pv::SaveAsTitle, filters, fileName);
}

QString DefaultChooseFolder(QWidget *parent)
{
    return pv::ChooseFolder(parent, pv::SelectFolderTitle);
}

bool DefaultAsk(QWidget *parent, const QString &question, bool warning)
{
    return pv::AskYesNo(parent, question, warning);
}

void DefaultShowError(QWidget *parent, const QString &message)
{
    pv::ShowMessage(parent, QMessageBox::Critical, message);
}

// Fills each empty callback, so the commands can call any service without testing it first. A
// caller may replace a single one, such as Ask, and keep the standard dialogs for the rest.
pv::AttachWindowServices WithDefaults(pv::AttachWindowServices s)
{
    if (!s.ChooseFiles)
        s.ChooseFiles = DefaultChooseFiles;
    if (!s.ChooseSaveFile)
        s.ChooseSaveFile = DefaultChooseSaveFile;
    if (!s.ChooseFolder)
        s.ChooseFolder = DefaultChooseFolder;
    if (!s.Ask)
        s.Ask = DefaultAsk;
    if (!s.ShowError)
        s.ShowError = DefaultShowError;
    if (!s.RunJob)
        s.RunJob = [](QWidget *parent, const QString &text, const pv::FileJob &job) {
            return pv::RunJobWithProgress(text, job, parent);
        };
    return s;
}

// Switches a window's stay-on-top hint; Qt makes a new native window for it,
// so a shown window is shown again (at the same place).
void SwitchStayOnTop(QWidget *window, bool onTop)
{
    // Returning early when the flag already has the wanted value avoids making the native window
    // anew for nothing.
    if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Both values have to be read before the flag changes, because setWindowFlag hides the window
    // and the new native one may come up elsewhere.
    const bool visible = window->isVisible();
    const QPoint at = window->pos();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) {
        window->move(at);
        window->show();
    }
}

// The icon of a file type from the desktop's icon theme.
QIcon TypeIcon(const pv::AttachRow &row)
{
    // The cache is shared by all windows of this class and lives until the program ends. The bar
    // in the key keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise both read
    // "abc". The icon stored may be the theme's specific one, its generic one or the plain file
    // icon, so a failed theme lookup is not repeated for each row.
    static QHash<QString, QIcon> cache;
    const QString key = row.IconName + QLatin1Char('|') + row.GenericIconName;
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    QIcon icon = QIcon::fromTheme(row.IconName);
    if (icon.isNull())
        icon = QIcon::fromTheme(row.GenericIconName);
    if (icon.isNull()) {
        static const QFileIconProvider provider;
        icon = provider.icon(QAbstractFileIconProvider::File);
    }
    return *cache.insert(key, icon);
}

// The order is the column order in the model. ColumnCount comes last so that it equals 3, the
// number of items PutRow makes for a row.
enum Column { ColName, ColSize, ColType, ColumnCount };

} // namespace

// ---- Creation -----------------------------------------------------------------------------

TfrmAttach::TfrmAttach(pv::AttachStickerLink link, pv::AttachWindowServices services, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_link(std::move(link))
    , m_services(WithDefaults(std::move(services)))
{
    setObjectName(QStringLiteral("frmAttach"));
    // Closing deletes the object, so it must be created with new. It is also why the commands hold
    // a QPointer to the window and test it after a dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    // It follows the sticker by itself (FollowSticker), not by the sticker's rule.
    setProperty(pv::PlacesItselfProperty, true);
    FormCreate();
    if (QWidget *sticker = m_link.Window) {
        sticker->installEventFilter(this);
        // A sticker that goes away takes its attachments window with it.
        connect(sticker, &QObject::destroyed, this, [this] {
            // With Window null, closeEvent does not call the link's Closed callback: there is no
            // sticker left to tell.
            m_link.Window = nullptr;
            close();
        });
    }
}

TfrmAttach::~TfrmAttach()
{
    // Window is null when the sticker went first; otherwise the sticker lives on and must stop
    // sending its events here.
    if (m_link.Window)
        m_link.Window->removeEventFilter(this);
}

void TfrmAttach::FormCreate()
{
    setWindowTitle(pv::AttachWindowCaption);
    resize(ClientWidth, ClientHeight);
    setFont(WindowFont(false));
    setAutoFillBackground(true);

    GradientLabel1 = new TGradientLabel(tr(" Attachments"), this);
    GradientLabel1->setObjectName(QStringLiteral("GradientLabel1"));
    GradientLabel1->SetDirection(fdLeftToRight);
    GradientLabel1->SetLayout(tlCenter);
    GradientLabel1->SetMargine(kCloseFromRight);
    GradientLabel1->setFont(WindowFont(true));

    btnSys = new QLabel(GradientLabel1);
    btnSys->setObjectName(QStringLiteral("btnSys"));
    btnSys->setAttribute(Qt::WA_TranslucentBackground);
    btnSys->setCursor(Qt::ArrowCursor);
    btnSys->setAccessibleName(tr("Attachments menu"));

    Image1 = new QLabel(GradientLabel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    Image1->setCursor(Qt::ArrowCursor);
    Image1->setAccessibleName(tr("Close"));

    btnClose = new QLabel(GradientLabel1);
    pv::ExposeAsPushButton(btnClose);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAttribute(Qt::WA_TranslucentBackground);
    btnClose->setCursor(Qt::ArrowCursor);
    btnClose->setAccessibleName(tr("Close"));

    Rows = new QStandardItemModel(0, ColumnCount, this);
    Rows->setObjectName(QStringLiteral("Rows"));
    Rows->setHorizontalHeaderLabels({tr("Name"), tr("Size"), tr("Type")});

    ListView = new QListView(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setAccessibleName(tr("Attached files"));
    ListView->setModel(Rows);
    ListView->setModelColumn(ColName);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setFrameShape(QFrame::NoFrame);
    ListView->setResizeMode(QListView::Adjust);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);

    ListDetails = new QTreeView(this);
    ListDetails->setObjectName(QStringLiteral("ListDetails"));
    ListDetails->setAccessibleName(tr("Attached files"));
    ListDetails->setModel(Rows);
    // One selection model serves both views, so a selection survives a change of view style and
    // SelectedCaptions needs to ask just one view. This has to follow both setModel calls, because
    // setModel gives a view a new selection model of its own.
    ListDetails->setSelectionModel(ListView->selectionModel());
    ListDetails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListDetails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListDetails->setRootIsDecorated(false);
    ListDetails->setItemsExpandable(false);
    ListDetails->setUniformRowHeights(true);
    ListDetails->setFrameShape(QFrame::NoFrame);
    ListDetails->setIconSize(QSize(16, 16));
    ListDetails->setContextMenuPolicy(Qt::CustomContextMenu);
    ListDetails->header()->setStretchLastSection(false);
    ListDetails->header()->setSectionsMovable(false);
    // Starting widths only: FitDetails sets all three again when rows are loaded or added and when
    // the viewport changes its size.
    ListDetails->setColumnWidth(ColName, 210);
    ListDetails->setColumnWidth(ColSize, 90);
    ListDetails->setColumnWidth(ColType, 94);
    ListDetails->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Rows->setHeaderData(ColSize, Qt::Horizontal, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    // The columns follow the view's width, so that all three stay in view.
    ListDetails->viewport()->installEventFilter(this);
    ListDetails->hide();

    CreatePopupMenu();

    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(ListView),
                                    static_cast<QAbstractItemView *>(ListDetails)}) {
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &at) {
            // The position arrives in viewport coordinates, so it is mapped through the viewport
            // and not through the view, whose frame and header may shift it.
            PopupMenu1->popup(view->viewport()->mapToGlobal(at));
        });
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { ListViewDblClick(); });
        // The focused view gets the keys first, so Ins, F12, Del and the others are taken here,
        // before the view can use them itself.
        view->installEventFilter(this);
    }
    // The title is this borderless window's caption.
    new pv::WindowDragger(this, {GradientLabel1});
    btnSys->installEventFilter(this);
    btnClose->installEventFilter(this);
    Image1->installEventFilter(this);

    // Sets a starting style without reporting it to the sticker, as SetViewStyle would.
    // OpenForSticker replaces it with the sticker's own style if the link can supply one.
    ApplyViewStyle(pv::AttachViewStyle::List);
}

void TfrmAttach::CreatePopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [](QMenu *menu, const char *name, const QString &caption, const QString &shortcut) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) {
            // Shown in the menu only: the window's key handler acts on the keys,
            // so a greyed item never swallows its key.
            action->setShortcut(QKeySequence(shortcut));
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        return action;
    };
    Add1 = add(PopupMenu1, "Add1", tr("Add..."), QStringLiteral("Ins"));
    Extract1 = add(PopupMenu1, "Extract1", tr("Extract..."), QStringLiteral("F12"));
    ExtractAll1 = add(PopupMenu1, "ExtractAll1", tr("Extract All..."), QString());
    Delete1 = add(PopupMenu1, "Delete1", tr("Delete..."), QStringLiteral("Del"));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    View1 = PopupMenu1->addMenu(tr("View"));
    View1->setObjectName(QStringLiteral("View1"));
    Icons1 = add(View1, "Icons1", tr("Icons"), QString());
    List1 = add(View1, "List1", tr("List"), QString());
    Details1 = add(View1, "Details1", tr("Details"), QString());
    m_viewGroup = new QActionGroup(this);
    m_viewGroup->setExclusive(true);
    for (QAction *a : {Icons1, List1, Details1}) {
        a->setCheckable(true);
        m_viewGroup->addAction(a);
    }
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    Close1 = add(PopupMenu1, "Close1", tr("Close"), QString());

    pv::GiveMnemonics(PopupMenu1);

    connect(Add1, &QAction::triggered, this, &TfrmAttach::Add1Click);
    connect(Extract1, &QAction::triggered, this, &TfrmAttach::Extract1Click);
    connect(ExtractAll1, &QAction::triggered, this, &TfrmAttach::ExtractAll1Click);
    connect(Delete1, &QAction::triggered, this, &TfrmAttach::Delete1Click);
    connect(Icons1, &QAction::triggered, this, [this] { SetViewStyle(pv::AttachViewStyle::Icons); });
    connect(List1, &QAction::triggered, this, [this] { SetViewStyle(pv::AttachViewStyle::List); });
    connect(Details1, &QAction::triggered, this, [this] { SetViewStyle(pv::AttachViewStyle::Details); });
    connect(Close1, &QAction::triggered, this, &QWidget::close);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmAttach::PopupMenu1Popup);
    // The check marks are set from m_style at each opening, because ApplyViewStyle can change the
    // style without any of these actions being triggered.
    connect(View1, &QMenu::aboutToShow, this, [this] {
        Icons1->setChecked(m_style == pv::AttachViewStyle::Icons);
        List1->setChecked(m_style == pv::AttachViewStyle::List);
        Details1->setChecked(m_style == pv::AttachViewStyle::Details);
    });
}

// ---- Opening for a sticker ------------------------------------------------------------------

TfrmAttach *OpenAttachWindow(pv::AttachStickerLink link, pv::AttachWindowServices services)
{
    // The window has no parent and deletes itself when closed. A caller that keeps the returned
    // pointer should hold it in a QPointer, since the user can close the window at any time.
    auto *window = new TfrmAttach(std::move(link), std::move(services));
    window->OpenForSticker();
    return window;
}

void TfrmAttach::OpenForSticker()
{
    // The order matters. The size must be set before ApplyScheme, which lays out the title and the
    // lists from width() and height(). The placing comes before show(), so that the window appears
    // where it belongs instead of jumping there. The rows come last, when the views have their
    // final size for the column widths.
    if (m_link.ViewStyle)
        ApplyViewStyle(pv::AttachViewStyleFrom(m_link.ViewStyle()));
    QWidget *sticker = m_link.Window;
    if (sticker)
        resize(sticker->width(), ClientHeight);
    ApplyScheme();
    if (sticker)
        PlaceBySticker();
    show();
    raise();
    // Its keys work at once, as in a window just opened.
    activateWindow();
    RefreshRows();
}

void TfrmAttach::ApplyScheme()
{
    // Sets the layout and the colours together, from the link's scheme and the current window
    // size. It must run after a resize, since the positions are computed here and are not kept by
    // a layout.
    const pv::StickerScheme &scheme = m_link.Scheme;
    const int w = width();
    GradientLabel1->setGeometry(1, kTitleTop, w - 2, TitleHeight);
    btnSys->setGeometry(2, kSysTop, kSysSize, kSysSize);
    // With a title 298 wide the button starts at 298 - 19 + 1 = 280 and covers 280 to 295, which
    // leaves two pixels free at the right.
    btnClose->setGeometry(GradientLabel1->width() - kCloseFromRight + 1, kButtonTop, kCloseSize, kCloseSize);
    // Image1 lies exactly under btnClose, shows the same picture and reacts in the same way, so a
    // click closes the window whichever of the two receives it.
    Image1->setGeometry(btnClose->geometry());
    Image1->lower();
    // One pixel is left free at the sides and the bottom for the frame drawn in paintEvent. With a
    // height of 200 and a title of 20, the list would start at 21 and be 178 high, so it ends at
    // row 198 and leaves row 199.
    const QRect list(1, kTitleTop + TitleHeight, w - 2, height() - kTitleTop - TitleHeight - 1);
    ListView->setGeometry(list);
    ListDetails->setGeometry(list);

    GradientLabel1->SetBeginColor(scheme.selectionFrameColor);
    GradientLabel1->SetEndColor(scheme.body);
    QPalette title = GradientLabel1->palette();
    title.setColor(QPalette::WindowText, scheme.menuColor);
    GradientLabel1->setPalette(title);

    QPalette p = palette();
    p.setColor(QPalette::Window, scheme.menuColor);
    setPalette(p);
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(ListView),
                                    static_cast<QAbstractItemView *>(ListDetails)}) {
        QPalette vp = view->palette();
        vp.setColor(QPalette::Base, scheme.menuColor);
        vp.setColor(QPalette::Window, scheme.menuColor);
        vp.setColor(QPalette::Text, Qt::black);
        vp.setColor(QPalette::Highlight, scheme.selectionFrameColor);
        view->setPalette(vp);
    }

    // The sticker's own close button and its menu button in the button hue.
    pv::StickerPictures &pictures = pv::StickerPictures::instance();
    // Both pictures are kept as members because eventFilter passes them to PictureButtonEvent with
    // every event of the close button.
    m_closeNormal = pictures.transparentPixmap(pv::StickerPicture::BtnClose, m_link.ButtonHue);
    m_closePressed = pictures.opaquePixmap(pv::StickerPicture::BtnClose, m_link.ButtonHue);
    btnClose->setPixmap(m_closeNormal);
    Image1->setPixmap(m_closeNormal);
    btnSys->setPixmap(QPixmap::fromImage(
        pv::KeyedTransparent(RecolourBitmap(pv::NamedPicture(QStringLiteral("window/attach_sys")), m_link.ButtonHue))));

    // The menu in the sticker's menu colours.
    PopupMenu1->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %5; padding: 2px; }"
                       "QMenu::item { padding: 3px 22px 3px 26px; color: black; }"
                       "QMenu::item:disabled { color: #8c8c8c; }"
                       "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2,"
                       " stop:1 %3); border: 1px solid %4; }"
                       "QMenu::separator { height: 1px; background: %5; margin: 3px 4px 3px 26px; }"
                       "QMenu::indicator { left: 6px; }")
            .arg(scheme.menuColor.name(), scheme.selectionColorStart.name(), scheme.selectionColorStop.name(),
                 scheme.selectionFrameColor.name(), scheme.iconBarColorStart.name()));
    update();
}

// ---- Rows ------------------------------------------------------------------------------------

void TfrmAttach::RefreshRows()
{
    // Starts from an empty list, so files that are no longer stored drop out. A sticker without a
    // folder keeps the list empty. Clearing the rows also clears the selection; SelectCaptions can
    // set it again by name.
    Rows->removeRows(0, Rows->rowCount());
    if (!m_link.Folder.isEmpty())
        for (const pv::AttachRow &row : pv::StoredAttachRows(m_link.Folder))
            PutRow(row);
    FitDetails();
}

void TfrmAttach::AddFileRow(const QString &path)
{
    // The source's own size is the size it is stored for.
    PutRow(pv::AttachRowFor(path));
    FitDetails();
}

void TfrmAttach::FitDetails()
{
    const QFontMetrics metrics(ListDetails->font());
    // Text plus the cell's margins on both sides.
    const int margins = 2 * ListDetails->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListDetails) + 8;
    // The size column must hold its heading and the widest size text. With a heading of 40, texts
    // of 52 and 61 and margins of 14, the need is 61 + 14 = 75. FitDetailsColumns then divides the
    // viewport's width among the three columns from that.
    int sizeNeeded = ListDetails->header()->sectionSizeHint(ColSize);
    for (int r = 0; r < Rows->rowCount(); ++r)
        sizeNeeded = qMax(sizeNeeded, metrics.horizontalAdvance(Rows->item(r, ColSize)->text()) + margins);
    const pv::DetailsColumns columns = pv::FitDetailsColumns(ListDetails->viewport()->width(), sizeNeeded);
    ListDetails->setColumnWidth(ColName, columns.Name);
    ListDetails->setColumnWidth(ColSize, columns.Size);
    ListDetails->setColumnWidth(ColType, columns.Type);
}

// Returns the first matching row, or -1. Names taken from the list itself are looked up with exact
// case; DeleteRowByCaption ignores case. Row numbers change with every insertion or removal, so
// callers look a row up just before they use it.
int TfrmAttach::RowOf(const QString &caption, Qt::CaseSensitivity cs) const
{
    for (int r = 0; r < Rows->rowCount(); ++r)
        if (Rows->item(r, ColName)->text().compare(caption, cs) == 0)
            return r;
    return -1;
}

void TfrmAttach::PutRow(const pv::AttachRow &row)
{
    QList<QStandardItem *> items;
    auto *name = new QStandardItem(TypeIcon(row), row.Caption);
    auto *size = new QStandardItem(row.SizeText);
    size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *type = new QStandardItem(row.TypeName);
    // Narrow columns cut long names and types short: the tip shows them whole.
    name->setToolTip(row.Caption);
    type->setToolTip(row.TypeName);
    items << name << size << type;
    for (QStandardItem *item : items)
        item->setEditable(false);
    // Attaching a file of a listed name replaces the stored file: one row.
    const int existing = RowOf(row.Caption, Qt::CaseSensitive);
    if (existing >= 0) {
        // The model takes over each new item and deletes the one it replaces. The row keeps its
        // place, which is still right because the caption is the same.
        for (int c = 0; c < ColumnCount; ++c)
            Rows->setItem(existing, c, items[c]);
        return;
    }
    // Rows stay in the order of every attachment list, by name.
    Rows->insertRow(int(pv::AttachmentInsertPos(Captions(), row.Caption)), items);
}

// Removes the row only: neither the stored file nor the sticker's list of names is touched.
// Returns false if there is no such row. Delete1Click, by contrast, deletes the attachments
// themselves and then their rows.
bool TfrmAttach::DeleteRowByCaption(const QString &caption)
{
    const int r = RowOf(caption, Qt::CaseInsensitive);
    if (r < 0)
        return false;
    Rows->removeRow(r);
    return true;
}

// The captions come in row order. PutRow relies on that, as it looks for the insertion place in
// this list.
QStringList TfrmAttach::Captions() const
{
    QStringList out;
    for (int r = 0; r < Rows->rowCount(); ++r)
        out.append(Rows->item(r, ColName)->text());
    return out;
}

// Returns copies of the names in row order, not in the order they were clicked. They stay valid
// while rows are added or removed, which model indexes might not.
QStringList TfrmAttach::SelectedCaptions() const
{
    QStringList out;
    const QItemSelectionModel *selection = ListView->selectionModel();
    // ListView selects just the name cell, so isRowSelected, which wants all the columns, is false
    // for a selection made there. The test of the name cell catches that case.
    for (int r = 0; r < Rows->rowCount(); ++r)
        if (selection->isRowSelected(r, QModelIndex()) || selection->isSelected(Rows->index(r, ColName)))
            out.append(Rows->item(r, ColName)->text());
    return out;
}

void TfrmAttach::SelectCaptions(const QStringList &captions)
{
    // Replaces the present selection, and names that are not listed are passed over. Whole rows
    // are selected, so that the details view highlights all three cells.
    QItemSelectionModel *selection = ListView->selectionModel();
    selection->clearSelection();
    for (const QString &caption : captions) {
        const int r = RowOf(caption, Qt::CaseSensitive);
        if (r >= 0)
            selection->select(Rows->index(r, ColName), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The user's choice from the menu: it is applied here and also handed to the sticker, as a number
// that OpenForSticker can read back through the link's ViewStyle.
void TfrmAttach::SetViewStyle(pv::AttachViewStyle style)
{
    ApplyViewStyle(style);
    if (m_link.SetViewStyle && m_link.Window)
        m_link.SetViewStyle(int(style));
}

void TfrmAttach::ApplyViewStyle(pv::AttachViewStyle style)
{
    m_style = style;
    const bool details = style == pv::AttachViewStyle::Details;
    if (style == pv::AttachViewStyle::Icons) {
        // setViewMode can change flow, wrapping and movement to suit the mode, so these are set
        // after it.
        ListView->setViewMode(QListView::IconMode);
        ListView->setIconSize(QSize(32, 32));
        ListView->setFlow(QListView::LeftToRight);
        ListView->setWrapping(true);
        ListView->setGridSize(QSize(72, 64));
        ListView->setWordWrap(true);
    } else {
        ListView->setViewMode(QListView::ListMode);
        ListView->setIconSize(QSize(16, 16));
        // Columns of names, as a list view's list style lays them out.
        ListView->setFlow(QListView::TopToBottom);
        ListView->setWrapping(true);
        // An empty size turns the grid off again after the icon style, so that each row is as
        // large as its own content needs.
        ListView->setGridSize(QSize());
        ListView->setWordWrap(false);
    }
    // Icon mode would otherwise let the user drag the icons about, away from the sorted order.
    ListView->setMovement(QListView::Static);
    // The focus is read before the views are switched, since hiding the focused view moves the
    // focus elsewhere. Without handing it on, the arrow keys would stop working in the list after
    // a change of style.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused == ListView || focused == ListDetails;
    ListView->setVisible(!details);
    ListDetails->setVisible(details);
    if (hadFocus)
        (details ? static_cast<QWidget *>(ListDetails) : ListView)->setFocus();
}

// ---- Following the sticker ---------------------------------------------------------------------

void TfrmAttach::PlaceBySticker()
{
    // Works out the place anew from the sticker's position and size and the usable area of the
    // screen that holds its centre. If the centre lies on no screen, the sticker's own screen is
    // used, and an empty area if there is none.
    QWidget *sticker = m_link.Window;
    if (!sticker)
        return;
    const QRect frame(sticker->pos(), sticker->size());
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = sticker->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QPoint at = pv::AttachWindowPlace(frame, size(), area);
    // The offset ties the two windows together and is stored even when no move is needed. With the
    // sticker at (100, 200) and this window at (100, 350) it is (0, 150).
    m_offset = at - frame.topLeft();
    if (at != pos()) {
        // The flag tells moveEvent that this move comes from the sticker. Without it, moveEvent
        // could move the sticker in turn.
        m_following = true;
        move(at);
        m_following = false;
    }
}

// Called from eventFilter for each move of the sticker. Nothing happens while either window is
// hidden.
void TfrmAttach::FollowSticker()
{
    QWidget *sticker = m_link.Window;
    if (!sticker || !isVisible() || !sticker->isVisible())
        return;
    // A sticker that followed this window is where it belongs already.
    if (sticker->pos() + m_offset == pos())
        return;
    PlaceBySticker();
}

void TfrmAttach::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The sticker follows this window, unless this move was the window
    // following the sticker.
    QWidget *sticker = m_link.Window;
    if (m_following || !sticker || !isVisible() || !sticker->isVisible())
        return;
    // Continuing with an offset of (0, 150): dragging this window to (130, 380) puts the sticker
    // at (130, 230). The sticker's own move event then reaches FollowSticker, which finds the
    // offset unchanged and stops there.
    const QPoint at = pos() - m_offset;
    if (at != sticker->pos()) {
        m_following = true;
        sticker->move(at);
        m_following = false;
    }
}

// ---- Menu and commands ---------------------------------------------------------------------------

void TfrmAttach::PopupMenu1Popup()
{
    // The states are brought up to date only when the menu opens. The keys do not pass through it,
    // so Extract1Click and Delete1Click test the selection again themselves.
    const bool selected = !SelectedCaptions().isEmpty();
    Delete1->setEnabled(selected);
    Extract1->setEnabled(selected);
    // Nothing to extract from a note without files.
    ExtractAll1->setEnabled(Rows->rowCount() > 0);
}

void TfrmAttach::PopupAtSysButton()
{
    // The button's geometry is relative to the title label, so it is mapped through that label.
    // The button is at x 2 and the label at x 1, so 2 - 3 + 1 = 0 lines the menu up with the
    // window's left edge; bottom() + 1 is the first row below the button.
    const QRect button = btnSys->geometry();
    PopupMenu1->popup(GradientLabel1->mapToGlobal(QPoint(button.left() - 3, button.bottom() + 1)));
}

bool TfrmAttach::StickerStayOnTop() const
{
    // The sticker's own answer comes first; the window flag is used only if the link has no such
    // callback. Without a sticker the result is false.
    if (m_link.StayOnTop)
        return m_link.StayOnTop();
    return m_link.Window && m_link.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TfrmAttach::SetStickerStayOnTop(bool on)
{
    if (!m_link.Window)
        return;
    // The callback lets the sticker make the change itself. The window flag is switched directly
    // only when the link offers none.
    if (m_link.SetStayOnTop)
        m_link.SetStayOnTop(on);
    else
        SwitchStayOnTop(m_link.Window, on);
}

void TfrmAttach::Add1Click()
{
    const QPointer<TfrmAttach> self(this);
    QStringList files;
    {
        // A stay-on-top window would cover the dialog: this window and its
        // sticker are normal windows while it is open and get their style
        // back however it ends.
        const bool lowered = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        const bool stickerOnTop = lowered && StickerStayOnTop();
        // The guard runs at the end of this block, before any file is attached, so the questions
        // of AttachFile already find the old style in place. `self` is tested because the window
        // may have been deleted while the dialog was open.
        const auto restore = qScopeGuard([&] {
            if (!lowered || !self)
                return;
            // The sticker gets its style back first and this window second, so that the final
            // raise() leaves this window in front.
            if (stickerOnTop)
                SetStickerStayOnTop(true);
            SwitchStayOnTop(this, true);
            raise();
        });
        if (lowered) {
            if (stickerOnTop)
                SetStickerStayOnTop(false);
            SwitchStayOnTop(this, false);
        }
        files = m_services.ChooseFiles(this);
    }
    for (const QString &file : files) {
        // Checked again for every file, because attaching the one before may have run a dialog in
        // which the window or the sticker went away. `self` comes first: m_link is part of the
        // window and must not be read once that is gone.
        if (!self || !m_link.Window || !m_link.Names)
            return;
        QStringList *names = m_link.Names();
        if (!names)
            return;
        const pv::StickerAttachments store{m_link.Folder, *names, m_link.NamesChanged, m_link.Window.data()};
        const pv::AddResult result = pv::AttachFile(store, file, pv::CurrentAttachPrompts());
        // A question, an error box or the packing may have let the window
        // close meanwhile.
        if (!self)
            return;
        // Cancelling ends the whole batch, and files already attached stay. Any other result but
        // Stored adds no row and goes on to the next file.
        if (result == pv::AddResult::Cancelled)
            return;
        if (result == pv::AddResult::Stored)
            AddFileRow(file);
    }
}

void TfrmAttach::Extract1Click()
{
    const QStringList selected = SelectedCaptions();
    if (selected.isEmpty())
        return;
    // Several files go to a folder under their own names; a single one gets a save dialog, where
    // its name can be changed.
    if (selected.size() > 1) {
        ExtractRows(selected);
        return;
    }
    const QString caption = selected.constFirst();
    const int r = RowOf(caption, Qt::CaseSensitive);
    // The type text from the row serves to build the dialog's file filters; it is empty if the row
    // cannot be found.
    const QString typeName = r >= 0 ? Rows->item(r, ColType)->text() : QString();
    const std::optional<QString> stored = pv::ExtractTarget(m_link.Folder, caption);
    if (!stored)
        return;
    const QPointer<TfrmAttach> self(this);
    const QString target = m_services.ChooseSaveFile(this, pv::ExtractFilters(typeName, caption), caption);
    if (!self || target.isEmpty())
        return;
    ExtractOne(*stored, target);
}

// The result says whether to go on, not whether the file was written: false means cancelled, while
// a failure is shown to the user and still returns true. ExtractRows can thus continue with the
// next file after an error.
bool TfrmAttach::ExtractOne(const QString &stored, const QString &target)
{
    const QPointer<TfrmAttach> self(this);
    // The worker writes `reason`; it is read only after the worker ended.
    QString reason;
    // The job holds references to local variables, so RunJob may return only once the job has
    // ended.
    const pv::JobOutcome outcome = m_services.RunJob(
        this, pv::ExtractingText(QFileInfo(target).fileName()),
        [&](const pv::StreamProgress &progress) { return pv::ExtractAttachment(stored, target, &reason, progress); });
    if (outcome == pv::JobOutcome::Cancelled)
        return false;
    if (outcome == pv::JobOutcome::Failed && self)
        m_services.ShowError(this, pv::CannotCreateMessage(target));
    return true;
}

void TfrmAttach::ListViewDblClick()
{
    Extract1Click();
}

void TfrmAttach::ExtractAll1Click()
{
    // Captions() makes a copy, so changes to the list during the extraction do not disturb the
    // loop.
    ExtractRows(Captions());
}

void TfrmAttach::ExtractRows(const QStringList &captions)
{
    const QPointer<TfrmAttach> self(this);
    const QString folder = m_services.ChooseFolder(this);
    if (!self || folder.isEmpty())
        return;
    // With three files, answering No to replacing the second still extracts the first and the
    // third. Cancelling the second leaves the first in the folder and never starts the third.
    for (const QString &caption : captions) {
        const std::optional<QString> stored = pv::ExtractTarget(m_link.Folder, caption);
        const std::optional<QString> target = pv::ExtractTarget(folder, caption);
        if (!target || !stored) {
            // A name that would leave the chosen folder is never written.
            m_services.ShowError(this, pv::CannotCreateMessage(QDir(folder).filePath(caption)));
            if (!self)
                return;
            continue;
        }
        const QFileInfo existing(*target);
        // exists() follows a link and is false when its target is missing. The second test finds
        // such a link, so that the user is asked before anything is written under that name.
        if (existing.exists() || existing.isSymLink()) {
            const bool replace = m_services.Ask(this, pv::ReplaceExistingQuestion(*target), true);
            if (!self)
                return;
            if (!replace)
                continue;
        }
        // Cancel stops the whole extraction.
        if (!ExtractOne(*stored, *target) || !self)
            return;
    }
}

void TfrmAttach::Delete1Click()
{
    const QStringList selected = SelectedCaptions();
    if (selected.isEmpty())
        return;
    const QPointer<TfrmAttach> self(this);
    const bool yes = m_services.Ask(this, pv::DeleteQuestion, false);
    // The sticker is checked after the question and not before it, because it may have gone while
    // the question was open.
    if (!self || !yes || !m_link.Window || !m_link.Names)
        return;
    QStringList *names = m_link.Names();
    if (!names)
        return;
    const pv::StickerAttachments store{m_link.Folder, *names, m_link.NamesChanged};
    // Rows are removed just for the captions DeleteAttachments returns; the other selected ones
    // stay listed. Each row is looked up anew, as the removal before may have shifted the numbers.
    for (const QString &caption : pv::DeleteAttachments(store, selected)) {
        const int r = RowOf(caption, Qt::CaseSensitive);
        if (r >= 0)
            Rows->removeRow(r);
    }
}

// ---- Window events ----------------------------------------------------------------------------

void TfrmAttach::paintEvent(QPaintEvent *)
{
    // A one-pixel frame in the title's begin colour.
    QPainter painter(this);
    painter.setPen(GradientLabel1->BeginColor());
    const int w = width();
    const int h = height();
    // The last pixel is at width - 1 and height - 1. For 200 by 100 the line runs through (0, 0),
    // (199, 0), (199, 99) and (0, 99), and ends at (0, 1), next to its start, so the first corner
    // is not drawn twice.
    const QPoint frame[] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 1}};
    painter.drawPolyline(frame, 5);
}

void TfrmAttach::closeEvent(QCloseEvent *event)
{
    event->accept();
    // The sticker is told once, even if close() is called again before the window is deleted. The
    // flag is set before the callback, so a close() from within it does not notify a second time.
    if (!m_closedNotified) {
        m_closedNotified = true;
        if (m_link.Window && m_link.Closed)
            m_link.Closed();
    }
}

// Gets the keys that no child widget took. Those pressed in the two lists have already passed
// through FormKeyDown in eventFilter.
void TfrmAttach::keyPressEvent(QKeyEvent *event)
{
    if (!FormKeyDown(event))
        QWidget::keyPressEvent(event);
}

bool TfrmAttach::FormKeyDown(QKeyEvent *event)
{
    // The keypad flag is dropped, so Ins and Del on the number pad work like the other ones. Other
    // modifiers count: Ctrl+Del returns false here and is left to the usual handling.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (mods != Qt::NoModifier)
            return false;
        close();
        return true;
    case Qt::Key_F9:
        // "Send..." of the sticker, with any modifiers, as on the sticker.
        if (m_link.Send)
            m_link.Send();
        // F9 counts as handled even if the link has no Send callback, so it does not travel on to
        // other widgets.
        return true;
    case Qt::Key_Insert:
        if (mods != Qt::NoModifier)
            return false;
        Add1Click();
        return true;
    case Qt::Key_F12:
        if (mods != Qt::NoModifier)
            return false;
        Extract1Click();
        return true;
    case Qt::Key_Delete:
        if (mods != Qt::NoModifier)
            return false;
        Delete1Click();
        return true;
    default:
        return false;
    }
}

bool TfrmAttach::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The sticker's events are only watched: returning false lets it handle them as usual.
    if (watched == m_link.Window.data()) {
        if (type == QEvent::Move)
            FollowSticker();
        else if (type == QEvent::Resize && isVisible() && m_link.Window->isVisible())
            PlaceBySticker(); // a window under it moves with its bottom edge
        return false;
    }
    if (watched == ListDetails->viewport()) {
        if (type == QEvent::Resize)
            FitDetails();
        return false;
    }
    // The pressed and normal pictures are swapped on the label that got the event, and the window
    // closes through the callback.
    if (watched == btnClose || watched == Image1)
        return pv::PictureButtonEvent(static_cast<QLabel *>(watched), event, m_closeNormal, m_closePressed,
                                      [this] { close(); });
    if (watched == btnSys) {
        if (type == QEvent::MouseButtonPress) {
            PopupAtSysButton();
            return true;
        }
        // Taken here because a label leaves mouse events unhandled, and they would go on to the
        // title, by which the window is dragged.
        return type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
    }
    // True keeps the key from the view. False passes it on, so arrows and letters still move
    // through the list.
    if ((watched == ListView || watched == ListDetails) && type == QEvent::KeyPress)
        return FormKeyDown(static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}
