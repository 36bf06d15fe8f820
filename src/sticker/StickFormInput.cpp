// The sticker window's input: showing and closing, mouse, keys and the caption buttons.
#include "sticker/StickForm.h"

#include "common/ConfirmDialog.h"
#include "common/Help.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/StickerLayout.h"
#include "core/Utils.h"
#include "sticker/StickerHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QWheelEvent>
#include <QWindow>

namespace {


Qt::KeyboardModifiers ModifierSet(const QKeyEvent *event)
{
    return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

// ---- Showing, activation, closing -----------------------------------------------------

void TfrmStick::showEvent(QShowEvent *event)
{
    if (m_newNoteShown)
        MakeNewNoteLabel();
    QWidget::showEvent(event);
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        FormShow();
    }
}

void TfrmStick::FormShow()
{
    if (FormStatus == 0)
        SetEditState(1);
    else
        // The window holds the focus, as before the caption buttons took it
        // by Tab: on activation Qt would hand it to the first of them, and
        // Enter or Space would press it.
        setFocus(Qt::OtherFocusReason);
    if (!OsLayerByHand) {
        const TSettingsRec &settings = m_context.Host.StickerSettings();
        SetAlphaBlend(settings.Transparent && AlphaBlend());
        SetAlphaBlendValue(settings.TransparentValue);
    }
}

void TfrmStick::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        ActivateMessageHandler(isActiveWindow());
}

void TfrmStick::ActivateMessageHandler(bool active)
{
    if (IsPreview())
        return;
    if (!active) {
        lblCaption->hide();
        if (EditState == 1)
            SetEditState(0);
    } else {
        lblCaption->show();
    }
}

void TfrmStick::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TfrmStick::CloseChildWindows(bool alarm, bool attach)
{
    if (alarm && AlarmWindow)
        AlarmWindow->close();
    if (attach && AttachWindow)
        AttachWindow->close();
}

bool TfrmStick::FormClose()
{
    CloseChildWindows(true, true);
    pv::StickerHost &host = m_context.Host;
    if (!host.IsClosing()) {
        TSettingsRec &settings = host.StickerSettings();
        if (settings.CloseNoteWithAlarm && AlarmEnabled && Now() < AlarmTime) {
            const QString time = lblAlarmTime ? lblAlarmTime->text() : pv::AlarmTimeCaption(AlarmTime);
            const QString question = tr("Alarm is active! %1 Close anyway?").arg(time);
            if (!pv::ConfirmSwitchable(question, settings.CloseNoteWithAlarm, [&host](bool ask) {
                    host.WriteConfigurationBool(QStringLiteral("CloseNoteWithAlarm"), ask);
                }))
                return false;
        }
        if (settings.CloseNoteWithAttach && AttachmentNames && !AttachmentNames->isEmpty()) {
            if (!pv::ConfirmSwitchable(tr("All attachment files will be deleted! Close anyway?"),
                                       settings.CloseNoteWithAttach, [&host](bool ask) {
                                           host.WriteConfigurationBool(QStringLiteral("CloseNoteWithAttach"), ask);
                                       }))
                return false;
        }
        // Only a folder that is the sticker's own: an empty or odd ID names none.
        // Never a folder that another open note still names.
        const QString folder = pv::AttachmentFolder(ID);
        bool shared = false;
        for (const TfrmStick *other : host.StickerList())
            shared = shared || (other != this && other->ID == ID);
        const bool ownFolder = !folder.isEmpty() && !shared && QFileInfo(folder).isDir();
        // The note goes at once, without a question, so it is kept where it
        // can be brought back from; its files go with it.
        pv::NoteRecord closing = Record();
        // Text typed but not yet ended with Enter is part of what was closed.
        if (EditState == 1 && Memo1 && Memo1->Text() != pv::UneditedMarker)
            closing.Note = Memo1->Text();
        if (!IsPreview())
            host.KeepClosedNote(closing, ownFolder ? folder : QString());
        // A kept note's files moved with it; what is left (nothing kept, an
        // empty folder) goes as before.
        if (ownFolder && QFileInfo(folder).isDir())
            DeleteFolder(folder);
    }
    return true;
}

// ---- Mouse ----------------------------------------------------------------------------

bool TfrmStick::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        FormMouseDown(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseMove:
        FormMouseMove(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease:
        EndDrag();
        return true;
    case QEvent::MouseButtonDblClick:
        // The labels lie over the window: a double click on them is one on the window.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            FormDblClick();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void TfrmStick::mousePressEvent(QMouseEvent *event)
{
    FormMouseDown(event);
}

void TfrmStick::mouseMoveEvent(QMouseEvent *event)
{
    FormMouseMove(event);
}

void TfrmStick::mouseReleaseEvent(QMouseEvent *)
{
    EndDrag();
}

void TfrmStick::EndDrag()
{
    m_dragStart.reset();
    m_movingByHand = false;
}

void TfrmStick::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        FormDblClick();
}

void TfrmStick::wheelEvent(QWheelEvent *event)
{
    // The wheel scrolls the shown text; the editor scrolls its own.
    if (PosStatus == 2 || !Label1->isVisibleTo(this) || (Memo1 && Memo1->isVisibleTo(this))) {
        event->ignore();
        return;
    }
    event->accept();
    m_wheelAngle += event->angleDelta().y();
    const int notches = m_wheelAngle / QWheelEvent::DefaultDeltasPerStep;
    m_wheelAngle -= notches * QWheelEvent::DefaultDeltasPerStep;
    // Turning the wheel away from the user (a positive angle) goes back up.
    if (notches != 0)
        ScrollNoteText(-notches * QApplication::wheelScrollLines());
}

void TfrmStick::FormMouseDown(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (!IsPreview())
            MakeMenu()->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (PosStatus == 2) {
        SetPosStatus(1);
        return;
    }
    // The drag starts once the mouse moves, so that a double click still arrives.
    m_dragStart = event->globalPosition().toPoint();
    m_dragOrigin = pos();
    m_movingByHand = false;
}

void TfrmStick::FormMouseMove(QMouseEvent *event)
{
    if (!m_dragStart || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint now = event->globalPosition().toPoint();
    if (!m_movingByHand) {
        if ((now - *m_dragStart).manhattanLength() < QApplication::startDragDistance())
            return;
        // The window manager moves the window when it can.
        if (windowHandle() && windowHandle()->startSystemMove()) {
            m_dragStart.reset();
            return;
        }
        m_movingByHand = true;
    }
    move(m_dragOrigin + (now - *m_dragStart));
}

void TfrmStick::FormDblClick()
{
    m_dragStart.reset();
    if (FormStatus == 2) {
        SetFormStatus(1);
        return;
    }
    SetFormStatus(1);
    SetEditState(1);
}

void TfrmStick::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    MoveMessageHandler();
}

void TfrmStick::MoveMessageHandler()
{
    if (auto *alarm = dynamic_cast<pv::StickerFollower *>(AlarmWindow.data()))
        alarm->FollowSticker();
    else if (AlarmWindow && AlarmWindow->isVisible())
        AlarmWindow->move(x() - AlarmWindow->width() + (FormStatus == 2 ? pv::RollShiftPixels : 0), y());
    // An attachments window that places itself (under the sticker, or above
    // it near the bottom of the screen) is left to do so.
    if (AttachWindow && AttachWindow->isVisible() && !AttachWindow->property(pv::PlacesItselfProperty).toBool())
        AttachWindow->move(x(), y() + height());
}

void TfrmStick::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Memo1 is anchored on all four sides.
    if (Memo1 && !m_memoMargins.isNull())
        Memo1->setGeometry(QRect(QPoint(0, 0), size()).marginsRemoved(m_memoMargins));
}

// ---- Keys -------------------------------------------------------------------------------

void TfrmStick::keyPressEvent(QKeyEvent *event)
{
    if (!FormKeyDown(event))
        QWidget::keyPressEvent(event);
}

bool TfrmStick::FormKeyDown(QKeyEvent *event)
{
    if (!isVisible())
        return false;
    using Command = pv::StickerKeyCommand;
    switch (pv::StickerKeyCommandFor(event->key(), event->modifiers())) {
    case Command::None:
        return false;
    case Command::Slide:
        SetPosStatus(PosStatus == 2 ? 1 : 2);
        return true;
    case Command::Alarm:
        OpenAlarmWindow();
        return true;
    case Command::RollUpDown:
        SetFormStatus(FormStatus == 2 ? 1 : 2);
        return true;
    case Command::Edit:
        if (PosStatus != 2) {
            SetFormStatus(1);
            SetEditState(1);
        }
        return true;
    case Command::Hide:
        SetVisibleStatus(1);
        return false; // the editor commits its text too
    case Command::LiftUp:
        LiftUp();
        return true;
    case Command::Close:
        close();
        return true;
    case Command::Menu:
        PopupMenuAtButton();
        return true;
    case Command::NextNote:
        m_context.Host.ShowNextNote(this);
        return true;
    case Command::Send:
        SendSticker();
        return true;
    case Command::Help:
        CallHtmlHelp(this, HelpFilePath(), HH_HELP_CONTEXT, pv::StickerHelpTopic);
        return true;
    }
    return false;
}

void TfrmStick::Memo1KeyDown(QKeyEvent *event, bool &handled)
{
    const Qt::KeyboardModifiers mods = ModifierSet(event);
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        handled = true;
        if (mods == Qt::ControlModifier) {
            // Ctrl+Enter is the one way to a new line.
            Memo1->textCursor().insertBlock();
            Memo1->ensureCursorVisible();
            return;
        }
        SetEditState(0);
        SetFormStatus(1);
        SetEditState(0);
        m_context.Host.RefreshManager();
        return;
    }
    if (key == Qt::Key_Escape) {
        handled = true;
        SetEditorText(Note());
        SetEditState(0);
        HideMemo();
        if (Note().isEmpty())
            close();
        else
            SetFormStatus(1);
        return;
    }
    if (key == Qt::Key_Tab && mods == Qt::ControlModifier) {
        // Tab moves the focus (tabChangesFocus); Ctrl+Tab types a tab.
        handled = true;
        Memo1->insertPlainText(QStringLiteral("\t"));
        return;
    }
    if (mods.testFlag(Qt::ControlModifier) && key == Qt::Key_H) {
        handled = true;
        SetEditState(0);
        SetVisibleStatus(1);
    }
}

// ---- Caption buttons ------------------------------------------------------------------

void TfrmStick::btnRollClick()
{
    SetFormStatus(FormStatus == 2 ? 1 : 2);
}

void TfrmStick::btnTopClick()
{
    LiftUp();
}

void TfrmStick::btnSlideClick()
{
    SetPosStatus(PosStatus == 2 ? 1 : 2);
    if (FormStatus != 2)
        SetFormStatus(1);
}

void TfrmStick::btnCloseClick()
{
    close();
}
