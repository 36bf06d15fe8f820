#pragma once
// The sticker's context menu: its items, their pictures and shortcuts, the
// sticker's colours and the enabling for the sticker's present state. What
// the items do is the sticker's business: it connects their triggered().
#include "core/Colour.h"
#include "core/StickerCommands.h"

#include <QMenu>

class QAction;

namespace pv {

class StickerMenu : public QMenu
{
    Q_OBJECT
public:
    explicit StickerMenu(QWidget *parent);

    // Enables, checks and names the items for the sticker's state.
    void Apply(const StickerMenuInputs &in);
    // The menu in the sticker's colours: background, selection gradient and frame.
    void ApplyColours(const StickerScheme &scheme);

    // The items, each with its object name the same as its pointer's.
    QAction *miAlarm = nullptr;
    QAction *miSend = nullptr;
    QAction *Attach1 = nullptr;
    QAction *ShowAttachments1 = nullptr;
    QAction *miEdit = nullptr;
    QAction *Hide1 = nullptr;
    QAction *miNext = nullptr;
    QAction *miSlide = nullptr;
    QAction *miRollUp = nullptr;
    QAction *opScreen1 = nullptr;
    QAction *miStick = nullptr;
    QAction *miTransparent = nullptr;
    QAction *Help1 = nullptr;
    QAction *Close1 = nullptr;
};

} // namespace pv
