/*
 * Shows the address book as an editable table, with a second dialog for one entry and, when pins
 * are supplied, a list of pinned keys. Both constructors pass their context through WithDefaults,
 * so tests or callers can replace the message boxes, pickers and entry dialog. Added, edited and
 * removed entries live only in the table rows, hidden columns included, until SaveFromWindow
 * copies them to the book. A changed flag tells the window's done() whether closing must save or
 * ask first. Forgetting a pinned key bypasses all this and takes effect at once.
 */
#include "net/AddressBookWindow.h"

#include "common/Dialogs.h"
#include "common/Help.h"
#include "core/Globals.h"

#include <QCoreApplication>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>


namespace pv {

// Fills the empty callbacks that the dialogs call without testing them: Ask, ShowError, Beep,
// Help, ChooseWavFile and RunEntryDialog. The others (BrowseComputer, PlaySound, StopSound, Save,
// SavePins) and the Book and Pins pointers stay as given, so code using them has to test for null
// first. Callbacks already set are left alone, which makes a second pass over the same context
// harmless.
AddressBookContext WithDefaults(AddressBookContext c)
{
    if (!c.Ask)
        c.Ask = [](QWidget *parent, const QString &question, QMessageBox::StandardButtons buttons) {
            // Plain text format keeps a question containing characters such as "<" from being
            // rendered as markup.
            QMessageBox box(QMessageBox::Question, ProductTitle(), question, buttons, parent);
            box.setTextFormat(Qt::PlainText);
            return QMessageBox::StandardButton(ExecAboveNotes(box));
        };
    if (!c.ShowError)
        c.ShowError = [](QWidget *parent, const QString &message) {
            ShowMessage(parent, QMessageBox::Critical, message);
        };
    if (!c.Beep)
        c.Beep = [] { QApplication::beep(); };
    if (!c.Help)
        c.Help = [](QWidget *parent, int topic) { ShowHelpTopic(parent, topic, true); };
    if (!c.ChooseWavFile)
        c.ChooseWavFile = [](QWidget *parent) {
            return ChooseOpenFile(parent, QCoreApplication::translate("TfrmAddressBook", "Open Sound File"),
                                  QCoreApplication::translate("TfrmAddressBook", "WAV files (*.wav)"));
        };
    // This default comes last so that the copy it captures already holds the other defaults. The
    // capture is by value because `c` is gone by the time the dialog is run.
    if (!c.RunEntryDialog) {
        // The dialog gets the context without this member, which it never uses.
        AddressBookContext inner = c;
        c.RunEntryDialog = [inner](QWidget *parent, const TBookRecord *existing) -> std::optional<TBookRecord> {
            TfrmNewRec dialog(inner, existing, parent);
            // Any result but Accepted becomes an empty optional, which callers take as "leave the
            // rows alone". The record is read while the dialog still exists, since it comes
            // straight from its widgets.
            if (ExecAboveNotes(dialog) != QDialog::Accepted)
                return std::nullopt;
            return dialog.Record();
        };
    }
    return c;
}

} // namespace pv

namespace {

// Hidden columns of a row, after Name, Host/IP and Note.
enum Column { ColName, ColHost, ColNote, ColBlocked, ColPlaySound, ColWavFile, ColBalloon, ColumnCount };

// Text form of a flag in the hidden columns. EntryOf counts exactly "1" as true, so the two must
// change together.
QString flagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QIcon rowIcon(bool blocked)
{
    // Image 0: a known host; image 1: a blocked one.
    return QApplication::style()->standardIcon(blocked ? QStyle::SP_BrowserStop : QStyle::SP_ComputerIcon);
}

} // namespace

// ---- Entry dialog -------------------------------------------------------------------

TfrmNewRec::TfrmNewRec(const pv::AddressBookContext &context, const TBookRecord *existing, QWidget *parent)
    : QDialog(parent), m_context(pv::WithDefaults(context))
{
    // A null `existing` starts an empty record, otherwise its values are copied into the fields.
    // The pointer is used only during construction, so the caller's record need not outlive it.
    setObjectName(QStringLiteral("frmNewRec"));
    setWindowTitle(existing ? tr("Edit Record") : tr("New Record"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Returns the widget with its own type, so creating, naming and assigning fit in one
    // expression.
    auto named = [](auto *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    edName = named(new QLineEdit(this), "edName");
    edHost = named(new QLineEdit(this), "edHost");
    btnSelectHost = named(new QToolButton(this), "btnSelectHost");
    btnSelectHost->setText(tr("..."));
    btnSelectHost->setToolTip(tr("Select"));
    // Needs both a network and a picker to call; the same rule governs the browse button of the
    // address-book window.
    btnSelectHost->setEnabled(m_context.NetworkPresent && bool(m_context.BrowseComputer));
    edNote = named(new QLineEdit(this), "edNote");
    cbDeny = named(new QCheckBox(tr("Block connection from this user"), this), "cbDeny");
    GroupBox1 = named(new QGroupBox(tr("When a sticker is received from this user: "), this), "GroupBox1");
    cbPlay = named(new QCheckBox(tr("Play a sound"), GroupBox1), "cbPlay");
    edWavFile = named(new QLineEdit(GroupBox1), "edWavFile");
    btnBrowse = named(new QToolButton(GroupBox1), "btnBrowse");
    btnBrowse->setText(tr("..."));
    btnBrowse->setToolTip(tr("Browse"));
    btnPlay = named(new QToolButton(GroupBox1), "btnPlay");
    btnPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnPlay->setToolTip(tr("Play"));
    btnPlay->setEnabled(false);
    cbBaloon = named(new QCheckBox(tr("Show balloon hint"), GroupBox1), "cbBaloon");
    btnOK = named(new QPushButton(tr("OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = named(new QPushButton(tr("Cancel"), this), "btnCancel");
    btnHelp = named(new QPushButton(tr("Help"), this), "btnHelp");

    // Each label names its field for assistive technology.
    auto buddy = [this](const QString &text, QWidget *field) {
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        return label;
    };
    edName->setAccessibleName(tr("Name"));
    edHost->setAccessibleName(tr("Host name (IP address)"));
    edNote->setAccessibleName(tr("Note"));
    btnSelectHost->setAccessibleName(tr("Select computer"));
    edWavFile->setAccessibleName(tr("Sound file"));
    btnBrowse->setAccessibleName(tr("Browse for sound file"));
    btnPlay->setAccessibleName(tr("Play sound"));
    auto *fields = new QGridLayout;
    fields->addWidget(buddy(tr("Name:"), edName), 0, 0);
    fields->addWidget(edName, 0, 1, 1, 2);
    fields->addWidget(buddy(tr("Host Name (IP address):"), edHost), 1, 0);
    fields->addWidget(edHost, 1, 1);
    fields->addWidget(btnSelectHost, 1, 2);
    fields->addWidget(buddy(tr("Note:"), edNote), 2, 0);
    fields->addWidget(edNote, 2, 1, 1, 2);

    auto *group = new QGridLayout(GroupBox1);
    group->addWidget(cbPlay, 0, 0, 1, 3);
    group->addWidget(edWavFile, 1, 0);
    group->addWidget(btnBrowse, 1, 1);
    group->addWidget(btnPlay, 1, 2);
    group->addWidget(cbBaloon, 2, 0, 1, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(cbDeny);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    // The dialog keeps to the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    resize(360, 0);

    if (existing) {
        edName->setText(existing->Name);
        edHost->setText(existing->Host);
        edNote->setText(existing->Note);
        cbDeny->setChecked(existing->Blocked);
        cbPlay->setChecked(existing->PlaySound);
        edWavFile->setText(existing->WavFile);
        cbBaloon->setChecked(existing->Balloon);
    }
    // Brings the sound group in line with the block box for new and existing records alike. It has
    // to be called here because setChecked() does not emit clicked().
    cbDenyClick();

    // Both check boxes are wired to clicked, which only user action or click() raises. Code that
    // sets them with setChecked() must run the handlers itself.
    connect(cbPlay, &QCheckBox::clicked, this, &TfrmNewRec::cbPlayClick);
    connect(cbDeny, &QCheckBox::clicked, this, &TfrmNewRec::cbDenyClick);
    connect(edWavFile, &QLineEdit::textChanged, this, &TfrmNewRec::edWavFileChange);
    connect(btnSelectHost, &QToolButton::clicked, this, &TfrmNewRec::btnSelectHostClick);
    connect(btnBrowse, &QToolButton::clicked, this, &TfrmNewRec::btnBrowseClick);
    connect(btnPlay, &QToolButton::clicked, this, &TfrmNewRec::btnPlayClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmNewRec::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { m_context.Help(this, pv::AddressBookHelpTopic); });
}

// Reads the fields as they stand, without trimming. The sound and balloon settings are returned
// even while the entry is blocked and their controls are greyed, so blocking a user does not lose
// them.
TBookRecord TfrmNewRec::Record() const
{
    TBookRecord r;
    r.Host = edHost->text();
    r.Name = edName->text();
    r.Note = edNote->text();
    r.Blocked = cbDeny->isChecked();
    r.PlaySound = cbPlay->isChecked();
    r.WavFile = edWavFile->text();
    r.Balloon = cbBaloon->isChecked();
    return r;
}

void TfrmNewRec::showEvent(QShowEvent *event)
{
    // The constructor's cbDenyClick enables the sound path without looking at "Play a sound". This
    // pass at each show narrows it: for an unblocked record with PlaySound false, the path box is
    // enabled after construction and greyed once the dialog appears.
    QDialog::showEvent(event);
    FormActivate();
}

// Recomputes three controls from the current state: the path needs "Play a sound" and no block,
// browsing needs no block, and playing needs no block and a path that is not empty.
void TfrmNewRec::FormActivate()
{
    const bool deny = cbDeny->isChecked();
    edWavFile->setEnabled(cbPlay->isChecked() && !deny);
    btnBrowse->setEnabled(!deny);
    btnPlay->setEnabled(!deny && !edWavFile->text().isEmpty());
}

void TfrmNewRec::cbPlayClick()
{
    FormActivate();
}

// Enables or greys the whole sound group. The children are set one by one as well, because a child
// disabled on its own stays disabled when its group box is enabled again. Play additionally needs
// a path: unblocking with an empty one leaves it grey.
void TfrmNewRec::cbDenyClick()
{
    const bool on = !cbDeny->isChecked();
    GroupBox1->setEnabled(on);
    for (QWidget *w : std::initializer_list<QWidget *>{cbPlay, cbBaloon, edWavFile, btnBrowse})
        w->setEnabled(on);
    btnPlay->setEnabled(on && !edWavFile->text().isEmpty());
}

// Runs for typed text and also for a file put in by btnBrowseClick, since setText() emits
// textChanged too.
void TfrmNewRec::edWavFileChange()
{
    btnPlay->setEnabled(!edWavFile->text().isEmpty());
}

void TfrmNewRec::btnSelectHostClick()
{
    // The button is disabled without a picker, but the handler can also be called directly, and
    // calling an empty std::function throws.
    if (!m_context.BrowseComputer)
        return;
    const std::optional<pv::PickedComputer> picked = m_context.BrowseComputer(this);
    if (!picked)
        return;
    edHost->setText(picked->Name);
    // The computer's comment replaces the entry's name only when there is one, so a name already
    // typed survives picking a computer without a comment. The host is overwritten either way.
    if (!picked->Comment.isEmpty())
        edName->setText(picked->Comment);
}

void TfrmNewRec::btnBrowseClick()
{
    const QString file = m_context.ChooseWavFile(this);
    // An empty result means no file was chosen, and the present path stays.
    if (!file.isEmpty())
        edWavFile->setText(file);
}

void TfrmNewRec::btnPlayClick()
{
    // A path that is missing or names a folder is passed over silently, as is a context that
    // cannot play sounds.
    if (m_context.PlaySound && QFileInfo(edWavFile->text()).isFile())
        m_context.PlaySound(edWavFile->text());
}

// Common ending of a failed check: the dialog stays open with the field focused and its text
// selected, so typing replaces it. Focus and beep come before the message, which may block until
// it is dismissed. An empty message leaves just the beep.
void TfrmNewRec::refuse(QLineEdit *field, const QString &message)
{
    field->setFocus();
    field->selectAll();
    m_context.Beep();
    if (!message.isEmpty())
        m_context.ShowError(this, message);
}

// Accepts only when every check passes. They run in order (host, sound path, field characters) and
// stop at the first failure, so the user is sent to one field at a time.
void TfrmNewRec::btnOKClick()
{
    // Trimming serves the test only. A host of three spaces is refused, while " pc1 " passes and
    // is stored with its spaces.
    if (edHost->text().trimmed().isEmpty()) {
        refuse(edHost);
        return;
    }
    if (cbPlay->isChecked() && edWavFile->text().isEmpty()) {
        // The entry's own sound: say what is missing rather than only beep.
        refuse(edWavFile, pv::NoEntrySoundMessage);
        return;
    }
    // The book's file holds one entry per line with "|" between the fields.
    for (QLineEdit *field : {edName, edHost, edNote, edWavFile}) {
        // Checked before accepting because a separator inside a value would split it on reading: a
        // note "a|b" would look like two fields. The first offending field in the order name,
        // host, note, sound path gets the focus.
        if (!pv::IsBookFieldText(field->text())) {
            refuse(field, tr("The address book cannot store \"|\" or line breaks in a field."));
            return;
        }
    }
    accept();
}

// OK, Cancel and closing the dialog all end here, so a sound started with Play is stopped
// whichever way the dialog goes. A non-empty path stands in for "something may be playing";
// whether Play was pressed is not tracked.
void TfrmNewRec::done(int result)
{
    if (!edWavFile->text().isEmpty() && m_context.StopSound)
        m_context.StopSound();
    QDialog::done(result);
}

// ---- Address-book window -------------------------------------------------------------

TfrmAddressBook::TfrmAddressBook(const pv::AddressBookContext &context, Mode mode, QWidget *parent)
    : QDialog(parent), m_context(pv::WithDefaults(context)), m_mode(mode)
{
    setObjectName(QStringLiteral("frmAddressBook"));
    setWindowTitle(tr("Address Book"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    setMinimumSize(390, 250);
    resize(440, 320);

    auto named = [](auto *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    lblHost = named(new QLabel(tr("Host Name or IP:"), this), "lblHost");
    edName = named(new QLineEdit(this), "edName");
    btnBrowse = named(new QPushButton(tr("Browse..."), this), "btnBrowse");
    ListView = named(new QTreeWidget(this), "ListView");
    // Seven columns, of which the first three are visible. The other four carry the rest of the
    // record, so a row alone is enough to rebuild its entry.
    ListView->setColumnCount(ColumnCount);
    ListView->setHeaderLabels({tr("Name"), tr("Host/IP"), tr("Note"),
                               QString(), QString(), QString(), QString()});
    ListView->setRootIsDecorated(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setAllColumnsShowFocus(true);
    ListView->header()->setStretchLastSection(false);
    ListView->setColumnWidth(ColName, 150);
    ListView->setColumnWidth(ColHost, 100);
    ListView->setColumnWidth(ColNote, 156);
    for (int column = ColBlocked; column < ColumnCount; ++column)
        ListView->setColumnHidden(column, true);
    // The hidden columns have no caption; assistive technology still lists them.
    const QString hiddenNames[] = {tr("Blocked"), tr("Play sound"), tr("Sound file"), tr("Balloon hint")};
    // The names are indexed from the first hidden column: ColWavFile is 5 and ColBlocked is 3,
    // giving index 2, "Sound file". A further hidden column needs a name in the array as well, or
    // this reads past its end.
    for (int column = ColBlocked; column < ColumnCount; ++column)
        ListView->headerItem()->setData(column, Qt::AccessibleTextRole, hiddenNames[column - ColBlocked]);
    ListView->setAccessibleName(tr("Address book entries"));
    edName->setAccessibleName(tr("Host name or IP"));
    lblHost->setBuddy(edName);
    // Lets eventFilter see Enter before the list handles it.
    ListView->installEventFilter(this);
    btnAdd = named(new QPushButton(tr("Add..."), this), "btnAdd");
    btnEdit = named(new QPushButton(tr("Edit..."), this), "btnEdit");
    btnRemove = named(new QPushButton(tr("Remove"), this), "btnRemove");
    btnSave = named(new QPushButton(tr("Save"), this), "btnSave");
    btnOK = named(new QPushButton(tr("OK"), this), "btnOK");
    btnCancel = named(new QPushButton(tr("Cancel"), this), "btnCancel");
    btnHelp = named(new QPushButton(tr("Help"), this), "btnHelp");
    // Enter in the list edits the row; OK is not the default button.
    for (QPushButton *b : {btnAdd, btnEdit, btnRemove, btnSave, btnOK, btnCancel, btnHelp, btnBrowse})
        b->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(lblHost);
    top->addWidget(edName, 1);
    top->addWidget(btnBrowse);
    auto *listButtons = new QHBoxLayout;
    for (QPushButton *b : {btnAdd, btnEdit, btnRemove, btnSave})
        listButtons->addWidget(b);
    listButtons->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    for (QPushButton *b : {btnOK, btnCancel, btnHelp})
        bottom->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ListView, 1);
    layout->addLayout(listButtons);
    // The key section is built only when the context has pins. Without them KeyList and
    // btnForgetKey are never created, so code touching either must depend on Pins.
    if (m_context.Pins) {
        KeyList = named(new QTreeWidget(this), "KeyList");
        KeyList->setColumnCount(3);
        KeyList->setHeaderLabels({tr("Computer"), tr("Host/IP"), tr("Key")});
        KeyList->setRootIsDecorated(false);
        KeyList->setSelectionBehavior(QAbstractItemView::SelectRows);
        KeyList->setSelectionMode(QAbstractItemView::SingleSelection);
        KeyList->setColumnWidth(0, 110);
        KeyList->setColumnWidth(1, 90);
        btnForgetKey = named(new QPushButton(tr("Forget key"), this), "btnForgetKey");
        btnForgetKey->setAutoDefault(false);
        connect(btnForgetKey, &QPushButton::clicked, this, &TfrmAddressBook::btnForgetKeyClick);
        connect(KeyList, &QTreeWidget::itemSelectionChanged, this,
                [this] { btnForgetKey->setEnabled(!KeyList->selectedItems().isEmpty()); });
        auto *keyButtons = new QHBoxLayout;
        keyButtons->addWidget(new QLabel(tr("Pinned keys of trusted computers:"), this), 1);
        keyButtons->addWidget(btnForgetKey);
        layout->addLayout(keyButtons);
        layout->addWidget(KeyList, 1);
        FillKeyList();
    }
    layout->addLayout(bottom);

    // The host row is hidden, not left out: ListViewSelectItem still writes to edName in this
    // mode.
    if (m_mode == Mode::Editing) {
        lblHost->hide();
        edName->hide();
        btnBrowse->hide();
    }

    // FormCreate: clear the changed flag, set the browse button, fill the list.
    m_changed = false;
    btnBrowse->setEnabled(m_context.NetworkPresent && bool(m_context.BrowseComputer));
    // Filled before the signals are connected, so loading the rows cannot trigger the selection
    // handler.
    FillList();
    btnEdit->setEnabled(false);
    btnRemove->setEnabled(false);

    connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TfrmAddressBook::ListViewSelectItem);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditClick(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        if (!m_context.BrowseComputer)
            return;
        if (const std::optional<pv::PickedComputer> picked = m_context.BrowseComputer(this))
            edName->setText(picked->Name);
    });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmAddressBook::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmAddressBook::btnEditClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmAddressBook::btnRemoveClick);
    // The result is not used here. After a failed write the changed flag is still set, so closing
    // the window tries or asks again.
    connect(btnSave, &QPushButton::clicked, this, &TfrmAddressBook::SaveFromWindow);
    // OK and Cancel both lead to done(), where unsaved rows are dealt with.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { m_context.Help(this, pv::AddressBookHelpTopic); });
}

TfrmAddressBook::~TfrmAddressBook() = default;

// Runs the window modally and returns the host field, whether it was typed, browsed or taken from
// a selected row. An empty string means either that the window was cancelled or that the field was
// empty.
QString TfrmAddressBook::PickHost(const pv::AddressBookContext &context, QWidget *parent,
                                  QPointer<TfrmAddressBook> *open)
{
    TfrmAddressBook window(context, Mode::Picker, parent);
    // Lets the caller reach the window while it is open. The window lives on the stack, and the
    // QPointer turns null by itself when it is destroyed on return.
    if (open)
        *open = &window;
    if (pv::ExecAboveNotes(window) != QDialog::Accepted)
        return QString();
    return window.edName->text();
}

// Same window without the host row. No result is needed, as done() has already saved or dropped
// the changes.
void TfrmAddressBook::EditAddressBook(const pv::AddressBookContext &context, QWidget *parent,
                                      QPointer<TfrmAddressBook> *open)
{
    TfrmAddressBook window(context, Mode::Editing, parent);
    if (open)
        *open = &window;
    pv::ExecAboveNotes(window);
}

// Rebuilds the rows from the book; a context without a book gives an empty list. Each item adds
// itself to the list through its constructor.
void TfrmAddressBook::FillList()
{
    ListView->clear();
    if (!m_context.Book)
        return;
    for (const TBookRecord &entry : std::as_const(*m_context.Book))
        SetRow(new QTreeWidgetItem(ListView), entry);
}

// Writes all seven columns and the icon, for new rows and edited ones. It must stay the mirror
// image of EntryOf: a field missing from either would be lost on the next save.
void TfrmAddressBook::SetRow(QTreeWidgetItem *item, const TBookRecord &e)
{
    item->setText(ColName, e.Name);
    item->setText(ColHost, e.Host);
    item->setText(ColNote, e.Note);
    item->setText(ColBlocked, flagText(e.Blocked));
    item->setText(ColPlaySound, flagText(e.PlaySound));
    item->setText(ColWavFile, e.WavFile);
    item->setText(ColBalloon, flagText(e.Balloon));
    item->setIcon(ColName, rowIcon(e.Blocked));
}

TBookRecord TfrmAddressBook::EntryOf(const QTreeWidgetItem *item) const
{
    const QLatin1String one("1");
    TBookRecord e;
    e.Name = item->text(ColName);
    e.Host = item->text(ColHost);
    e.Note = item->text(ColNote);
    e.Blocked = item->text(ColBlocked) == one;
    e.PlaySound = item->text(ColPlaySound) == one;
    e.WavFile = item->text(ColWavFile);
    e.Balloon = item->text(ColBalloon) == one;
    return e;
}

// Collects the entries in row order, which becomes the order of the saved book.
TAddressBook TfrmAddressBook::RowEntries() const
{
    TAddressBook book;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        book.append(EntryOf(ListView->topLevelItem(i)));
    return book;
}

void TfrmAddressBook::ListViewSelectItem()
{
    const QList<QTreeWidgetItem *> selected = ListView->selectedItems();
    const bool any = !selected.isEmpty();
    // Losing the selection leaves the host field as it is, so a typed or picked host is not wiped.
    if (any)
        edName->setText(selected.first()->text(ColHost));
    btnEdit->setEnabled(any);
    btnRemove->setEnabled(any);
}

void TfrmAddressBook::btnAddClick()
{
    const std::optional<TBookRecord> entry = m_context.RunEntryDialog(this, nullptr);
    // The built-in entry dialog refuses a blank host itself; this also covers a replaced
    // RunEntryDialog that returns one.
    if (!entry || entry->Host.isEmpty())
        return;
    auto *item = new QTreeWidgetItem(ListView);
    SetRow(item, *entry);
    // Selecting the new row raises itemSelectionChanged, so ListViewSelectItem puts its host in
    // the field and enables Edit and Remove.
    ListView->setCurrentItem(item);
    item->setSelected(true);
    m_changed = true;
}

void TfrmAddressBook::btnEditClick()
{
    const QList<QTreeWidgetItem *> selected = ListView->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = selected.first();
    // A copy rebuilt from the row, hidden columns included, so the book itself stays untouched
    // while the dialog runs.
    const TBookRecord current = EntryOf(item);
    const std::optional<TBookRecord> edited = m_context.RunEntryDialog(this, &current);
    if (!edited)
        return;
    SetRow(item, *edited);
    // Changing a row's text does not change the selection, so no signal comes. The direct call
    // brings the host field up to date with an edited host.
    ListViewSelectItem();
    m_changed = true;
}

void TfrmAddressBook::btnRemoveClick()
{
    const QList<QTreeWidgetItem *> selected = ListView->selectedItems();
    if (selected.isEmpty())
        return;
    if (m_context.Ask(this, tr("Delete selected item?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Deleting the item also takes it out of the list. The book keeps the entry until the next
    // save.
    delete selected.first();
    m_changed = true;
}

// Replaces the whole book with the rows, then has it written. The changed flag is cleared only
// after the write succeeded; a context without Save counts as success.
bool TfrmAddressBook::SaveFromWindow()
{
    if (m_context.Book)
        *m_context.Book = RowEntries();
    if (m_context.Save && !m_context.Save())
        return false;
    m_changed = false;
    return true;
}

// Every way of closing passes through here. Returning without calling QDialog::done keeps the
// window open and its modal loop running. Unsaved changes are saved on OK without a question; any
// other result asks first, and answering Yes still needs a successful write before the window
// closes.
void TfrmAddressBook::done(int result)
{
    if (m_changed) {
        if (result == QDialog::Accepted) {
            // A failed write keeps the window open with the rows unsaved.
            if (!SaveFromWindow())
                return;
        } else {
            const QMessageBox::StandardButton answer =
                m_context.Ask(this, tr("Changes not saved! Save Address Book?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // NoButton, a question that ended without an answer, is treated like Cancel, so
            // changes are not dropped by accident.
            if (answer == QMessageBox::Cancel || answer == QMessageBox::NoButton)
                return;
            if (answer == QMessageBox::Yes && !SaveFromWindow())
                return;
        }
    }
    QDialog::done(result);
}

bool TfrmAddressBook::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and the keypad's Enter both edit the selected row. The key is consumed even with
        // no row selected, so neither the list nor the dialog acts on it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnEditClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAddressBook::FillKeyList()
{
    KeyList->clear();
    for (const pv::net::PinnedKey &key : std::as_const(*m_context.Pins)) {
        // The grouped fingerprint is only for reading. The ungrouped value goes into the item's
        // data, because ForgetKey is given that one.
        auto *item = new QTreeWidgetItem(KeyList, {key.ComputerName, key.Host, pv::net::GroupedFingerprint(key.Fingerprint)});
        item->setData(0, Qt::UserRole, key.Fingerprint);
        // Shows the full key when the column is too narrow for it.
        item->setToolTip(2, item->text(2));
    }
    // A freshly filled list has no selection, so there is nothing to forget yet.
    btnForgetKey->setEnabled(false);
}

// Removes the selected pin and stores the pins right away. The changed flag is not involved, so
// Cancel does not bring the key back.
void TfrmAddressBook::btnForgetKeyClick()
{
    const QList<QTreeWidgetItem *> selected = KeyList->selectedItems();
    if (selected.isEmpty())
        return;
    // The computer is asked about again at its next note.
    pv::net::ForgetKey(*m_context.Pins, selected.first()->data(0, Qt::UserRole).toString());
    if (m_context.SavePins)
        m_context.SavePins();
    // Rebuilt from the pins, so the list shows what is really left.
    FillKeyList();
}
