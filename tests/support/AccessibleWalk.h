#pragma once
// What assistive technology sees of a window, walked in-process: the
// accessible tree's nodes, the controls a user acts on that have no name,
// and the round Tab makes through a window.
#include <QAccessible>
#include <QApplication>
#include <QList>
#include <QMenu>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace pv::test {

struct AccessibleNode
{
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString objectName; // of the node's object or, for an item, of its view
    QAccessibleInterface *iface = nullptr;
};

// Roles of what a user acts on or reads as a control of its own.
inline bool IsInteractiveRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ColumnHeader:
        return true;
    default:
        return false;
    }
}

// Every node under the window that is not invisible, depth first. Items of
// lists are left out (their names are their texts) but column headers are not.
inline QList<AccessibleNode> AccessibleNodes(QWidget *window)
{
    QList<AccessibleNode> nodes;
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window);
    if (!root)
        return nodes;
    QList<QAccessibleInterface *> pending{root};
    QSet<QAccessibleInterface *> seen;
    while (!pending.isEmpty()) {
        QAccessibleInterface *node = pending.takeFirst();
        if (!node || !node->isValid() || seen.contains(node))
            continue;
        seen.insert(node);
        if (node->state().invisible)
            continue;
        const QAccessible::Role role = node->role();
        QObject *object = node->object();
        QString objectName = object ? object->objectName() : QString();
        if (!object && node->parent() && node->parent()->object())
            objectName = node->parent()->object()->objectName();
        nodes.append({role, node->text(QAccessible::Name), objectName, node});
        if (role == QAccessible::Cell || role == QAccessible::ListItem || role == QAccessible::TreeItem
            || role == QAccessible::Row)
            continue;
        // The items of a view are its business; its headers are walked.
        const bool view = role == QAccessible::List || role == QAccessible::Table || role == QAccessible::Tree;
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child)
                continue;
            if (view && child->role() != QAccessible::ColumnHeader)
                continue;
            pending.append(child);
        }
    }
    return nodes;
}

// "<role> <object name>" of each interactive node without a name.
inline QStringList UnnamedControls(QWidget *window)
{
    QStringList unnamed;
    for (const AccessibleNode &node : AccessibleNodes(window)) {
        if (IsInteractiveRole(node.role) && node.name.trimmed().isEmpty())
            unnamed << QStringLiteral("%1 %2").arg(int(node.role), 0, 16).arg(node.objectName);
    }
    return unnamed;
}

// The role of the node of a widget.
inline QAccessible::Role RoleOf(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->role() : QAccessible::NoRole;
}

// The controls Tab should visit: shown, enabled, taking the focus by Tab
// (a control that hands its focus on, a spin box to its line edit, counts
// as the one that takes it).
inline QSet<QWidget *> TabStops(QWidget *window)
{
    QSet<QWidget *> stops;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == window
            && !w->focusProxy())
            stops.insert(w);
    }
    return stops;
}

// Presses Tab from the control with the focus until the focus comes back
// to where it started (or twice as many presses as there are stops): the
// widgets in the order Tab reached them, the start last when it came round.
inline QList<QWidget *> TabRound(QWidget *window, int stops)
{
    QList<QWidget *> round;
    QWidget *start = QApplication::focusWidget();
    if (!start)
        return round;
    for (int i = 0; i < 2 * stops + 2; ++i) {
        QWidget *now = QApplication::focusWidget();
        QTest::keyClick(now ? now : window, Qt::Key_Tab);
        now = QApplication::focusWidget();
        round.append(now);
        if (now == start)
            break;
    }
    return round;
}

// The window is active with the focus on one of its controls: every
// control a user acts on is named, and Tab visits each enabled control once
// and comes back round to where it started.
inline void ExpectNamedAndTabRound(QWidget *window)
{
    EXPECT_EQ(UnnamedControls(window), QStringList()) << window->objectName().toStdString();
    const QSet<QWidget *> stops = TabStops(window);
    const QList<QWidget *> round = TabRound(window, int(stops.size()));
    ASSERT_FALSE(round.isEmpty()) << "no focus in " << window->objectName().toStdString();
    EXPECT_EQ(round.last(), QApplication::focusWidget());
    QSet<QWidget *> visited;
    QStringList twice;
    for (QWidget *w : round) {
        if (visited.contains(w))
            twice << (w ? w->objectName() : QStringLiteral("(none)"));
        visited.insert(w);
    }
    EXPECT_EQ(twice, QStringList()) << "the round did not come back to its start, or visited these twice";
    QStringList missed;
    for (QWidget *w : stops) {
        if (!visited.contains(w))
            missed << w->objectName() + QLatin1Char('/') + QString::fromLatin1(w->metaObject()->className());
    }
    missed.sort();
    EXPECT_EQ(missed, QStringList()) << "controls Tab never reached in " << window->objectName().toStdString();
}

// Every item of the menu has a mnemonic, and no two items share one.
inline void ExpectDistinctMnemonics(const QMenu &menu)
{
    QSet<QChar> letters;
    for (QAction *a : menu.actions()) {
        if (a->isSeparator())
            continue;
        const qsizetype amp = a->text().indexOf(u'&');
        ASSERT_GE(amp, 0) << a->text().toStdString();
        const QChar letter = a->text().at(amp + 1).toLower();
        EXPECT_FALSE(letters.contains(letter)) << a->text().toStdString();
        letters.insert(letter);
    }
}

} // namespace pv::test
