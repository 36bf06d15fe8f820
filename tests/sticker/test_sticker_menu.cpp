// The sticker's context menu on its own: its items by object name, and their
// enabling for the sticker's state.
#include "sticker/StickerMenu.h"

#include <QAction>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Compares a StickerMenu's layout and state with tables, finding its items by object name. The
// menu hangs on a plain QWidget, so no sticker window is needed. One test matches the action list
// with the public pointers; the other feeds input sets to Apply and reads the items back. The
// lookup takes direct children only and gives null for an unknown name, which the state test
// dereferences, so its names must exist.
QAction *Item(const pv::StickerMenu &menu, const char *name)
{
    return menu.findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

TEST(StickerMenu, ItemsInOrderUnderTheirObjectNames)
{
    QWidget sticker;
    pv::StickerMenu menu(&sticker);
    EXPECT_EQ(menu.objectName(), "PopupMenu1");
    // A null pointer marks a separator: it has an object name to check but no pointer to compare.
    const std::pair<const char *, QAction *> expected[] = {
        {"miAlarm", menu.miAlarm},     {"miSend", menu.miSend},       {"N4", nullptr},
        {"Attach1", menu.Attach1},     {"ShowAttachments1", menu.ShowAttachments1},
        {"N2", nullptr},               {"miEdit", menu.miEdit},       {"Hide1", menu.Hide1},
        {"miNext", menu.miNext},       {"miSlide", menu.miSlide},     {"miRollUp", menu.miRollUp},
        {"opScreen1", menu.opScreen1}, {"miStick", menu.miStick},     {"miTransparent", menu.miTransparent},
        {"N3", nullptr},               {"Help1", menu.Help1},         {"N1", nullptr},
        {"Close1", menu.Close1},
    };
    const QList<QAction *> actions = menu.actions();
    // This must stop the test, as the loop uses the same index for both lists.
    ASSERT_EQ(actions.size(), int(std::size(expected)));
    for (int i = 0; i < actions.size(); ++i) {
        const auto &[name, pointer] = expected[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(actions[i]->objectName(), name);
        EXPECT_EQ(actions[i]->isSeparator(), pointer == nullptr);
        if (pointer) {
            EXPECT_EQ(actions[i], pointer);
            EXPECT_EQ(Item(menu, name), pointer);
        }
    }
}

TEST(StickerMenu, ApplyEnablesTheItemsForTheStickersState)
{
    struct Case {
        const char *name;
        pv::StickerMenuInputs in;
        bool edit, next, send, showAttachments, transparentEnabled, transparentChecked;
        const char *stick;
    };
    // Inputs not named in a case keep the defaults of StickerMenuInputs, so the first case, with
    // empty braces, pins what those defaults mean.
    const Case cases[] = {
        {"the only note, on top, no network", {}, true, false, false, false, true, true, "Normal"},
        {"slid, among three, network and windows there, shadows not",
         {.slid = true,
          .stayOnTop = false,
          .osShadowCapable = false,
          .stickerCount = 3,
          .networkEnabled = true,
          .sendAvailable = true,
          .attachmentsAvailable = true},
         false, true, true, true, false, false, "On Top"},
        {"editing, network on but no send dialog",
         {.editing = true, .alphaBlend = false, .stickerCount = 2, .networkEnabled = true},
         false, true, false, false, true, false, "Normal"},
    };
    QWidget sticker;
    pv::StickerMenu menu(&sticker);
    // One menu through every state and back: no item keeps a state it had.
    for (int round = 0; round < 2; ++round) {
        // The second round starts from the state the last case left: miEdit, for one, goes on,
        // off, off and must then come on again.
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            menu.Apply(c.in);
            EXPECT_EQ(Item(menu, "miEdit")->isEnabled(), c.edit);
            EXPECT_EQ(Item(menu, "miNext")->isEnabled(), c.next);
            EXPECT_EQ(Item(menu, "miSend")->isEnabled(), c.send);
            EXPECT_EQ(Item(menu, "ShowAttachments1")->isEnabled(), c.showAttachments);
            // Enabling and the tick are separate: without alpha blending the item stays usable but
            // unticked, and without shadow support it is both disabled and unticked.
            EXPECT_EQ(Item(menu, "miTransparent")->isEnabled(), c.transparentEnabled);
            EXPECT_EQ(Item(menu, "miTransparent")->isChecked(), c.transparentChecked);
            // The text names the state a click leads to, so a sticker on top offers "Normal". The
            // ampersand only marks the shortcut key and is dropped before comparing.
            EXPECT_EQ(Item(menu, "miStick")->text().remove(u'&'), c.stick);
            // The commands that work in every state.
            for (const char *always : {"miAlarm", "Attach1", "Hide1", "miSlide", "miRollUp", "opScreen1", "miStick",
                                       "Help1", "Close1"})
                EXPECT_TRUE(Item(menu, always)->isEnabled()) << always;
        }
    }
}

} // namespace
