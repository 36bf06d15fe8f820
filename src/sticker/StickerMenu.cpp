/*
 * Builds a sticker's context menu once and then brings it in line with the sticker each time its
 * state or colours change. The constructor creates the items and keeps a pointer to each; Apply
 * asks StickerMenuEnablingFor what the state allows and copies the answer onto those items;
 * ApplyColours turns a colour scheme into a style sheet. Item pictures come from a table shared by
 * the stickers, so a further sticker loads none of them again.
 */
#include "sticker/StickerMenu.h"

#include "common/WindowUtils.h"
#include "sticker/StickerPictures.h"

#include <QAction>
#include <QHash>

namespace pv {

namespace {

// The sticker menu's images, decoded once for all stickers.
QIcon MenuIcon(int index)
{
    // An index without a picture is stored too, as a null icon, so it is looked up among the
    // resources once and not on every call.
    static QHash<int, QIcon> icons;
    auto it = icons.find(index);
    if (it == icons.end())
        it = icons.insert(index, pv::StickerMenuImage(index));
    return *it;
}

} // namespace

StickerMenu::StickerMenu(QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char *name, const QString &caption, const QString &shortcut, int image) {
        QAction *action = addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) {
            // Shown in the menu only: the window's key handler acts on the keys.
            action->setShortcut(QKeySequence(shortcut));
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        // -1 stands for an item without a picture, such as Attach1 and Help1; 0 is a real image
        // index (miSlide), so the test has to be >= 0.
        if (image >= 0)
            action->setIcon(MenuIcon(image));
        return action;
    };
    auto separator = [this](const char *name) { addSeparator()->setObjectName(QString::fromLatin1(name)); };

    miAlarm = add("miAlarm", tr("Alarm..."), QStringLiteral("Ctrl+A"), 6);
    miSend = add("miSend", tr("Send..."), QStringLiteral("F9"), 11);
    separator("N4");
    Attach1 = add("Attach1", tr("Attach..."), QString(), -1);
    ShowAttachments1 = add("ShowAttachments1", tr("Show Attachments"), QString(), 10);
    separator("N2");
    miEdit = add("miEdit", tr("Edit"), QStringLiteral("Ctrl+E"), 5);
    Hide1 = add("Hide1", tr("Hide"), QStringLiteral("Ctrl+H"), 7);
    miNext = add("miNext", tr("Next Note"), QString(), 9);
    miNext->setShortcut(QKeySequence(QStringLiteral("Alt+End")));
    miNext->setShortcutContext(Qt::WidgetShortcut);
    miNext->setShortcutVisibleInContextMenu(true);
    miSlide = add("miSlide", tr("Slide"), QStringLiteral("Ctrl+S"), 0);
    miRollUp = add("miRollUp", tr("Roll up/Down"), QStringLiteral("Ctrl+R"), 8);
    opScreen1 = add("opScreen1", tr("Top Screen"), QStringLiteral("Ctrl+T"), 1);
    miStick = add("miStick", tr("Normal"), QString(), 3);
    miTransparent = add("miTransparent", tr("Transparent"), QString(), -1);
    miTransparent->setCheckable(true);
    separator("N3");
    Help1 = add("Help1", tr("Help..."), QStringLiteral("F1"), -1);
    separator("N1");
    Close1 = add("Close1", tr("Close"), QStringLiteral("Ctrl+Del"), 2);
    // This comes after the last item because it works on the whole menu with its final captions.
    GiveMnemonics(this);
}

void StickerMenu::Apply(const StickerMenuInputs &in)
{
    const StickerMenuEnabling e = StickerMenuEnablingFor(in);
    miEdit->setEnabled(e.edit);
    // The item's text carries the mnemonic's "&" while stickCaption does not, so "&Normal" has to
    // be compared as "Normal". Without the removal the texts would differ on each call and the
    // mnemonics would be handed out again for nothing.
    if (QString(miStick->text()).remove(u'&') != e.stickCaption) {
        miStick->setText(e.stickCaption);
        // setText() has just dropped the item's mnemonic, so it is given a new one.
        GiveMnemonics(this);
    }
    miStick->setIcon(MenuIcon(e.stickImage));
    miTransparent->setEnabled(e.transparentEnabled);
    miTransparent->setChecked(e.transparentChecked);
    miNext->setEnabled(e.next);
    miSend->setEnabled(e.send);
    ShowAttachments1->setEnabled(e.showAttachments);
}

void StickerMenu::ApplyColours(const StickerScheme &scheme)
{
    // The arguments fill %1 to %5 in the order given, not in the order of their places in the
    // text; %5 is used twice, for the outer border and the separator line.
    setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %5; padding: 2px; }"
                       "QMenu::item { padding: 3px 22px 3px 26px; color: black; }"
                       "QMenu::item:disabled { color: #8c8c8c; }"
                       "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2,"
                       " stop:1 %3); border: 1px solid %4; }"
                       "QMenu::separator { height: 1px; background: %5; margin: 3px 4px 3px 26px; }"
                       "QMenu::icon { padding-left: 4px; }")
            .arg(scheme.menuColor.name(), scheme.selectionColorStart.name(), scheme.selectionColorStop.name(),
                 scheme.selectionFrameColor.name(), scheme.iconBarColorStart.name()));
}

} // namespace pv
