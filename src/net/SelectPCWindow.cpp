/*
 * Offers the user one computer out of a list held in a cache file. On first show a fresh cache
 * fills the list at once; otherwise a walk starts, and from then on two paths can finish it: the
 * timer, which watches the file's time, and the walk's own report. Whichever comes first fills the
 * list or sets the status line and ends the busy state through EndBusy. A running number, m_walk,
 * ties a report to the walk that made it, so late ones fall away.
 */
#include "net/SelectPCWindow.h"

#include "common/Dialogs.h"
#include "common/GradientLabel.h"
#include "core/Globals.h"
#include "platform/SystemInfo.h"
#include "sticker/StickerPictures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pv {

// Without a common data folder CachePath stays empty. The two strings are joined as they stand, so
// the separator must already be in one of them.
SelectPCContext DefaultSelectPCContext()
{
    SelectPCContext context;
    if (!CommonDataFolder.isEmpty())
        context.CachePath = CommonDataFolder + NetworkCacheFileName;
    return context;
}

} // namespace pv

namespace {

// The order must match the header labels and the strings FillRows passes to each item.
enum Column { ColName, ColNote };

// The context is spelled out because a free function has no tr() of its own; it puts both texts
// with those of the class.
QString noComputerText(bool rowsShown)
{
    return rowsShown ? QCoreApplication::translate(
                           "TfrmSelectPC", "No computer answered this time; the list shows the computers found before.")
                     : QCoreApplication::translate("TfrmSelectPC", "No computers were found on the local network.");
}

} // namespace

TfrmSelectPC::TfrmSelectPC(const pv::SelectPCContext &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    // Filled in here so that btnRefreshClick can call it untested; calling an empty std::function
    // throws.
    if (!m_context.NetworkPresent)
        m_context.NetworkPresent = [] { return NetworkPresent(); };

    setObjectName(QStringLiteral("frmSelectPC"));
    setWindowTitle(tr("Select computer"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Returns the widget with its own type, so each member is created, named and assigned in one
    // expression.
    auto named = [](auto *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };

    Panel1 = named(new QWidget(this), "Panel1");
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Image1 = named(new QLabel(Panel1), "Image1");
    Image1->setPixmap(QPixmap::fromImage(pv::NamedPicture(QStringLiteral("window/host_32"))));
    Image1->setFixedSize(32, 32);
    GradientLabel1 = named(new TGradientLabel(tr("Network"), Panel1), "GradientLabel1");
    GradientLabel1->SetDirection(fdLeftToRight);
    GradientLabel1->SetLayout(tlCenter);
    QFont bold = GradientLabel1->font();
    bold.setBold(true);
    GradientLabel1->setFont(bold);
    GradientLabel1->setFixedHeight(22);
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(8, 6, 8, 6);
    panelLayout->addWidget(Image1);
    panelLayout->addWidget(GradientLabel1, 1);
    Bevel1 = named(new QFrame(this), "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    ListView = named(new QTreeWidget(this), "ListView");
    ListView->setColumnCount(2);
    ListView->setHeaderLabels({tr("Computer Name"), tr("Note")});
    ListView->setRootIsDecorated(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setAllColumnsShowFocus(true);
    ListView->setIconSize(QSize(16, 16));
    // A stretched last section would override the width set for the note column. The columns take
    // 150 + 145 = 295 of the 320 pixels, which leaves 25 for the frame and a scroll bar.
    ListView->header()->setStretchLastSection(false);
    ListView->setColumnWidth(ColName, 150);
    ListView->setColumnWidth(ColNote, 145);
    ListView->setFixedSize(320, 200);

    lblStatus = named(new QLabel(this), "lblStatus");
    lblStatus->setWordWrap(true);
    // Status texts can carry error messages from elsewhere; as plain text, markup in them is shown
    // literally.
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setFixedWidth(320);
    lblStatus->hide();

    btnRefresh = named(new QPushButton(tr("Refresh"), this), "btnRefresh");
    btnOK = named(new QPushButton(tr("OK"), this), "btnOK");
    btnCancel = named(new QPushButton(tr("Cancel"), this), "btnCancel");
    // Buttons in a dialog are auto-default unless told otherwise, and a focused one would then
    // take Enter away from OK.
    btnRefresh->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnOK->setDefault(true);

    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(500);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRefresh);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->addWidget(ListView);
    body->addWidget(lblStatus);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Bevel1);
    layout->addLayout(body);
    // A fixed dialog: its size follows only the status line.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnRefresh, &QPushButton::clicked, this, &TfrmSelectPC::btnRefreshClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &QTimer::timeout, this, &TfrmSelectPC::Timer1Timer);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, &TfrmSelectPC::ListViewDblClick);
}

TfrmSelectPC::~TfrmSelectPC() = default;

// The selection is read after the modal loop but before the window goes out of scope, and closing
// leaves the rows in place. OK without a usable row gives the same empty result as Cancel.
std::optional<pv::PickedComputer> TfrmSelectPC::PickComputer(const pv::SelectPCContext &context, QWidget *parent)
{
    TfrmSelectPC window(context, parent);
    if (pv::ExecAboveNotes(window) != QDialog::Accepted)
        return std::nullopt;
    return window.SelectedComputer();
}

std::optional<pv::PickedComputer> TfrmSelectPC::SelectedComputer() const
{
    const QList<QTreeWidgetItem *> selected = ListView->selectedItems();
    if (selected.isEmpty() || selected.first()->text(ColName).isEmpty())
        return std::nullopt;
    return pv::PickedComputer{selected.first()->text(ColName), selected.first()->text(ColNote)};
}

void TfrmSelectPC::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once; only the first time centres it and loads the list.
    if (m_shown)
        return;
    m_shown = true;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    FormShow();
}

// An invalid time stands for "no cache". The QFileInfo is made anew on each call, since a kept one
// may answer from its own stored values.
QDateTime TfrmSelectPC::CacheTime() const
{
    if (m_context.CachePath.isEmpty())
        return QDateTime();
    const QFileInfo info(m_context.CachePath);
    return info.exists() ? info.lastModified() : QDateTime();
}

void TfrmSelectPC::FormShow()
{
    m_fileTime = CacheTime();
    if (m_fileTime.isValid() && pv::CacheIsFresh(m_fileTime, QDateTime::currentDateTime())) {
        LoadList();
        return;
    }
    // A cache too old is not shown while the network is walked again.
    btnRefreshClick();
}

void TfrmSelectPC::btnRefreshClick()
{
    // Checked before anything changes, so rows already listed stay and no walk number is used up.
    if (!m_context.NetworkPresent()) {
        SetStatus(tr("This computer is not connected to a network."));
        return;
    }
    ListView->setCursor(Qt::WaitCursor);
    // The poll waits for a file newer than the one there now, so a second
    // refresh does not take the previous walk's file for its own.
    m_fileTime = CacheTime();
    // The poll can re-enable the button before the walk reports, so walk 2 may start while walk 1
    // is still due. The report of walk 1 then finds m_walk at 2 and is dropped.
    const int walk = ++m_walk;
    m_walking = true;
    btnRefresh->setEnabled(false);
    SetStatus(tr("Looking for computers on the local network..."));
    TStickerThread::Launch(m_context.CachePath, m_context.Discovery, m_context.BrowseMilliseconds, this,
                           [this, walk](const pv::EnumResult &result) {
                               if (walk == m_walk)
                                   WalkEnded(result);
                           });
    Timer1->start();
}

// With no earlier file any file counts; otherwise it must be strictly newer. If m_fileTime is
// 10:00, a file of 10:00 keeps the poll going and one of 10:05 is loaded. With an empty CachePath
// this never fires a load, and WalkEnded alone finishes the walk.
void TfrmSelectPC::Timer1Timer()
{
    const QDateTime time = CacheTime();
    if (!time.isValid() || (m_fileTime.isValid() && time <= m_fileTime))
        return;
    Timer1->stop();
    LoadList();
}

// The old rows are cleared only after a successful read, so a failed one leaves them beside the
// error text. Both outcomes end the busy state.
void TfrmSelectPC::LoadList()
{
    QString error;
    const std::optional<QList<pv::TComputerRow>> rows = pv::ReadComputerList(m_context.CachePath, &error);
    if (rows) {
        m_fileTime = CacheTime();
        ListView->clear();
        FillRows(*rows);
        SetStatus(rows->isEmpty() ? noComputerText(false) : QString());
    } else {
        SetStatus(tr("The list of computers cannot be read: %1").arg(error));
    }
    EndBusy();
}

// Appends only; callers clear the list first. Giving ListView as parent inserts the item and hands
// over its ownership.
void TfrmSelectPC::FillRows(const QList<pv::TComputerRow> &rows)
{
    const QIcon icon(QPixmap::fromImage(pv::NamedPicture(QStringLiteral("window/host_16"))));
    for (const pv::TComputerRow &row : rows) {
        auto *item = new QTreeWidgetItem(ListView, {row.ComputerName, row.Note});
        item->setIcon(ColName, icon);
    }
}

void TfrmSelectPC::WalkEnded(const pv::EnumResult &result)
{
    using Status = pv::EnumResult::Status;
    m_walking = false;
    switch (result.State) {
    case Status::Written:
        // The poll may not have seen the new file yet.
        if (Timer1->isActive()) {
            Timer1->stop();
            LoadList();
        }
        // A stopped timer means the poll has already loaded this file; loading it again would lose
        // the row the user may have selected since.
        return;
    case Status::NothingFound:
        Timer1->stop();
        EndBusy();
        // Rows from an earlier load are kept, and the wording depends on whether there are any.
        SetStatus(noComputerText(ListView->topLevelItemCount() > 0));
        return;
    case Status::Unavailable:
        Timer1->stop();
        EndBusy();
        SetStatus(result.Error.isEmpty()
                      ? tr("Computers cannot be listed: the Avahi zero-configuration service is not running on "
                           "this computer.")
                      : tr("Computers cannot be listed: the Avahi zero-configuration service is not running on "
                           "this computer (%1).")
                            .arg(result.Error));
        return;
    case Status::WriteFailed: {
        // Show what was found; only keeping it for next time failed.
        Timer1->stop();
        QList<pv::TComputerRow> rows;
        // Each computer goes through its cache line and back, which yields the row type FillRows
        // takes.
        for (const pv::TNetworkComputer &computer : result.Computers)
            rows.append(pv::ParseComputerLine(pv::ComputerLine(computer)));
        ListView->clear();
        FillRows(rows);
        EndBusy();
        SetStatus(tr("The list of computers could not be kept for next time: %1").arg(result.Error));
        return;
    }
    case Status::Interrupted:
        Timer1->stop();
        EndBusy();
        // Removes the "Looking for computers" text, which would otherwise stay.
        SetStatus(QString());
        return;
    }
}

// Leaves the timer and m_walking to its callers, and does no harm when nothing is running.
void TfrmSelectPC::EndBusy()
{
    ListView->unsetCursor();
    btnRefresh->setEnabled(true);
}

// An empty text hides the label, and the fixed-size layout shrinks the dialog with it.
void TfrmSelectPC::SetStatus(const QString &text)
{
    lblStatus->setText(text);
    lblStatus->setVisible(!text.isEmpty());
}

void TfrmSelectPC::ListViewDblClick()
{
    if (!ListView->selectedItems().isEmpty())
        accept();
}

void TfrmSelectPC::done(int result)
{
    // A running walk goes on and fills the cache for the next time; its
    // report is no longer wanted here.
    Timer1->stop();
    // Makes the number held by a running walk stale: if it was started as 3, m_walk is now 4 and
    // WalkEnded is not called. That is why m_walking and the busy state are reset here.
    ++m_walk;
    m_walking = false;
    EndBusy();
    QDialog::done(result);
}
