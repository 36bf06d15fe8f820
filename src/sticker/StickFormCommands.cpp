// The sticker window's commands: its menu, editing, and the alarm, attach and send commands.
#include "sticker/StickForm.h"

#include "common/AttachmentPrompts.h"
#include "common/Help.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/StickerLayout.h"
#include "sticker/StickerHost.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>

#include <algorithm>

namespace {


// The sticker menu's images, decoded once for all stickers.
QIcon MenuIcon(int index)
{
    static QHash<int, QIcon> icons;
    auto it = icons.find(index);
    if (it == icons.end())
        it = icons.insert(index, pv::StickerMenuImage(index));
    return *it;
}

} // namespace

QMenu *TfrmStick::MakeMenu()
{
    if (!PopupMenu1)
        CreatePopupMenu();
    return PopupMenu1;
}

void TfrmStick::CreatePopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char *name, const QString &caption, const QString &shortcut, int image) {
        QAction *action = PopupMenu1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) {
            // Shown in the menu only: the window's key handler acts on the keys.
            action->setShortcut(QKeySequence(shortcut));
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        if (image >= 0)
            action->setIcon(MenuIcon(image));
        return action;
    };
    auto separator = [this](const char *name) { PopupMenu1->addSeparator()->setObjectName(QString::fromLatin1(name)); };

    miAlarm = add("miAlarm", QStringLiteral("Alarm..."), QStringLiteral("Ctrl+A"), 6);
    miSend = add("miSend", QStringLiteral("Send..."), QStringLiteral("F9"), 11);
    separator("N4");
    Attach1 = add("Attach1", QStringLiteral("Attach..."), QString(), -1);
    ShowAttachments1 = add("ShowAttachments1", QStringLiteral("Show Attachments"), QString(), 10);
    separator("N2");
    miEdit = add("miEdit", QStringLiteral("Edit"), QStringLiteral("Ctrl+E"), 5);
    Hide1 = add("Hide1", QStringLiteral("Hide"), QStringLiteral("Ctrl+H"), 7);
    miNext = add("miNext", QStringLiteral("Next Note"), QString(), 9);
    miNext->setShortcut(QKeySequence(QStringLiteral("Alt+End")));
    miNext->setShortcutContext(Qt::WidgetShortcut);
    miNext->setShortcutVisibleInContextMenu(true);
    miSlide = add("miSlide", QStringLiteral("Slide"), QStringLiteral("Ctrl+S"), 0);
    miRollUp = add("miRollUp", QStringLiteral("Roll up/Down"), QStringLiteral("Ctrl+R"), 8);
    opScreen1 = add("opScreen1", QStringLiteral("Top Screen"), QStringLiteral("Ctrl+T"), 1);
    miStick = add("miStick", QStringLiteral("Normal"), QString(), 3);
    miTransparent = add("miTransparent", QStringLiteral("Transparent"), QString(), -1);
    miTransparent->setCheckable(true);
    separator("N3");
    Help1 = add("Help1", QStringLiteral("Help..."), QStringLiteral("F1"), -1);
    separator("N1");
    Close1 = add("Close1", QStringLiteral("Close"), QStringLiteral("Ctrl+Del"), 2);

    connect(miAlarm, &QAction::triggered, this, &TfrmStick::OpenAlarmWindow);
    connect(miSend, &QAction::triggered, this, &TfrmStick::SendSticker);
    connect(Attach1, &QAction::triggered, this, &TfrmStick::Attach1Click);
    connect(ShowAttachments1, &QAction::triggered, this, &TfrmStick::ShowAttachments);
    connect(miNext, &QAction::triggered, this, [this] { m_context.Host.ShowNextNote(this); });
    connect(miEdit, &QAction::triggered, this, [this] {
        SetFormStatus(1);
        SetEditState(1);
    });
    connect(Hide1, &QAction::triggered, this, [this] { SetVisibleStatus(1); });
    connect(miSlide, &QAction::triggered, this, [this] { SetPosStatus(PosStatus == 2 ? 1 : 2); });
    connect(miRollUp, &QAction::triggered, this, [this] { SetFormStatus(FormStatus == 2 ? 1 : 2); });
    connect(opScreen1, &QAction::triggered, this, &TfrmStick::LiftUp);
    connect(miStick, &QAction::triggered, this, &TfrmStick::ToggleOnTop);
    connect(miTransparent, &QAction::triggered, this, &TfrmStick::ToggleTransparent);
    connect(Help1, &QAction::triggered, this, [this] { ShowHelpTopic(this, pv::kMainHelpTopic, true); });
    connect(Close1, &QAction::triggered, this, &QWidget::close);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmStick::PopupMenu1Popup);
}

void TfrmStick::StyleMenu()
{
    if (m_menuStyled)
        return;
    m_menuStyled = true;
    // The menu in the sticker's colours: background, selection gradient and frame.
    PopupMenu1->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %5; padding: 2px; }"
                       "QMenu::item { padding: 3px 22px 3px 26px; color: black; }"
                       "QMenu::item:disabled { color: #8c8c8c; }"
                       "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2,"
                       " stop:1 %3); border: 1px solid %4; }"
                       "QMenu::separator { height: 1px; background: %5; margin: 3px 4px 3px 26px; }"
                       "QMenu::icon { padding-left: 4px; }")
            .arg(MC.menuColor.name(), MC.selectionColorStart.name(), MC.selectionColorStop.name(),
                 MC.selectionFrameColor.name(), MC.iconBarColorStart.name()));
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
    const pv::StickerMenuEnabling e = pv::StickerMenuEnablingFor(in);
    miEdit->setEnabled(e.edit);
    miStick->setText(e.stickCaption);
    miStick->setIcon(MenuIcon(e.stickImage));
    miTransparent->setEnabled(e.transparentEnabled);
    miTransparent->setChecked(e.transparentChecked);
    miNext->setEnabled(e.next);
    miSend->setEnabled(e.send);
    ShowAttachments1->setEnabled(e.showAttachments);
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
        m_tooLongBox->setWindowFlag(Qt::WindowStaysOnTopHint); // over its note
        m_tooLongBox->setAttribute(Qt::WA_DeleteOnClose);
        m_tooLongBox->open();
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
    if (Memo1)
        Memo1->hide();
    lblDateTime->show();
    HideNewNoteLabel();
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
