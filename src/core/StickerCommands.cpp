#include "core/StickerCommands.h"

#include <QKeySequence>
#include <QList>

namespace pv {

StickerKeyCommand StickerKeyCommandFor(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers set =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_F9)
        return StickerKeyCommand::Send;
    if (set == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_S:
            return StickerKeyCommand::Slide;
        case Qt::Key_A:
            return StickerKeyCommand::Alarm;
        case Qt::Key_R:
            return StickerKeyCommand::RollUpDown;
        case Qt::Key_E:
            return StickerKeyCommand::Edit;
        case Qt::Key_H:
            return StickerKeyCommand::Hide;
        case Qt::Key_T:
            return StickerKeyCommand::LiftUp;
        case Qt::Key_Delete:
            return StickerKeyCommand::Close;
        default:
            return StickerKeyCommand::None;
        }
    }
    if (set == Qt::AltModifier) {
        if (key == Qt::Key_Space)
            return StickerKeyCommand::Menu;
        if (key == Qt::Key_End)
            return StickerKeyCommand::NextNote;
        return StickerKeyCommand::None;
    }
    if (set == Qt::NoModifier && key == Qt::Key_F1)
        return StickerKeyCommand::Help;
    return StickerKeyCommand::None;
}

bool IsEditorStandardKey(int key, Qt::KeyboardModifiers modifiers)
{
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::SelectAll,         QKeySequence::Undo,
        QKeySequence::Redo,              QKeySequence::Cut,
        QKeySequence::Copy,              QKeySequence::Paste,
        QKeySequence::Delete,            QKeySequence::Backspace,
        QKeySequence::DeleteEndOfWord,   QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfLine,   QKeySequence::DeleteCompleteLine,
        QKeySequence::MoveToNextWord,    QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextWord,    QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
    };
    // As QKeyEvent::matches compares: the keypad flag does not count.
    const QKeyCombination pressed(modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier), Qt::Key(key));
    for (QKeySequence::StandardKey standard : editing) {
        for (const QKeySequence &binding : QKeySequence::keyBindings(standard)) {
            if (binding.count() == 1 && binding[0] == pressed)
                return true;
        }
    }
    return false;
}

StickerMenuEnabling StickerMenuEnablingFor(const StickerMenuInputs &in)
{
    StickerMenuEnabling out;
    out.edit = !in.slid && !in.editing;
    out.stickCaption = in.stayOnTop ? QStringLiteral("Normal") : QStringLiteral("On Top");
    out.stickImage = in.stayOnTop ? 3 : 4;
    out.transparentEnabled = in.osShadowCapable;
    out.transparentChecked = in.alphaBlend && in.osShadowCapable;
    out.next = in.stickerCount > 1;
    out.send = in.networkEnabled && in.sendAvailable;
    out.showAttachments = in.attachmentsAvailable;
    return out;
}

} // namespace pv
