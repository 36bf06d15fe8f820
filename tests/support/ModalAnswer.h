#pragma once
// Answers whatever modal dialog the program opens, from inside a test.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pv::test {

// Runs `action` on the next modal dialog once it is on screen (and has had
// its turn of the event loop, so the front and the focus are settled). A
// dialog the action leaves open is rejected, so a fault fails the test
// instead of hanging it.
inline void WhenModal(std::function<void(QDialog &)> action)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action = std::move(action), tries, poll]() mutable {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && QApplication::activeWindow() == dialog) {
            QPointer<QDialog> open(dialog);
            action(*dialog);
            if (open && open->isVisible())
                open->reject();
            *poll = nullptr; // breaks the self-reference
            return;
        }
        if (++*tries > 500) {
            ADD_FAILURE() << "no modal dialog with the focus was shown";
            if (dialog)
                dialog->reject();
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace pv::test
