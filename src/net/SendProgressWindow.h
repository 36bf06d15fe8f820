#pragma once
// The wait of a send: a small window naming the recipient, showing how far
// the conversation got (the note, then each attachment with the bytes sent)
// and a Cancel that ends the conversation at once. It is application-modal:
// while a send runs no other command, and so no other send, can start, but
// every window keeps painting.
#include "core/Protocol.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pv {

inline const QString SendProgressCaption = QStringLiteral("Sending Sticker");
inline const QString ConnectingText = QStringLiteral("Connecting...");
inline const QString SendingNoteText = QStringLiteral("Sending the note...");
inline const QString CancellingText = QStringLiteral("Cancelling...");
// "Attachment 2 of 5: name".
QString SendingFileText(const net::SendProgress &progress);
// "Confirm on the other computer that its code reads 4821 9073".
QString PairingCodeText(const QString &code);

class SendProgressWindow : public QDialog
{
    Q_OBJECT
public:
    SendProgressWindow(const QString &host, QWidget *parent = nullptr);

    // The step the conversation reached.
    void SetProgress(const net::SendProgress &progress);
    // A first contact: the code the other computer shows, to compare.
    void ShowPairingCode(const QString &code);
    // Called once when the user asks to stop (Cancel, Escape or the close button).
    std::function<void()> OnCancel;

    bool CancelRequested() const { return m_cancelled; }

    // ---- Controls (objectName = member name) -----------------------------------------
    QLabel *lblRecipient = nullptr;
    QLabel *lblStep = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lblPairing = nullptr;

    // Escape and the close button cancel; the window closes when the
    // conversation has ended.
    void reject() override;

private:
    bool m_cancelled = false;
};

} // namespace pv
