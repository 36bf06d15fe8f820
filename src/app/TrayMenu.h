#pragma once
// The tray icon's menu: its items, their pictures, the hot keys shown beside
// two of them and the enabling for the notes open now. What an item does is
// the program's business: the menu says what was chosen.
#include <QKeyCombination>
#include <QMenu>

class QAction;

namespace pv {

class TrayMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TrayMenu(QWidget *parent = nullptr);

    // Shows the hot keys beside "New Note..." and "Manager...". They are only
    // shown: the global hot keys do the work.
    void SetShortcuts(QKeyCombination newNote, QKeyCombination manager);
    // Enables the items for the shown and hidden notes and whether closed
    // notes are kept.
    void UpdateEnabling(int shown, int hidden, bool closedKept);

    // The items, each with its object name the same as its pointer's.
    QAction *miAbout = nullptr;
    QAction *N1 = nullptr;
    QAction *miNewSticker = nullptr;
    QAction *miManager = nullptr;
    QAction *Settings1 = nullptr;
    QAction *Help1 = nullptr;
    QAction *N3 = nullptr;
    QAction *miShowHidden = nullptr;
    QAction *miHideAll = nullptr;
    QAction *N4 = nullptr;
    QAction *miCloseAll = nullptr;
    QAction *miRestoreClosed = nullptr;
    // Filled as it opens (recentlyClosedAboutToShow).
    QMenu *miRecentlyClosed = nullptr;
    QAction *N2 = nullptr;
    QAction *Exit1 = nullptr;

signals:
    void aboutChosen();
    void newNoteChosen();
    void managerChosen();
    void settingsChosen();
    void helpChosen();
    void showHiddenChosen();
    void hideAllChosen();
    void closeAllChosen();
    void restoreClosedChosen();
    void exitChosen();
    // The "Recently Closed" submenu opens: fill it.
    void recentlyClosedAboutToShow(QMenu *submenu);
};

} // namespace pv
