#pragma once
// The send dialog ("Delivery Manager"): sends one sticker to another
// computer. The user picks the recipient (typed, from the history or from the
// address book), reviews the sticker's attachments (adding and removing
// changes the sticker itself and its open attachments window), chooses
// whether the note arrives hidden, and presses "Send".
//
// "Send" runs the transfer off the user-interface thread; until the outcome
// box is closed the program stays modal (no other window takes input, so no
// other send starts) while windows repaint and received notes still arrive.
// A wait longer than a moment shows the recipient, the progress through the
// attachments and a Cancel (pv::SendProgressWindow). A send that failed or
// was cancelled leaves the dialog open with the recipient, for a retry.
// The dialog sees the program through pv::SendContext, so tests hand in their
// own transfer, dialogs and answers.
#include "net/Sending.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TGradientLabel;
class TfrmStick;

namespace pv {

struct AttachRow;

// The icon of the outcome box.
enum class SendOutcomeKind {
    Success, // information
    Warning, // the note arrived, some of its attachments did not
    Failure  // error
};

struct SendContext
{
    // How the transfer connects (DefaultPort, ListenAddress, time-outs).
    net::SendOptions Options;
    // sticker.ini, which holds the recipient history. Required.
    QString IniPath;
    // The address book in picker mode: the chosen host, empty when cancelled.
    // Empty: the button is disabled.
    std::function<QString(QWidget *parent)> PickHost;
    // "Add files": the chosen files, empty on cancel.
    std::function<QStringList(QWidget *parent)> ChooseFiles;
    // A Yes/No question; true for Yes.
    std::function<bool(QWidget *parent, const QString &question)> Ask;
    // The outcome box.
    std::function<void(const QString &text, SendOutcomeKind kind)> ShowOutcome;
    std::function<void(const QString &message)> ShowError;
    std::function<void()> Beep;
    std::function<void(QWidget *parent, int topic)> Help;
    // The conversation; the default is TransferSticker with Options.
    std::function<net::SendResult(TfrmStick *sticker, const QString &host, bool hidden, const net::SendWatch &watch)>
        Transfer;
    // How long a send runs before its wait is shown.
    int ProgressDelayMs = 400;
};

// Fills every empty member but PickHost with the program's default.
SendContext WithDefaults(SendContext context);

inline constexpr int SendHelpTopic = 320;
inline const QString SendDialogCaption = QStringLiteral("Delivery Manager");
inline const QString RemoveAttachmentQuestion = QStringLiteral("Delete selected item?");

// The outcome box: "Recipient: " + host, a line break and the outcome's
// text; then the attachments that arrived under another name, those that did
// not arrive and why, and for a recipient that could not be reached what to
// check (`port` is the one this program sends to).
QString SendOutcomeText(const QString &host, const net::SendResult &result, quint16 port);
SendOutcomeKind SendOutcomeKindOf(const net::SendResult &result);
QString UnreachableAdvice(quint16 port);
inline const QString RenamedHeading = QStringLiteral("Delivered under another name:");
inline const QString UndeliveredHeading = QStringLiteral("Not delivered:");

} // namespace pv

class TfrmSend : public QDialog
{
    Q_OBJECT
public:
    TfrmSend(TfrmStick *sticker, const pv::SendContext &context, QWidget *parent = nullptr);
    ~TfrmSend() override;

    // Shows the dialog modally for the sticker, held in `open` while it is
    // up; brings the one `open` holds forward instead.
    static void RunSendDialog(QPointer<TfrmSend> &open, TfrmStick *sticker, const pv::SendContext &context);

    // ---- Controls (objectName = member name) -----------------------------------------
    QWidget *Panel1 = nullptr;
    TGradientLabel *GradientLabel1 = nullptr;
    QLabel *Image1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *btnAddressBook = nullptr;
    QTreeWidget *ListView = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QCheckBox *chbHide = nullptr;
    QPushButton *btnSend = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    // Captions of the attachment rows, top to bottom.
    QStringList Captions() const;
    TfrmStick *Sticker() const;

    // Handlers, named after their events.
    void FormShow();
    void btnAddressBookClick();
    void btnAddClick();
    void btnRemoveClick();
    void btnSendClick();

    // Closing with OK is refused while there is no recipient.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString Recipient() const;
    void PutRow(const QString &path);
    void PutRow(const pv::AttachRow &row);
    int RowOf(const QString &caption, Qt::CaseSensitivity cs) const;

    QPointer<TfrmStick> m_sticker;
    pv::SendContext m_context;
    bool m_filled = false;
};
