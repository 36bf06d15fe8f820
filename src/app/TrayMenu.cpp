/*
 * Builds a fixed popup menu in the constructor and afterwards changes just its shortcut texts and
 * enabled states. A chosen item goes out as one of the menu's own signals, so whoever creates the
 * menu connects to those and does the work. SetShortcuts and UpdateEnabling act on items made in
 * the constructor; they can be called in either order, and again whenever the hot keys or the note
 * counts change.
 */
#include "app/TrayMenu.h"

#include "core/Collection.h"
#include "sticker/StickerPictures.h"

#include <QAction>
#include <QKeySequence>

namespace pv {

TrayMenu::TrayMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("PopupMenu1"));

    // A negative image means no icon: "About..." passes -1 and skips MenuImage, while "New
    // Note..." passes 0, a real picture number. `chosen` is a signal, so triggering the action
    // emits it directly.
    auto item = [this](const QString &name, const QString &caption, int image, void (TrayMenu::*chosen)()) {
        QAction *action = addAction(caption);
        action->setObjectName(name);
        if (image >= 0)
            action->setIcon(MenuImage(image));
        connect(action, &QAction::triggered, this, chosen);
        return action;
    };
    auto separator = [this](const QString &name) {
        QAction *action = addSeparator();
        action->setObjectName(name);
        return action;
    };

    miAbout = item(QStringLiteral("miAbout"), QStringLiteral("About..."), -1, &TrayMenu::aboutChosen);
    N1 = separator(QStringLiteral("N1"));
    miNewSticker = item(QStringLiteral("miNewSticker"), tr("New Note..."), 0, &TrayMenu::newNoteChosen);
    miManager = item(QStringLiteral("miManager"), QStringLiteral("Manager..."), 17, &TrayMenu::managerChosen);
    Settings1 = item(QStringLiteral("Settings1"), QStringLiteral("Settings..."), 4, &TrayMenu::settingsChosen);
    Help1 = item(QStringLiteral("Help1"), QStringLiteral("Help..."), 18, &TrayMenu::helpChosen);
    N3 = separator(QStringLiteral("N3"));
    miShowHidden =
        item(QStringLiteral("miShowHidden"), tr("Show Hidden"), -1, &TrayMenu::showHiddenChosen);
    miHideAll = item(QStringLiteral("miHideAll"), tr("Hide All"), -1, &TrayMenu::hideAllChosen);
    N4 = separator(QStringLiteral("N4"));
    miCloseAll = item(QStringLiteral("miCloseAll"), tr("Close All..."), -1, &TrayMenu::closeAllChosen);
    miRestoreClosed = item(QStringLiteral("miRestoreClosed"), tr("Restore Closed Note"), -1,
                           &TrayMenu::restoreClosedChosen);
    miRecentlyClosed = addMenu(tr("Recently Closed"));
    miRecentlyClosed->setObjectName(QStringLiteral("miRecentlyClosed"));
    // The entry in this menu is the submenu's action, a separate object, so it gets the name as
    // well.
    miRecentlyClosed->menuAction()->setObjectName(QStringLiteral("miRecentlyClosed"));
    connect(miRecentlyClosed, &QMenu::aboutToShow, this, [this] { emit recentlyClosedAboutToShow(miRecentlyClosed); });
    N2 = separator(QStringLiteral("N2"));
    Exit1 = item(QStringLiteral("Exit1"), QStringLiteral("Exit"), 23, &TrayMenu::exitChosen);

    // The menu's owner is never shown, so a shortcut of its own would never fire.
    for (QAction *action : {miNewSticker, miManager}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
    }
}

void TrayMenu::SetShortcuts(QKeyCombination newNote, QKeyCombination manager)
{
    miNewSticker->setShortcut(QKeySequence(newNote));
    miManager->setShortcut(QKeySequence(manager));
}

void TrayMenu::UpdateEnabling(int shown, int hidden, bool closedKept)
{
    const TrayMenuEnabling enabling = TrayMenuEnablingFor(shown, hidden);
    miCloseAll->setEnabled(enabling.closeAll);
    miShowHidden->setEnabled(enabling.showHidden);
    miHideAll->setEnabled(enabling.hideAll);
    miRestoreClosed->setEnabled(closedKept);
    // Disabling the action greys the entry, so the submenu cannot be opened while no closed notes
    // are kept.
    miRecentlyClosed->menuAction()->setEnabled(closedKept);
}

} // namespace pv
