/*
 * Decides what a sticker's keys and menu items do, from plain values and without touching a
 * window. A key press is matched against fixed commands or against the platform's editing keys,
 * and the menu's state is worked out from a struct of inputs. The mnemonic part reserves the
 * letters captions already have, then hands out the rest as a matching between captions and
 * letters. Nothing changes between calls, so the same input gives the same answer as long as
 * translations and platform key bindings stay the same.
 */
#include "core/StickerCommands.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <functional>

#include <QKeySequence>
#include <QList>

namespace pv {

StickerKeyCommand StickerKeyCommandFor(int key, Qt::KeyboardModifiers modifiers)
{
    // Dropping the other flags lets Ctrl+Del from the keypad match like the one from the main
    // block.
    const Qt::KeyboardModifiers set =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // This must come before the modifier branches: they return None for keys they do not list,
    // which would swallow Ctrl+F9 and Alt+F9.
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
    // The desktop's context-menu keys: Alt+Space is usually the window
    // manager's own.
    if ((set == Qt::ShiftModifier && key == Qt::Key_F10) || (set == Qt::NoModifier && key == Qt::Key_Menu))
        return StickerKeyCommand::Menu;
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
        // A platform may bind several key presses to one editing action, so each is compared; a
        // binding of more than one press cannot equal a single event and is skipped.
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
    // The menu's own texts, so the caption reads in the menu's language.
    out.stickCaption = in.stayOnTop ? QCoreApplication::translate("pv::StickerMenu", "Normal")
                                    : QCoreApplication::translate("pv::StickerMenu", "On Top");
    out.stickImage = in.stayOnTop ? 3 : 4;
    out.transparentEnabled = in.osShadowCapable;
    // Both must hold: where the system cannot do it, the item is greyed and also unchecked,
    // whatever the sticker's own setting is.
    out.transparentChecked = in.alphaBlend && in.osShadowCapable;
    out.next = in.stickerCount > 1;
    out.send = in.networkEnabled && in.sendAvailable;
    out.showAttachments = in.attachmentsAvailable;
    return out;
}

namespace {

// The character after a single "&" (not "&&"), or a null character.
QChar ExistingMnemonic(const QString &caption)
{
    // Stepping over both characters of "&&" keeps the second from being read as a marker: "Save &&
    // E&xit" gives "x". An "&" at the very end marks nothing, as the loop stops one short.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1];
    }
    return {};
}

} // namespace

// Letters a caption may take, best first: its first letter, the initials of
// its other words, then its other letters and digits.
static QList<QChar> MnemonicCandidates(const QString &caption)
{
    // Kept in lower case and without repeats, in order of preference: "On Top" gives o, t, n, p.
    QList<QChar> candidates;
    auto add = [&candidates](QChar c) {
        c = c.toLower();
        if (c.isLetterOrNumber() && !candidates.contains(c))
            candidates.append(c);
    };
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (i == 0 || caption[i - 1].isSpace())
            add(caption[i]);
    }
    for (QChar c : caption)
        add(c);
    return candidates;
}

QStringList WithMnemonics(const QStringList &captions)
{
    // Captions in order take their best free letter; only one that finds
    // none moves earlier captions to other letters of theirs where that
    // frees one (augmenting paths), so as many captions as possible get a
    // letter and the others keep their first choices.
    QSet<QChar> given;
    // All captions are searched before any letter is handed out, so a marked letter in a later
    // caption is already closed to the earlier ones.
    for (const QString &caption : captions) {
        if (const QChar c = ExistingMnemonic(caption); !c.isNull())
            given.insert(c.toLower());
    }
    const qsizetype count = captions.size();
    QList<QList<QChar>> candidates(count);
    for (qsizetype i = 0; i < count; ++i) {
        // Separators and captions with a mnemonic of their own keep an empty list, so the steps
        // below never place them or change their text.
        if (!captions[i].isEmpty() && ExistingMnemonic(captions[i]).isNull())
            candidates[i] = MnemonicCandidates(captions[i]);
    }
    QHash<QChar, qsizetype> owner;
    // Gives the item a letter that is free, or one whose owner can itself move elsewhere.
    // `visited` stops the recursion from trying a letter twice, which also makes it end. With "AB"
    // holding a and "A" next, "A" asks for a, "AB" moves to b, and the result is "A&B" and "&A".
    std::function<bool(qsizetype, QSet<QChar> &)> place = [&](qsizetype item, QSet<QChar> &visited) {
        for (QChar c : candidates[item]) {
            if (given.contains(c) || visited.contains(c))
                continue;
            visited.insert(c);
            const auto it = owner.constFind(c);
            // The owner's index is passed by value, so the nested call may insert into the hash
            // although that can invalidate the iterator.
            if (it == owner.constEnd() || place(*it, visited)) {
                owner.insert(c, item);
                return true;
            }
        }
        return false;
    };
    for (qsizetype i = 0; i < count; ++i) {
        bool placed = false;
        for (QChar c : candidates[i]) {
            if (!given.contains(c) && !owner.contains(c)) {
                owner.insert(c, i);
                placed = true;
                break;
            }
        }
        // A failed search leaves `owner` untouched, because place writes only on the way back from
        // a success. The caption then simply stays without a mnemonic.
        if (!placed) {
            QSet<QChar> visited;
            place(i, visited);
        }
    }
    QStringList out = captions;
    // The hash's order does not matter: a caption owns at most one letter, so each text is changed
    // at most once.
    for (auto it = owner.constBegin(); it != owner.constEnd(); ++it) {
        QString &caption = out[it.value()];
        // Where the letter is an initial if it is one, else where it first stands.
        qsizetype at = -1;
        for (qsizetype k = 0; k < caption.size() && at < 0; ++k) {
            if (caption[k].toLower() == it.key() && (k == 0 || caption[k - 1].isSpace()))
                at = k;
        }
        for (qsizetype k = 0; k < caption.size() && at < 0; ++k) {
            if (caption[k].toLower() == it.key())
                at = k;
        }
        // A position has been found by now, since the letter was taken from this same caption.
        caption.insert(at, u'&');
    }
    return out;
}

} // namespace pv
