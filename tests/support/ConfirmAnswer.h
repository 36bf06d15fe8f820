#pragma once
// Answers the program's confirmation question from inside a test.
#include "common/ConfirmDialog.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pv::test {

// Runs `action` on the open question once it is on screen. A question the
// test forgot to answer is refused after a while, so a fault fails the test
// instead of hanging it.
inline void WhenAsked(std::function<void(TfrmConfirm &)> action)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action = std::move(action), tries, poll]() mutable {
        if (OpenConfirmation() && OpenConfirmation()->isVisible()) {
            TfrmConfirm &dialog = *OpenConfirmation();
            action(dialog);
            if (OpenConfirmation() == &dialog && dialog.isVisible()) {
                QTimer::singleShot(2000, &dialog, [&dialog] {
                    ADD_FAILURE() << "the question was left open";
                    dialog.reject();
                });
            }
            *poll = nullptr; // breaks the self-reference
            return;
        }
        if (++*tries > 500) {
            ADD_FAILURE() << "no question was shown";
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace pv::test
