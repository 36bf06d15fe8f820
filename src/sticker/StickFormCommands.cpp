// The sticker window's commands: its menu, editing, and the alarm, attach and send commands.
#include "sticker/StickForm.h"

#include "common/AttachmentPrompts.h"
#include "common/Dialogs.h"
#include "common/Help.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/StickerLayout.h"
#include "sticker/StickerHost.h"
#include "sticker/StickerMenu.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>

#include <algorithm>

pv::StickerMenu *TfrmStick::MakeMenu()
{
    if (!PopupMenu1)
        CreatePopupMenu();
    return PopupMenu1;
}

void TfrmStick::CreatePopupMenu()
{
    PopupMenu1 = new pv::StickerMenu(this);
    pv::StickerMenu *menu = PopupMenu1;
    connect(menu->miAlarm, &QAction::triggered, this, &TfrmStick::OpenAlarmWindow);
    connect(menu->miSend, &QAction::triggered, this, &TfrmStick::SendSticker);
    connect(menu->Attach1, &QAction::triggered, this, &TfrmStick::Attach1Click);
    connect(menu->ShowAttachments1, &QAction::triggered, this, &TfrmStick::ShowAttachments);
    connect(menu->miNext, &QAction::triggered, this, [this] { m_context.Host.ShowNextNote(this); });
    connect(menu->miEdit, &QAction::triggered, this, [this] {
        SetFormStatus(1);
        SetEditState(1);
    });
    connect(menu->Hide1, &QAction::triggered, this, [this] { SetVisibleStatus(1); });
    connect(menu->miSlide, &QAction::triggered, this, [this] { SetPosStatus(PosStatus == 2 ? 1 : 2); });
    connect(menu->miRollUp, &QAction::triggered, this, [this] { SetFormStatus(FormStatus == 2 ? 1 : 2); });
    connect(menu->opScreen1, &QAction::triggered, this, &TfrmStick::LiftUp);
    connect(menu->miStick, &QAction::triggered, this, &TfrmStick::ToggleOnTop);
    connect(menu->miTransparent, &QAction::triggered, this, &TfrmStick::ToggleTransparent);
    connect(menu->Help1, &QAction::triggered, this, [this] { ShowHelpTopic(this, pv::kMainHelpTopic, true); });
    connect(menu->Close1, &QAction::triggered, this, &QWidget::close);
    connect(menu, &QMenu::aboutToShow, this, &TfrmStick::PopupMenu1Popup);
}

void TfrmStick::StyleMenu()
{
    if (m_menuStyled)
        return;
    m_menuStyled = true;
    PopupMenu1->ApplyColours(MC);
}

void TfrmStick::PopupMenu1Popup()
{
    MakeMenu();
    StyleMenu();
    pv::StickerHost &host = m_context.Host;
    const pv::StickerWindowOpeners &windows = m_context.Windows;
    pv::StickerMenuInputs in;
    in.slid = PosStatus == 2;
    in.editing = EditState == 1;
    in.stayOnTop = StayOnTop();
    in.alphaBlend = AlphaBlend();
    in.osShadowCapable = OsShadowCapable;
    in.stickerCount = int(host.StickerList().size());
    in.networkEnabled = host.StickerSettings().NetworkEnabled;
    in.sendAvailable = bool(windows.RunSendDialog);
    in.attachmentsAvailable = bool(windows.OpenAttachments);
    PopupMenu1->Apply(in);
}

void TfrmStick::PopupMenuAtButton()
{
    if (IsPreview())
        return;
    MakeMenu()->popup(mapToGlobal(QPoint(btnSys->x() - 3, btnSys->geometry().bottom() + 1)));
}

void TfrmStick::Memo1Change()
{
    if (!Memo1 || !RefuseTooLongText())
        return;
    const int selStart = Memo1->SelStart();
    const int lineHeight = QFontMetrics(font()).height();
    const bool wants = pv::MemoWantsScrollBar(lineHeight, Memo1->document()->blockCount(), Memo1->height());
    Memo1->setVerticalScrollBarPolicy(wants ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    Memo1->SetSelStart(selStart);
}

// A note the store could not keep whole is refused here, at the edit that
// makes it too long, rather than cut without a word at the next start.
bool TfrmStick::RefuseTooLongText()
{
    if (!Memo1)
        return true;
    const QString text = Memo1->toPlainText();
    // The program's own texts (a note being opened for editing, Esc's revert)
    // are never refused, and an edit that does not grow the text is kept, so
    // a note that came too long (from another computer) can be shortened.
    if (m_settingMemoText || pv::NoteFitsStore(text) || text.size() <= m_lastFittingText.size()) {
        m_lastFittingText = text;
        return true;
    }
    const int selStart = Memo1->SelStart();
    {
        const QSignalBlocker blocker(Memo1);
        Memo1->setPlainText(m_lastFittingText);
        Memo1->SetSelStart(std::min(selStart, int(m_lastFittingText.size())));
    }
    if (!m_tooLongBox) {
        m_tooLongBox = new QMessageBox(QMessageBox::Warning, ProductTitle(), pv::NoteTooLongMessage, QMessageBox::Ok,
                                       this);
        m_tooLongBox->setObjectName(QStringLiteral("NoteTooLongBox"));
        m_tooLongBox->setAttribute(Qt::WA_DeleteOnClose);
        m_tooLongBox->setWindowModality(Qt::WindowModal);
        pv::ShowAboveNotes(m_tooLongBox);
    }
    return false;
}

// ---- Editing ----------------------------------------------------------------------------

void TfrmStick::SetEditState(int state)
{
    if (state == 0)
        EndEdit();
    else if (state == 1)
        BeginEdit();
    EditState = quint8(state);
}

void TfrmStick::BeginEdit()
{
    MakeMemo();
    Memo1->show();
    Memo1->raise();
    Memo1->clear();
    QString text = Note();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    SetEditorText(text);
    Memo1->SetSelStart(int(Memo1->toPlainText().size()));
    Memo1->setFocus(Qt::OtherFocusReason);
}

void TfrmStick::EndEdit()
{
    QString text = m_memoText;
    if (Memo1)
        text = Memo1->Text();
    else
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n")); // as the editor gives it
    if (text != pv::UneditedMarker)
        SetNote(text);
    m_lastFittingText.clear();
    HideMemo();
    lblDateTime->show();
    HideNewNoteLabel();
}

void TfrmStick::HideMemo()
{
    if (!Memo1)
        return;
    // A hidden editor keeps the focus unless it is handed on (the window has
    // no other control that takes it), and would then take the keys it knows
    // itself, select all and delete a word, from the note's Ctrl+A and Ctrl+Del.
    const bool hadFocus = Memo1->hasFocus() || focusWidget() == Memo1;
    Memo1->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

// ---- Commands -----------------------------------------------------------------------------

void TfrmStick::OpenAlarmWindow()
{
    if (AlarmWindow) {
        AlarmWindow->raise();
        AlarmWindow->activateWindow();
        return;
    }
    if (m_context.Windows.OpenAlarm)
        AlarmWindow = m_context.Windows.OpenAlarm(this);
}

void TfrmStick::ShowAttachments()
{
    const pv::StickerWindowOpeners &windows = m_context.Windows;
    if (!windows.OpenAttachments)
        return; // no attachments window in this program yet
    if (FormStatus == 2)
        SetFormStatus(1);
    if (!AttachWindow)
        AttachWindow = windows.OpenAttachments(this);
    else
        AttachWindow->show();
    if (!AttachWindow)
        return;
    AttachWindow->raise();
    MakeClipUp()->show();
    if (AttachImage)
        AttachImage->hide();
}

void TfrmStick::SendSticker()
{
    if (!m_context.Host.StickerSettings().NetworkEnabled)
        return;
    if (const auto &run = m_context.Windows.RunSendDialog)
        run(this);
}

void TfrmStick::Attach1Click()
{
    // A sticker without an identifier (the settings preview) has no folder.
    const QString folder = pv::AttachmentFolder(ID);
    if (folder.isEmpty())
        return;
    const QStringList files = m_context.Host.ChooseAttachFiles(this);
    if (files.isEmpty())
        return;
    if (!AttachmentNames)
        AttachmentNames = QStringList();
    QPointer<TfrmStick> self(this);
    for (const QString &file : files) {
        const pv::StickerAttachments store{folder, *AttachmentNames, [this] { UpdateAttachIcon(); }, this};
        const pv::AddResult result = pv::AttachFile(store, file, pv::CurrentAttachPrompts());
        // A question, an error box or the packing may have let the sticker
        // close meanwhile; a cancel ends the whole "Attach...".
        if (!self || result == pv::AddResult::Cancelled)
            return;
        const bool stored = result == pv::AddResult::Stored;
        const pv::StickerWindowOpeners &windows = m_context.Windows;
        if (stored && AttachWindow && windows.AttachmentAdded)
            windows.AttachmentAdded(AttachWindow, file);
    }
}

void TfrmStick::UpdateAttachIcon()
{
    if (AttachIconWanted())
        MakeAttachImage()->show();
    else if (AttachImage)
        AttachImage->hide();
}
