// The hyperlink label: its look, the hover font and the click.
#include "common/LinkLabel.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks a link-styled label from the outside: its look when new, the switch to a second font and
// colour while the pointer is over it, and its click signal. Hover is driven by two helpers that
// send synthetic enter and leave events straight to the widget, so those tests need no real
// pointer. Entering replaces the label's own font and colour, so the values to restore are read
// before the enter and compared after the leave.
void Enter(QWidget *widget)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // sendEvent delivers the event before it returns and takes no ownership, so an event on the
    // stack is enough.
    QCoreApplication::sendEvent(widget, &event);
}

void Leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(TLinkLabel, NewLabelLooksLikeALink)
{
    TLinkLabel empty;
    EXPECT_TRUE(empty.Link().isEmpty());

    TLinkLabel label(QStringLiteral("https://pinvale.example/"));
    EXPECT_EQ(label.Link(), QStringLiteral("https://pinvale.example/"));
    EXPECT_EQ(label.text(), QStringLiteral("https://pinvale.example/"));
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.FontColor(), QColor(Qt::blue));
    // Until an active font is set it equals the normal one, so hovering over a new label shows no
    // change.
    EXPECT_EQ(label.ActiveFont(), label.font());
    EXPECT_EQ(label.ActiveFontColor(), QColor(Qt::blue));
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST(TLinkLabel, LinkIsIndependentOfTheCaption)
{
    TLinkLabel label(QStringLiteral("Email: support@pinvale.example"));
    label.SetLink(QStringLiteral("support@pinvale.example"));
    EXPECT_EQ(label.Link(), QStringLiteral("support@pinvale.example"));
    EXPECT_EQ(label.text(), QStringLiteral("Email: support@pinvale.example"));
}

TEST(TLinkLabel, HoverShowsTheActiveFontAndLeaveRestoresExactly)
{
    QWidget parent;
    TLinkLabel label(QStringLiteral("https://pinvale.example/"), &parent);
    // The about box's look: navy text, orange underlined on hover.
    QFont normal(QStringLiteral("DejaVu Sans"), 8);
    normal.setUnderline(false);
    label.setFont(normal);
    label.SetFontColor(QColor(0, 0, 128));
    QFont active = normal;
    active.setUnderline(true);
    active.setBold(true);
    label.SetActiveFont(active);
    label.SetActiveFontColor(QColor(255, 128, 0));

    const QFont fontBefore = label.font();
    const QPalette paletteBefore = label.palette();

    Enter(&label);
    EXPECT_TRUE(label.IsHovered());
    EXPECT_EQ(label.font(), active);
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.FontColor(), QColor(255, 128, 0));

    Leave(&label);
    EXPECT_FALSE(label.IsHovered());
    EXPECT_EQ(label.font(), fontBefore);
    EXPECT_FALSE(label.font().underline());
    // The whole palette is compared, not just the text colour, so a leave that reset only that one
    // colour by hand could fail here.
    EXPECT_EQ(label.palette(), paletteBefore);
    EXPECT_EQ(label.FontColor(), QColor(0, 0, 128));
}

TEST(TLinkLabel, ActiveFontIsACopy)
{
    TLinkLabel label;
    QFont active(QStringLiteral("DejaVu Sans"), 12);
    label.SetActiveFont(active);
    // QFont shares its data until written to; this write detaches the local copy, and the label
    // must still report 12.
    active.setPointSize(30);
    EXPECT_EQ(label.ActiveFont().pointSize(), 12);
}

TEST(TLinkLabel, LeaveWithoutEnterChangesNothing)
{
    TLinkLabel label(QStringLiteral("x"));
    QFont font = label.font();
    font.setPointSize(15);
    // Set with no hover active: a leave that restored a saved font unconditionally would overwrite
    // these 15 points.
    label.setFont(font);
    Leave(&label);
    EXPECT_EQ(label.font(), font);
    EXPECT_EQ(label.FontColor(), QColor(Qt::blue));
}

TEST(TLinkLabel, RepeatedEnterKeepsTheNormalFont)
{
    TLinkLabel label(QStringLiteral("x"));
    const QFont normal = label.font();
    QFont active = normal;
    active.setItalic(true);
    label.SetActiveFont(active);
    Enter(&label);
    Enter(&label); // a second enter must not save the active font as the normal one
    Leave(&label);
    EXPECT_EQ(label.font(), normal);
}

TEST(TLinkLabel, ClickEmitsClicked)
{
    TLinkLabel label(QStringLiteral("https://pinvale.example/"));
    // A width of 150 puts x = 5 inside the label and the later release at x = 400 outside it.
    label.resize(150, 20);
    label.show();
    QSignalSpy clicks(&label, &TLinkLabel::clicked);
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseClick(&label, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    // Pressed inside, released outside: no click.
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(400, 5));
    EXPECT_EQ(clicks.count(), 1);
}

} // namespace
