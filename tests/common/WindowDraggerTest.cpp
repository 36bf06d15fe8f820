// Dragging a borderless window by its caption widgets, the way it goes where
// the window manager does not move windows (offscreen): by hand.
#include "common/WindowDragger.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A handle that counts the presses that reach it past the dragger.
class PressCounter : public QLabel {
public:
    using QLabel::QLabel;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        QLabel::mousePressEvent(event);
    }
};

void SendMouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

struct Drag {
    QWidget *from;
    Qt::MouseButton button;
};

class WindowDraggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(200, 150, 240, 160);
        title.setGeometry(0, 0, 240, 20);
        icon.setGeometry(4, 2, 16, 16);
        body.setGeometry(0, 20, 240, 140);
        window.show();
    }

    // Press at (10, 10) of `drag.from`, move by (+30, +25) with the button
    // held, release there.
    void DragBy(const Drag &drag)
    {
        const Qt::MouseButtons held(drag.button);
        SendMouse(drag.from, QEvent::MouseButtonPress, {10, 10}, drag.button, held);
        SendMouse(drag.from, QEvent::MouseMove, {40, 35}, Qt::NoButton, held);
        SendMouse(drag.from, QEvent::MouseButtonRelease, {40, 35}, drag.button, Qt::NoButton);
    }

    QWidget window;
    PressCounter title{&window};
    QLabel icon{&title};
    QLabel body{&window};
};

TEST_F(WindowDraggerTest, EachHandleDragsTheWindowByTheMouse)
{
    new pv::WindowDragger(&window, {&title, &icon});

    DragBy({&title, Qt::LeftButton});
    EXPECT_EQ(window.pos(), QPoint(230, 175));
    DragBy({&icon, Qt::LeftButton});
    EXPECT_EQ(window.pos(), QPoint(260, 200));
    // The dragger takes the left-button press: the handle never sees it.
    EXPECT_EQ(title.presses, 0);

    // After the release a move with the button held (pressed elsewhere) does not drag.
    SendMouse(&title, QEvent::MouseMove, {90, 90}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(window.pos(), QPoint(260, 200));
}

TEST_F(WindowDraggerTest, OtherButtonsAndOtherWidgetsDoNotDrag)
{
    auto *dragger = new pv::WindowDragger(&window, {&title});

    // Another button does not drag, and its press reaches the handle.
    DragBy({&title, Qt::RightButton});
    EXPECT_EQ(window.pos(), QPoint(200, 150));
    EXPECT_EQ(title.presses, 1);
    // Nor do widgets that are not handles, until they are made one.
    DragBy({&body, Qt::LeftButton});
    EXPECT_EQ(window.pos(), QPoint(200, 150));
    dragger->AddHandle(&body);
    DragBy({&body, Qt::LeftButton});
    EXPECT_EQ(window.pos(), QPoint(230, 175));
}

} // namespace
