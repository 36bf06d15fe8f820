/*
 * Asks the user about an unknown sender and reports one answer through a callback. The buttons,
 * the timer and reject() all lead to finish(), which empties the callback before calling it; the
 * destructor answers Refuse if it is still set. That emptied callback is the only record that the
 * question has been answered.
 */
#include "net/NewComputerWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace pv {

TfrmNewComputer::TfrmNewComputer(const NewComputerQuestion &question, int timeoutMs,
                                 std::function<void(NewComputerAnswer)> answer, QWidget *parent)
    : QDialog(parent), m_answer(std::move(answer))
{
    setObjectName(QStringLiteral("frmNewComputer"));
    setWindowTitle(NewComputerCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    // Asked beside whatever the user is typing, never in its way.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowStaysOnTopHint);

    const auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        // Names come from the other computer. As plain text, markup in them is shown literally
        // instead of being rendered.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        return l;
    };
    lblQuestion = label(QStringLiteral("lblQuestion"),
                        QStringLiteral("A note arrives from a computer this one has not met:\n"
                                       "Computer: %1\nUser: %2\nAddress: %3\nKey: %4")
                            .arg(question.ComputerName, question.UserName, question.Address, question.Fingerprint));
    lblCode = label(QStringLiteral("lblCode"), tr("Pairing code: %1").arg(question.PairingCode));
    QFont big = lblCode->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblCode->setFont(big);
    lblMeaning = label(QStringLiteral("lblMeaning"),
                       QStringLiteral("Trust it only when the sender's screen shows the same code: later notes from "
                                      "this computer then arrive without asking."));

    const auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // Without auto-default, pressing Enter in the dialog does not choose an answer.
        b->setAutoDefault(false);
        return b;
    };
    btnTrust = button(QStringLiteral("btnTrust"), TrustComputerText);
    btnOnce = button(QStringLiteral("btnOnce"), AcceptOnceText);
    btnRefuse = button(QStringLiteral("btnRefuse"), RefuseText);
    connect(btnTrust, &QPushButton::clicked, this, [this] { finish(NewComputerAnswer::Trust); });
    connect(btnOnce, &QPushButton::clicked, this, [this] { finish(NewComputerAnswer::Once); });
    connect(btnRefuse, &QPushButton::clicked, this, [this] { finish(NewComputerAnswer::Refuse); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnTrust);
    buttons->addWidget(btnOnce);
    buttons->addWidget(btnRefuse);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblQuestion);
    layout->addWidget(lblCode);
    layout->addWidget(lblMeaning);
    layout->addLayout(buttons);

    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    // Silence counts as a refusal, so the asking side is not left without an answer.
    connect(m_timeout, &QTimer::timeout, this, [this] { finish(NewComputerAnswer::Refuse); });
    m_timeout->start(timeoutMs);
}

TfrmNewComputer::~TfrmNewComputer()
{
    // Reached with a callback still set when the window is destroyed without finish(), for example
    // along with its parent.
    if (m_answer)
        std::exchange(m_answer, nullptr)(NewComputerAnswer::Refuse);
}

void TfrmNewComputer::reject()
{
    // QDialog sends both Esc and its close event here. The base version is not called, as finish()
    // hides the window itself.
    finish(NewComputerAnswer::Refuse);
}

void TfrmNewComputer::finish(NewComputerAnswer answer)
{
    // The member is emptied before the call, so a second finish() from within the callback finds
    // nothing to call. The callback must not delete the window directly: its members are used
    // afterwards.
    if (m_answer)
        std::exchange(m_answer, nullptr)(answer);
    m_timeout->stop();
    hide();
    // Deferred, because this usually runs inside a signal of a child button or the timer.
    deleteLater();
}

} // namespace pv
