#include "common/ConfirmDialog.h"

#include "common/Dialogs.h"
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace {

constexpr int kClientWidth = 314;
constexpr int kClientHeight = 106;
constexpr QRect kQuestionRect(62, 17, 242, 45);
constexpr QRect kYesRect(148, 73, 75, 23);
constexpr QRect kNoRect(229, 73, 75, 23);
constexpr QRect kAskAgainRect(6, 85, 102, 17);
constexpr QRect kImageRect(10, 10, 42, 42);
constexpr int kIconSize = 32;

} // namespace

TfrmConfirm::TfrmConfirm(QWidget *parent)
    // A small fixed dialog above everything else; as a tool window it stays
    // out of the taskbar like the rest of the program.
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmConfirm"));
    FormCreate();
}

TfrmConfirm::~TfrmConfirm() = default;

TfrmConfirm *OpenConfirmation()
{
    // A window being destroyed is no longer a TfrmConfirm to qobject_cast.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *question = qobject_cast<TfrmConfirm *>(window))
            return question;
    }
    return nullptr;
}

void TfrmConfirm::FormCreate()
{
    setWindowTitle(tr("Confirm"));
    setFixedSize(kClientWidth, kClientHeight);

    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(kImageRect);
    Image->setAlignment(Qt::AlignCenter);
    Image->setPixmap(style()
                         ->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this)
                         .pixmap(kIconSize, kIconSize));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(kQuestionRect);
    // Questions quote note texts and times: shown as written, never as markup.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setFont(QFont(QStringLiteral("Verdana"), 8));

    OKBtn = new QPushButton(tr("Yes"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(kYesRect);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    CancelBtn = new QPushButton(tr("No"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(kNoRect);
    CancelBtn->setAutoDefault(false);
    // Esc and the close button reject as well (QDialog does both).
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    cbAskAgain = new QCheckBox(tr("Don't ask again"), this);
    cbAskAgain->setObjectName(QStringLiteral("cbAskAgain"));
    QFont small = cbAskAgain->font();
    small.setPointSize(7);
    cbAskAgain->setFont(small);
    cbAskAgain->setChecked(false);
    // The caption must not be cut where the local font is wider than the
    // original one; there is room up to the "Yes" button.
    QRect askAgain = kAskAgainRect;
    askAgain.setWidth(std::clamp(cbAskAgain->sizeHint().width(), kAskAgainRect.width(),
                                 kYesRect.left() - kAskAgainRect.left() - 6));
    cbAskAgain->setGeometry(askAgain);

    // Tab order: the answer first, the tick box last.
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, cbAskAgain);
    OKBtn->setFocus();
}

namespace {

// A question too long for the three lines of the standard layout moves the
// buttons and the tick box down instead of being cut.
void FitConfirmToQuestion(TfrmConfirm &dialog)
{
    const int needed = dialog.Label1->heightForWidth(kQuestionRect.width());
    const int extra = std::max(0, needed - kQuestionRect.height());
    dialog.Label1->setGeometry(kQuestionRect.adjusted(0, 0, 0, extra));
    dialog.OKBtn->move(kYesRect.topLeft() + QPoint(0, extra));
    dialog.CancelBtn->move(kNoRect.topLeft() + QPoint(0, extra));
    dialog.cbAskAgain->move(kAskAgainRect.topLeft() + QPoint(0, extra));
    dialog.setFixedSize(kClientWidth, kClientHeight + extra);
}

void CentreOnScreen(QWidget &window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    window.move(area.left() + (area.width() - window.width()) / 2,
                area.top() + (area.height() - window.height()) / 2);
}

} // namespace

bool AskConfirmation(const QString &question, bool &dontAskAgain)
{
    if (TfrmConfirm *open = OpenConfirmation()) {
        // One question at a time: the new one is refused, the open one stays
        // in front so the user sees what is waiting.
        open->raise();
        open->activateWindow();
        return false;
    }

    // Owned here, not by any window: the dialog goes whatever happens.
    auto owner = std::make_unique<TfrmConfirm>();
    QPointer<TfrmConfirm> dialog = owner.get();
    dialog->Label1->setText(question);
    FitConfirmToQuestion(*dialog);
    CentreOnScreen(*dialog);

    const int result = pv::ExecAboveNotes(*dialog);
    if (!dialog) {
        // Destroyed from outside while open: nothing to read.
        (void)owner.release();
        return false;
    }
    dontAskAgain = dialog->cbAskAgain->isChecked();
    return result == QDialog::Accepted;
}

namespace pv {

bool ConfirmSwitchable(const QString &question, bool &askSetting,
                       const std::function<void(bool askSetting)> &store)
{
    if (!askSetting)
        return true;
    bool dontAskAgain = false;
    if (!AskConfirmation(question, dontAskAgain))
        return false;
    askSetting = !dontAskAgain;
    if (store)
        store(askSetting);
    return true;
}

} // namespace pv
