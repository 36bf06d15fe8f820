/*
 * Shows the progress of a running send and passes on the user's wish to stop it. The window starts
 * in a connecting state with a moving bar; SetProgress then switches it to the note and to each
 * attachment, and ShowPairingCode adds a code to compare. Cancelling does not close it: reject()
 * only freezes the display and calls OnCancel, and the code that started the send hides the window
 * when the transfer has returned.
 */
#include "net/SendProgressWindow.h"

#include "sticker/StickerPictures.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pv {

// The name goes in last, because each arg() call fills the lowest marker left in the text. Put in
// earlier, a file name containing "%3" would itself be filled in.
QString SendingFileText(const net::SendProgress &progress)
{
    return QCoreApplication::translate("pv::SendProgressWindow", "Attachment %1 of %2: %3")
        .arg(progress.File)
        .arg(progress.Files)
        .arg(progress.Name);
}

SendProgressWindow::SendProgressWindow(const QString &host, QWidget *parent)
    // Above the stickers, which stay on top.
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SendProgress"));
    setWindowTitle(SendProgressCaption);
    setWindowIcon(ApplicationIcon());
    setWindowModality(Qt::ApplicationModal);

    lblRecipient = new QLabel(tr("Sending to %1").arg(host), this);
    lblRecipient->setObjectName(QStringLiteral("lblRecipient"));
    // A host is the user's text, never markup.
    lblRecipient->setTextFormat(Qt::PlainText);
    QFont bold = lblRecipient->font();
    bold.setBold(true);
    lblRecipient->setFont(bold);
    lblStep = new QLabel(ConnectingText, this);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    lblStep->setTextFormat(Qt::PlainText);
    // A long attachment name must not widen the window.
    lblStep->setMinimumWidth(300);
    // Ignored makes the layout disregard the width the text asks for, leaving the minimum above as
    // the only demand; a name too long for the label is cut off.
    lblStep->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // No measure while connecting: the bar shows that something goes on.
    ProgressBar->setRange(0, 0);
    ProgressBar->setTextVisible(false);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter, perhaps still held from "Send", must not cancel: Escape does.
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &SendProgressWindow::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(lblRecipient);
    layout->addWidget(lblStep);
    layout->addWidget(ProgressBar);
    lblPairing = new QLabel(this);
    lblPairing->setObjectName(QStringLiteral("lblPairing"));
    lblPairing->setTextFormat(Qt::PlainText);
    lblPairing->setWordWrap(true);
    lblPairing->hide();
    layout->addWidget(lblPairing);
    layout->addLayout(buttons);
    setFixedWidth(340);
    // The hidden pairing label takes no room in the layout, so this height is without it.
    // ShowPairingCode measures again.
    setFixedHeight(sizeHint().height());
}

QString PairingCodeText(const QString &code)
{
    return QCoreApplication::translate("pv::SendProgressWindow", "Confirm on the other computer that its code reads %1")
        .arg(code);
}

void SendProgressWindow::ShowPairingCode(const QString &code)
{
    lblPairing->setText(PairingCodeText(code));
    // The label must be visible before the height is taken, or sizeHint() would leave it out and
    // the fixed height would be too small for it.
    lblPairing->show();
    setFixedHeight(sizeHint().height());
    // The user has to read it now, not after the usual delay.
    show();
}

void SendProgressWindow::SetProgress(const net::SendProgress &progress)
{
    // Progress can still arrive after a cancel; without this test it would overwrite the
    // "Cancelling..." text.
    if (m_cancelled)
        return;
    // File 0 stands for the note itself, which has no measured progress; attachments count from 1.
    if (progress.File == 0) {
        lblStep->setText(SendingNoteText);
        ProgressBar->setRange(0, 0);
        return;
    }
    lblStep->setText(SendingFileText(progress));
    // Bytes can pass 2^31: the bar counts thousandths.
    ProgressBar->setRange(0, 1000);
    // At 1,500 of 6,000 bytes the bar stands at 250. A Total of 0 gives 0 instead of a division by
    // zero.
    ProgressBar->setValue(progress.Total > 0 ? int(progress.Sent * 1000 / progress.Total) : 0);
}

// Cancel, Escape and the close button all lead here. QDialog::reject is deliberately not called,
// so the window stays up until the transfer ends. The flag is set before OnCancel runs, so a
// second request does nothing.
void SendProgressWindow::reject()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    btnCancel->setEnabled(false);
    lblStep->setText(CancellingText);
    if (OnCancel)
        OnCancel();
}

} // namespace pv
