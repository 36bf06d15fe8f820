#pragma once
// The address-book window (TfrmAddressBook) and its entry dialog
// (TfrmNewRec). Both see the program through pv::AddressBookContext, so tests
// hand in their own book, answers and file choices.
//
// TfrmAddressBook lists the book's entries (Name, Host/IP, Note; the flags and
// the WAV path are hidden columns of the row) and edits them with the entry
// dialog. "Save", or "OK" after changes, rebuilds the book from the rows and
// writes it. In picker mode (from the send dialog) the host row on top shows
// the selected entry's host and "OK" hands it back; in editing mode (from the
// manager) that row is hidden.
#include "core/PeerKeys.h"
#include "core/AddressBook.h"

#include <QDialog>
#include <QPointer>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pv {

// A computer picked in the computer browser.
struct PickedComputer
{
    QString Name;
    QString Comment;
};

struct AddressBookContext
{
    // The book in force; the window rebuilds it when it saves.
    TAddressBook *Book = nullptr;
    // Writes the book (abook.res); false when that failed (and was reported).
    std::function<bool()> Save;
    // The computer has a network: the browse buttons are enabled.
    bool NetworkPresent = false;
    // The computer browser; empty while it is not part of the program (the
    // browse buttons then stay disabled).
    std::function<std::optional<PickedComputer>(QWidget *parent)> BrowseComputer;
    // The open dialog for a WAV file; empty text when cancelled.
    std::function<QString(QWidget *parent)> ChooseWavFile;
    std::function<void(const QString &file)> PlaySound;
    std::function<void()> StopSound;
    // Questions; the defaults are message boxes.
    std::function<QMessageBox::StandardButton(QWidget *parent, const QString &question,
                                              QMessageBox::StandardButtons buttons)>
        Ask;
    std::function<void(QWidget *parent, const QString &message)> ShowError;
    std::function<void()> Beep;
    std::function<void(QWidget *parent, int topic)> Help;
    // Runs the entry dialog: a new entry (existing null) or an edited copy;
    // nothing when cancelled. The default shows TfrmNewRec modally.
    std::function<std::optional<TBookRecord>(QWidget *parent, const TBookRecord *existing)> RunEntryDialog;
    // The pinned keys of trusted computers, listed with their fingerprints;
    // "Forget key" removes one and saves at once (SavePins). Null: the
    // window has no such list.
    net::PinnedKeys *Pins = nullptr;
    std::function<bool()> SavePins;
};

// Fills every empty member with the program's default (message boxes, the
// system beep, the help window, the real entry dialog, the file dialog).
AddressBookContext WithDefaults(AddressBookContext context);

inline constexpr int AddressBookHelpTopic = 310;

// OK with "Play a sound" ticked and no file.
inline const QString NoEntrySoundMessage =
    QStringLiteral("Choose the sound file to play for this computer, or untick \"Play a sound\".");

} // namespace pv

class TfrmNewRec : public QDialog
{
    Q_OBJECT
public:
    // A new entry when `existing` is null, else that entry to edit.
    TfrmNewRec(const pv::AddressBookContext &context, const TBookRecord *existing, QWidget *parent = nullptr);

    // The entry as the controls hold it.
    TBookRecord Record() const;

    QLineEdit *edName = nullptr;
    QLineEdit *edHost = nullptr;
    QToolButton *btnSelectHost = nullptr;
    QLineEdit *edNote = nullptr;
    QCheckBox *cbDeny = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QCheckBox *cbPlay = nullptr;
    QLineEdit *edWavFile = nullptr;
    QToolButton *btnBrowse = nullptr;
    QToolButton *btnPlay = nullptr;
    QCheckBox *cbBaloon = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    // OK: closes only when the fields can be stored.
    void btnOKClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormActivate();
    void cbPlayClick();
    void cbDenyClick();
    void edWavFileChange();
    void btnSelectHostClick();
    void btnBrowseClick();
    void btnPlayClick();
    void refuse(QLineEdit *field, const QString &message = QString());

    pv::AddressBookContext m_context;
};

class TfrmAddressBook : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Picker, Editing };
    TfrmAddressBook(const pv::AddressBookContext &context, Mode mode, QWidget *parent = nullptr);
    ~TfrmAddressBook() override;

    // Picker mode, modal: the host field's text after "OK", else empty.
    // `open`, when given, holds the window while it is up.
    static QString PickHost(const pv::AddressBookContext &context, QWidget *parent = nullptr,
                            QPointer<TfrmAddressBook> *open = nullptr);
    // Editing mode, modal; `open` as for PickHost.
    static void EditAddressBook(const pv::AddressBookContext &context, QWidget *parent = nullptr,
                                QPointer<TfrmAddressBook> *open = nullptr);

    // The rows as entries, top to bottom.
    TAddressBook RowEntries() const;
    bool Changed() const { return m_changed; }
    // "Save": rebuilds the book from the rows and writes it.
    bool SaveFromWindow();

    QLabel *lblHost = nullptr;
    QLineEdit *edName = nullptr;
    QPushButton *btnBrowse = nullptr;
    QTreeWidget *ListView = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    // The pinned keys: computer, host, fingerprint; and "Forget key".
    QTreeWidget *KeyList = nullptr;
    QPushButton *btnForgetKey = nullptr;
    void btnForgetKeyClick();

    void btnAddClick();
    void btnEditClick();
    void btnRemoveClick();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillList();
    void FillKeyList();
    void SetRow(QTreeWidgetItem *item, const TBookRecord &entry);
    TBookRecord EntryOf(const QTreeWidgetItem *item) const;
    void ListViewSelectItem();

    pv::AddressBookContext m_context;
    Mode m_mode;
    bool m_changed = false;
};
