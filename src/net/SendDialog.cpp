/*
 * Runs the dialog that sends one sticker to another computer, and turns the result of a send into
 * the text and icon of the outcome box. RunSendDialog builds the dialog and blocks until it
 * closes; the first show event fills the attachment list, and the buttons then change the
 * sticker's attachments or start the transfer. All contact with the user and the network goes
 * through the functions in m_context, which WithDefaults completes. Many of these calls can let
 * other windows close while they run, so the handlers hold the dialog and the sticker in QPointers
 * and test them again afterwards.
 */
#include "net/SendDialog.h"

#include "common/AttachmentPrompts.h"
#include "common/Dialogs.h"
#include "common/GradientLabel.h"
#include "common/Help.h"
#include "core/AttachWindowLogic.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "net/SendProgressWindow.h"
#include "sticker/StickForm.h"
#include "sticker/StickerHost.h"
#include "sticker/StickerPictures.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>


namespace pv {

// The dialog's constructor passes its context through here, so the handlers call these functions
// without testing them. PickHost is the exception: it may stay empty and is tested where it is
// used.
SendContext WithDefaults(SendContext c)
{
    if (!c.ChooseFiles)
        c.ChooseFiles = [](QWidget *parent) { return ChooseAttachFilesDialog(parent); };
    if (!c.Ask)
        c.Ask = [](QWidget *parent, const QString &question) {
            return AskYesNo(parent, question);
        };
    if (!c.ShowOutcome)
        c.ShowOutcome = [](const QString &text, SendOutcomeKind kind) {
            const QMessageBox::Icon icon = kind == SendOutcomeKind::Success   ? QMessageBox::Information
                                           : kind == SendOutcomeKind::Warning ? QMessageBox::Warning
                                                                              : QMessageBox::Critical;
            QMessageBox box(icon, ProductTitle(), text, QMessageBox::Ok);
            // Host and file names are the user's text, never markup.
            box.setTextFormat(Qt::PlainText);
            box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            ExecAboveNotes(box);
        };
    if (!c.ShowError)
        c.ShowError = [](const QString &message) {
            ShowMessage(nullptr, QMessageBox::Critical, message);
        };
    if (!c.Beep)
        c.Beep = [] { QApplication::beep(); };
    if (!c.Help)
        c.Help = [](QWidget *parent, int topic) { ShowHelpTopic(parent, topic, true); };
    // The options are copied into the lambda because `c` is gone once this function has returned.
    // A change to Options after this point therefore does not reach the default transfer.
    if (!c.Transfer) {
        const net::SendOptions options = c.Options;
        c.Transfer = [options](TfrmStick *sticker, const QString &host, bool hidden, const net::SendWatch &watch) {
            return TransferSticker(sticker, host, hidden, options, watch);
        };
    }
    return c;
}

QString UnreachableAdvice(quint16 port)
{
    return QCoreApplication::translate("TfrmSend",
                                       "Please check:\n"
                                       "\u2022 the name or address of the computer;\n"
                                       "\u2022 that Pinvale is running there with incoming connections allowed "
                                       "(Settings, \"Network\" page);\n"
                                       "\u2022 that both computers use the port %1;\n"
                                       "\u2022 that no firewall blocks that port.")
        .arg(port);
}

// Builds the text block by block, each with a blank line before it and left out when it has
// nothing to say. With host "desk" and one file renamed, the result is "Recipient: desk", the
// outcome's text, a blank line, the heading and one line such as "a.txt as b.txt".
QString SendOutcomeText(const QString &host, const net::SendResult &result, quint16 port)
{
    QString text = QCoreApplication::translate("TfrmSend", "Recipient: %1").arg(host) + QLatin1Char('\n') + result.Text;
    if (!result.Renamed.isEmpty()) {
        text += QStringLiteral("\n\n") + RenamedHeading;
        // Both names go into one arg() call, which replaces the two markers in a single pass. With
        // chained calls a file name that itself contains "%2" would be filled in by the second
        // call.
        for (const net::RenamedFile &file : result.Renamed)
            text += QLatin1Char('\n') + QCoreApplication::translate("TfrmSend", "%1 as %2").arg(file.Name, file.SentAs);
    }
    if (!result.Undelivered.isEmpty()) {
        text += QStringLiteral("\n\n") + UndeliveredHeading;
        for (const net::UndeliveredFile &file : result.Undelivered)
            text += QLatin1Char('\n') + file.Name + QStringLiteral(" \u2013 ") + net::FileRefusalText(file.Why);
    }
    // The advice on address, port and firewall helps only when no connection came about. A failure
    // after the computer was reached gets just its own text.
    if (!result.Success && result.NotReached)
        text += QStringLiteral("\n\n") + UnreachableAdvice(port);
    return text;
}

// The tests run from worst to best, so a failed send is a Failure even if it also lists
// undelivered files.
SendOutcomeKind SendOutcomeKindOf(const net::SendResult &result)
{
    if (!result.Success)
        return SendOutcomeKind::Failure;
    // A refusal of the attachments can show up in the closing words of the text alone, with an
    // empty Undelivered list. The test depends on AttachmentsRefusedText being the very end of
    // Text; anything appended after it would turn the warning into a success.
    if (!result.Undelivered.isEmpty() || result.Text.endsWith(net::AttachmentsRefusedText))
        return SendOutcomeKind::Warning;
    return SendOutcomeKind::Success;
}

} // namespace pv

namespace {

// The order must match the header labels and the column widths set in the constructor.
enum Column { ColName, ColSize, ColType };

constexpr int kBannerSize = 48;

// Tries the exact icon of the file type, then the generic one of its family, and last the plain
// file icon, for desktops whose theme has neither.
QIcon TypeIcon(const pv::AttachRow &row)
{
    QIcon icon = QIcon::fromTheme(row.IconName);
    if (icon.isNull())
        icon = QIcon::fromTheme(row.GenericIconName);
    if (icon.isNull()) {
        // Created at the first call that needs it and then shared by all rows, so it does not
        // exist before the application object does.
        static const QFileIconProvider provider;
        icon = provider.icon(QAbstractFileIconProvider::File);
    }
    return icon;
}

// The busy cursor over one window, for as long as this lives.
class BusyCursor
{
public:
    explicit BusyCursor(QWidget *window)
        : m_window(window)
    {
        // Without a window both the constructor and the destructor do nothing.
        if (!window)
            return;
        // Notes whether the window had a cursor of its own. cursor() also returns an inherited
        // one, and putting that back with setCursor would pin it to the window; in that case the
        // destructor uses unsetCursor instead.
        m_hadCursor = window->testAttribute(Qt::WA_SetCursor);
        m_old = window->cursor();
        window->setCursor(Qt::BusyCursor);
    }
    ~BusyCursor()
    {
        if (!m_window)
            return;
        if (m_hadCursor)
            m_window->setCursor(m_old);
        else
            m_window->unsetCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    // The window can be destroyed while the cursor is busy, as a sticker can during a transfer;
    // the pointer is then null and nothing is restored.
    QPointer<QWidget> m_window;
    bool m_hadCursor = false;
    QCursor m_old;
};

// While it lives, no window of the program takes input: a modal window that
// is never put on the screen. It covers the moment before the wait is shown
// and the outcome box, so that no other send can start in between.
class ModalGuard
{
public:
    ModalGuard()
    {
        m_window.setObjectName(QStringLiteral("SendModalGuard"));
        m_window.setAttribute(Qt::WA_DontShowOnScreen);
        m_window.setWindowModality(Qt::ApplicationModal);
        // The window has to count as shown for Qt to block the others. Modal windows opened later,
        // such as the progress window and the outcome box, still take input, because Qt blocks
        // only what was there before them.
        m_window.show();
    }
    ~ModalGuard() { m_window.hide(); }
    ModalGuard(const ModalGuard &) = delete;
    ModalGuard &operator=(const ModalGuard &) = delete;

private:
    QWidget m_window;
};

} // namespace

TfrmSend::TfrmSend(TfrmStick *sticker, const pv::SendContext &context, QWidget *parent)
    // Above the stickers (they stay on top); as a tool window it stays out of
    // the taskbar like the rest of the program.
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_sticker(sticker), m_context(pv::WithDefaults(context))
{
    setObjectName(QStringLiteral("frmSend"));
    setWindowTitle(pv::SendDialogCaption);
    setWindowIcon(pv::ApplicationIcon());

    // Sets the object name and hands back the same pointer with its own type, so that creating,
    // naming and storing a control fit in one statement.
    auto named = [](auto *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };

    // Top panel: the title over a gradient and the banner, as high as the banner.
    Panel1 = named(new QWidget(this), "Panel1");
    Panel1->setFixedHeight(kBannerSize);
    // A child widget does not paint its own background by default; without this the Base colour
    // set below as the window colour would not show.
    Panel1->setAutoFillBackground(true);
    QPalette panelColours = Panel1->palette();
    panelColours.setColor(QPalette::Window, panelColours.color(QPalette::Base));
    Panel1->setPalette(panelColours);
    GradientLabel1 = named(new TGradientLabel(tr("Send Sticker"), Panel1), "GradientLabel1");
    QFont titleFont = GradientLabel1->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 2);
    GradientLabel1->setFont(titleFont);
    Image1 = named(new QLabel(Panel1), "Image1");
    Image1->setFixedSize(kBannerSize, kBannerSize);
    Image1->setPixmap(QPixmap::fromImage(pv::NamedPicture(QStringLiteral("window/send_banner"))));
    auto *panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    panel->addWidget(GradientLabel1, 1);
    panel->addWidget(Image1);

    auto *lblRecipient = named(new QLabel(tr("Recipient:"), this), "lblRecipient");
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->setEditable(true);
    // The history changes only after a successful send.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    lblRecipient->setBuddy(ComboBox1);
    // The box's own text field is what a screen reader lands in.
    ComboBox1->lineEdit()->setAccessibleName(tr("Recipient"));
    btnAddressBook = named(new QPushButton(tr("Address Book"), this), "btnAddressBook");
    btnAddressBook->setEnabled(bool(m_context.PickHost));

    auto *lblAttachments = named(new QLabel(tr("Attachments:"), this), "lblAttachments");
    ListView = named(new QTreeWidget(this), "ListView");
    ListView->setColumnCount(3);
    // A label names only a field it is buddy to, and a list is never one.
    ListView->setAccessibleName(tr("Attachments"));
    ListView->setHeaderLabels({tr("Name"), tr("Size"), tr("Type")});
    ListView->headerItem()->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
    ListView->setRootIsDecorated(false);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setAllColumnsShowFocus(true);
    ListView->header()->setStretchLastSection(false);
    ListView->setColumnWidth(ColName, 210);
    ListView->setColumnWidth(ColSize, 90);
    ListView->setColumnWidth(ColType, 94);
    ListView->setIconSize(QSize(16, 16));
    // The three columns take 210 + 90 + 94 = 394 pixels; the frame on both sides and 4 pixels more
    // come on top. Change this sum together with the column widths above.
    ListView->setMinimumWidth(210 + 90 + 94 + 2 * ListView->frameWidth() + 4);
    ListView->setFixedHeight(140);
    lblAttachments->setBuddy(ListView);

    btnAdd = named(new QPushButton(tr("Add..."), this), "btnAdd");
    btnRemove = named(new QPushButton(tr("Remove..."), this), "btnRemove");
    chbHide = named(new QCheckBox(tr("To hide a sticker"), this), "chbHide");
    btnSend = named(new QPushButton(tr("Send"), this), "btnSend");
    btnCancel = named(new QPushButton(tr("Cancel"), this), "btnCancel");
    btnHelp = named(new QPushButton(tr("Help"), this), "btnHelp");
    // Enter sends; the other buttons act on their own click only.
    for (QPushButton *b : {btnAddressBook, btnAdd, btnRemove, btnCancel, btnHelp})
        b->setAutoDefault(false);
    btnSend->setDefault(true);

    auto *recipient = new QHBoxLayout;
    recipient->addWidget(ComboBox1, 1);
    recipient->addWidget(btnAddressBook);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(btnAdd);
    listButtons->addWidget(btnRemove);
    listButtons->addSpacing(12);
    listButtons->addWidget(chbHide);
    listButtons->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->addWidget(lblRecipient);
    body->addLayout(recipient);
    body->addSpacing(4);
    body->addWidget(lblAttachments);
    body->addWidget(ListView);
    body->addLayout(listButtons);
    body->addSpacing(6);
    body->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addLayout(body);
    // A fixed dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // FormCreate: the recipient history.
    ComboBox1->addItems(pv::net::ReadRecipients(IniFile(m_context.IniPath)));
    // Adding items to an empty combo box makes the first one current and puts it in the text
    // field. Without this reset the dialog would open with an old recipient filled in, and Enter
    // would send to it.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->clearEditText();

    connect(btnAddressBook, &QPushButton::clicked, this, &TfrmSend::btnAddressBookClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSend::btnAddClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmSend::btnRemoveClick);
    connect(btnSend, &QPushButton::clicked, this, &TfrmSend::btnSendClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { m_context.Help(this, pv::SendHelpTopic); });
}

TfrmSend::~TfrmSend() = default;

// The dialog lives on the stack and this call returns only when it has closed. `open` is a
// QPointer, so it becomes null by itself when the dialog is destroyed, and the next call opens a
// new one. While it is set, a second call only raises the existing dialog, even if it was made for
// another sticker.
void TfrmSend::RunSendDialog(QPointer<TfrmSend> &open, TfrmStick *sticker, const pv::SendContext &context)
{
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    if (!sticker)
        return;
    TfrmSend dialog(sticker, context);
    open = &dialog;
    // The layout must settle the size first, as the centring below works from the frame's
    // rectangle.
    dialog.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = dialog.frameGeometry();
        r.moveCenter(screen->geometry().center());
        dialog.move(r.topLeft());
    }
    pv::ExecAboveNotes(dialog);
}

// Null once the sticker has been deleted; the dialog does not own it.
TfrmStick *TfrmSend::Sticker() const
{
    return m_sticker.data();
}

// Blanks at the ends are dropped: " desk " gives "desk", and a field with nothing but blanks
// counts as no recipient for both btnSendClick and done().
QString TfrmSend::Recipient() const
{
    return ComboBox1->currentText().trimmed();
}

QStringList TfrmSend::Captions() const
{
    QStringList captions;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        captions.append(ListView->topLevelItem(i)->text(ColName));
    return captions;
}

// Returns the first matching row from the top, or -1. Compared case-sensitively, "A.txt" and
// "a.txt" are two different rows.
int TfrmSend::RowOf(const QString &caption, Qt::CaseSensitivity cs) const
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        if (ListView->topLevelItem(i)->text(ColName).compare(caption, cs) == 0)
            return i;
    return -1;
}

void TfrmSend::PutRow(const QString &path)
{
    PutRow(pv::AttachRowFor(path));
}

void TfrmSend::PutRow(const pv::AttachRow &row)
{
    // A file attached again under a listed name replaced the stored one: one row.
    const int existing = RowOf(row.Caption, Qt::CaseSensitive);
    // A listed row is refilled in place and keeps its position. A new item belongs to nobody until
    // insertTopLevelItem hands it to the list, which then deletes it.
    QTreeWidgetItem *item = existing >= 0 ? ListView->topLevelItem(existing) : new QTreeWidgetItem();
    if (existing < 0) // rows in the order of every attachment list
        ListView->insertTopLevelItem(int(pv::AttachmentInsertPos(Captions(), row.Caption)), item);
    item->setIcon(ColName, TypeIcon(row));
    item->setText(ColName, row.Caption);
    item->setText(ColSize, row.SizeText);
    item->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(ColType, row.TypeName);
}

void TfrmSend::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events come again whenever the dialog is hidden and shown. The list is read from the
    // folder only the first time; after that the add and remove handlers keep it up to date.
    if (!m_filled) {
        m_filled = true;
        FormShow();
    }
}

void TfrmSend::FormShow()
{
    ComboBox1->setFocus();
    ListView->clear();
    if (!m_sticker)
        return;
    // The rows come from the files stored in the sticker's folder, found by its ID. A sticker
    // already deleted leaves the list empty.
    for (const pv::AttachRow &row : pv::StoredAttachRows(pv::AttachmentFolder(m_sticker->ID)))
        PutRow(row);
}

void TfrmSend::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        m_context.Help(this, pv::SendHelpTopic);
        return;
    }
    // Everything else must reach QDialog, which turns Enter into a click on the default button and
    // Escape into reject().
    QDialog::keyPressEvent(event);
}

void TfrmSend::btnAddressBookClick()
{
    if (!m_context.PickHost)
        return;
    // The picker may run its own event loop, in which this dialog can be destroyed; no member may
    // be touched before `self` has been tested. An empty answer leaves the typed text as it was.
    const QPointer<TfrmSend> self(this);
    const QString host = m_context.PickHost(this);
    if (self && !host.isEmpty())
        ComboBox1->setEditText(host);
}

// Stores the chosen files one after another and shows each stored one in this list and in the
// sticker's attachments window, if that is open. Files stored before a cancel stay attached.
void TfrmSend::btnAddClick()
{
    if (!m_sticker)
        return;
    // A sticker without an identifier (the settings preview) has no folder.
    const QString folder = pv::AttachmentFolder(m_sticker->ID);
    if (folder.isEmpty())
        return;
    const QPointer<TfrmSend> self(this);
    const QStringList files = m_context.ChooseFiles(this);
    for (const QString &file : files) {
        // A question or error box may have let a window close meanwhile.
        if (!self || !m_sticker)
            return;
        // The callback below captures this local pointer and not `this`, so it stays valid if the
        // dialog is destroyed while a file is being attached.
        const QPointer<TfrmStick> sticker = m_sticker;
        // The names must exist before they are dereferenced in the next statement; a sticker
        // without attachments may have none yet.
        if (!sticker->AttachmentNames)
            sticker->AttachmentNames = QStringList();
        const pv::StickerAttachments store{folder, *sticker->AttachmentNames, [sticker] {
                                               if (sticker)
                                                   sticker->UpdateAttachIcon();
                                           }, sticker.data()};
        const pv::AddResult result = pv::AttachFile(store, file, pv::CurrentAttachPrompts());
        // Cancel ends the whole batch, while any other result but Stored skips one file. If the
        // second of three files is not stored, the first and third are still listed.
        if (result == pv::AddResult::Cancelled)
            return;
        if (!self || !sticker || result != pv::AddResult::Stored)
            continue;
        // The cast gives null both when no attachments window is open and when the window is of
        // another kind, so one test covers both.
        if (auto *window = dynamic_cast<pv::StickerAttachmentsView *>(sticker->AttachWindow.data()))
            window->AddFileRow(file);
        PutRow(file);
    }
}

void TfrmSend::btnRemoveClick()
{
    const QList<QTreeWidgetItem *> selected = ListView->selectedItems();
    if (selected.isEmpty() || !m_sticker)
        return;
    // The caption is copied before the question is asked, since the list item may no longer exist
    // when the answer comes. It also identifies the attachment in the store and in both lists.
    const QString caption = selected.first()->text(ColName);
    const QPointer<TfrmSend> self(this);
    const bool yes = m_context.Ask(this, pv::RemoveAttachmentQuestion);
    if (!self || !yes || !m_sticker)
        return;
    const QPointer<TfrmStick> sticker = m_sticker;
    if (!sticker->AttachmentNames)
        sticker->AttachmentNames = QStringList();
    const pv::StickerAttachments store{pv::AttachmentFolder(sticker->ID), *sticker->AttachmentNames, [sticker] {
                                           if (sticker)
                                               sticker->UpdateAttachIcon();
                                       }};
    // The rows go only after the store has removed the attachment, so a failed removal leaves both
    // lists as they were.
    if (!RemoveAttachment(store, caption))
        return;
    const int row = RowOf(caption, Qt::CaseSensitive);
    // takeTopLevelItem only detaches the item and passes ownership to the caller, which has to
    // delete it.
    if (row >= 0)
        delete ListView->takeTopLevelItem(row);
    if (auto *window = dynamic_cast<pv::StickerAttachmentsView *>(sticker->AttachWindow.data()))
        window->DeleteRowByCaption(caption);
}

// Reads the input, runs the transfer behind the modal guard, records the recipient, reports the
// outcome and then closes the dialog or readies it for another try. The inner blocks set the
// lifetimes: the progress window goes before the outcome box appears, and the guard goes before
// the dialog closes.
void TfrmSend::btnSendClick()
{
    const QString host = Recipient();
    if (host.isEmpty()) {
        m_context.Beep();
        // Refused by done(), which beeps again.
        accept();
        return;
    }
    const QPointer<TfrmStick> sticker = m_sticker;
    if (!sticker) {
        reject();
        return;
    }
    // Read now, because windows keep handling events during the transfer and the dialog may be
    // gone when it ends.
    const bool hidden = chbHide->isChecked();
    const QPointer<TfrmSend> self(this);
    bool sent = false;
    {
        // Modal until the outcome box is closed.
        const ModalGuard modal;
        const BusyCursor busy(sticker);
        pv::net::SendResult result;
        {
            // Atomic because the user-interface thread sets it while the transfer runs on another.
            // It is declared before `wait`, whose OnCancel refers to it, and so outlives that
            // window.
            std::atomic_bool cancel{false};
            pv::SendProgressWindow wait(host, this);
            wait.OnCancel = [&cancel] { cancel = true; };
            // A quick send shows no window that only flickers.
            if (m_context.ProgressDelayMs <= 0)
                wait.show();
            else
                QTimer::singleShot(m_context.ProgressDelayMs, &wait, [&wait] { wait.show(); });
            // The watch holds references to locals of this block, so a Transfer must have finished
            // with it by the time it returns.
            pv::net::SendWatch watch;
            watch.Cancel = &cancel;
            watch.Progress = [&wait](const pv::net::SendProgress &progress) { wait.SetProgress(progress); };
            watch.Pairing = [&wait](const QString &code) { wait.ShowPairingCode(code); };
            result = m_context.Transfer(sticker, host, hidden, watch);
            wait.hide();
        }
        // Cancelled by the user (the dialog stays, for another try) or cut
        // short because the program ends: nothing to tell.
        if (result.Text == pv::net::CancelledText) {
            if (self)
                ComboBox1->setFocus();
            return;
        }
        QString historyError;
        if (result.Success) {
            // The lock covers reading, adding the host and saving, so that no other holder of this
            // mutex can write in between and have its change overwritten. It is released before
            // any box is shown; a save error waits in historyError until then.
            const QMutexLocker lock(&IniFile::WriteMutex());
            IniFile ini(m_context.IniPath);
            pv::net::WriteRecipients(ini, pv::net::WithRecipient(pv::net::ReadRecipients(ini), host));
            ini.Save(&historyError);
        }
        m_context.ShowOutcome(pv::SendOutcomeText(host, result, m_context.Options.Port),
                              pv::SendOutcomeKindOf(result));
        // The send itself succeeded, so a history that could not be saved is reported separately,
        // after the outcome.
        if (!historyError.isEmpty())
            m_context.ShowError(historyError);
        sent = result.Success;
    }
    if (!self)
        return;
    // Closes after a success, and also when the sticker is gone, since there is nothing left to
    // send again.
    if (sent || !m_sticker) {
        accept();
        return;
    }
    // A failed send keeps the recipient: Enter tries again.
    ComboBox1->setFocus();
    // With the whole text selected, typing replaces the recipient at once.
    ComboBox1->lineEdit()->selectAll();
}

// Both accept() and reject() end up here. Leaving without calling QDialog::done keeps the dialog
// open; Cancel and Escape arrive with Rejected and pass even if the recipient is empty.
void TfrmSend::done(int result)
{
    if (result == QDialog::Accepted && Recipient().isEmpty()) {
        ComboBox1->setFocus();
        m_context.Beep();
        return;
    }
    QDialog::done(result);
}
