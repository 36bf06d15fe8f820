#pragma once
// Finds a window of the program by its object name, as a user would find it
// on screen, instead of asking the program for a pointer.
#include <QApplication>
#include <QString>
#include <QWidget>

namespace pv::test {

// The top-level window of type T named `name`: one on screen when there is
// one, else a hidden one (the main form is never shown) that is not on its
// way out (closed with delete-on-close); null when there is none.
template<class T>
T *OpenWindow(const QString &name)
{
    T *hidden = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<T *>(widget);
        if (!window || window->objectName() != name)
            continue;
        if (window->isVisible())
            return window;
        if (!window->testAttribute(Qt::WA_DeleteOnClose))
            hidden = window;
    }
    return hidden;
}

template<class T>
T *OpenWindow(const char *name)
{
    return OpenWindow<T>(QString::fromLatin1(name));
}

} // namespace pv::test
