// Window regions from pictures and the glide to the screen centre.
#include "common/WindowUtils.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstring>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

// Rows of '#' (opaque) and '.' (white) as a picture.
QImage Picture(std::initializer_list<const char *> rows)
{
    const int height = static_cast<int>(rows.size());
    const int width = height ? static_cast<int>(std::strlen(*rows.begin())) : 0;
    QImage image(width, height, QImage::Format_RGB32);
    int y = 0;
    for (const char *row : rows) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, row[x] == '.' ? kWhite : qRgb(200, 30, 30));
        ++y;
    }
    return image;
}

// The same area by plain unions of one-pixel rows, for comparison.
QRegion SlowRegion(const QImage &image, QRgb transparent)
{
    QRegion region;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & RGB_MASK) != (transparent & RGB_MASK))
                region += QRect(x, y, 1, 1);
    return region;
}

TEST(RegionFromBitmap, CoversExactlyTheOpaquePixels)
{
    const struct {
        const char *name;
        QImage picture;
        QRegion expected;
    } cases[] = {
        {"all transparent", Picture({"...", "..."}), QRegion()},
        {"3x1 opaque", Picture({"###"}), QRegion(0, 0, 3, 1)},
        {"lone pixel", Picture({".#."}), QRegion(1, 0, 1, 1)},
        {"two runs", Picture({"##.##"}), QRegion(0, 0, 2, 1) + QRegion(3, 0, 2, 1)},
        {"run to the edge", Picture({"..###"}), QRegion(2, 0, 3, 1)},
        {"hole in a block", Picture({"###", "#.#", "###"}),
         QRegion(0, 0, 3, 3) - QRegion(1, 1, 1, 1)},
        {"solid block", Picture({"####", "####"}), QRegion(0, 0, 4, 2)},
        {"gap row", Picture({"##", "..", "##"}), QRegion(0, 0, 2, 1) + QRegion(0, 2, 2, 1)},
        {"empty picture", QImage(), QRegion()},
    };
    for (const auto &c : cases) {
        const QRegion region = RegionFromBitmap(c.picture, kWhite);
        EXPECT_TRUE((region ^ c.expected).isEmpty()) << c.name;
        EXPECT_EQ(region.isEmpty(), c.expected.isEmpty()) << c.name;
        EXPECT_EQ(region.boundingRect(), c.expected.boundingRect()) << c.name;
    }
}

TEST(RegionFromBitmap, MatchesPixelByPixelUnionOnRandomPictures)
{
    QRandomGenerator random(1234);
    for (int round = 0; round < 20; ++round) {
        QImage image(37, 23, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, random.bounded(3) == 0 ? kWhite : qRgb(10, 20, 30));
        // Some identical rows, so bands get merged.
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, 5, image.pixel(x, 4));
        const QRegion fast = RegionFromBitmap(image, kWhite);
        const QRegion slow = SlowRegion(image, kWhite);
        EXPECT_TRUE((fast ^ slow).isEmpty()) << "round " << round;
        EXPECT_LE(fast.rectCount(), slow.rectCount()) << "round " << round;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(fast.contains(QPoint(x, y)), image.pixel(x, y) != kWhite)
                    << x << "," << y << " round " << round;
    }
}

TEST(RegionFromBitmap, UsesTheGivenColourAndIgnoresAlpha)
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 255, 255));
    image.setPixel(1, 0, qRgba(0, 0, 255, 0)); // same colour, transparent alpha
    image.setPixel(2, 0, qRgba(255, 255, 255, 255));
    EXPECT_EQ(RegionFromBitmap(image, qRgb(0, 0, 255)), QRegion(2, 0, 1, 1));
    EXPECT_EQ(RegionFromBitmap(image, kWhite), QRegion(0, 0, 2, 1));
}

TEST(RegionFromBitmap, ReadsOtherPictureFormats)
{
    QImage image = Picture({"#.#"}).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(RegionFromBitmap(image, kWhite), QRegion(0, 0, 1, 1) + QRegion(2, 0, 1, 1));
}

struct GlideCase {
    const char *name;
    QPoint start;
    QSize size;
    int stepX, stepY;
    size_t steps;
    QPoint first, last, target;
};

TEST(ScreenCenterSteps, FollowsTheStepArithmetic)
{
    const QRect screen(0, 0, 1024, 768);
    const GlideCase cases[] = {
        // Target (399, 304); 39 steps of (10, 304 / 39 = 7).
        {"from top left", {0, 0}, {225, 160}, 10, 10, 39, {10, 7}, {390, 273}, {399, 304}},
        // From the bottom right: dx = -10, n = 50, dy = -(396 / 50) = -7.
        {"from bottom right", {900, 700}, {225, 160}, 10, 10, 50, {890, 693}, {400, 350}, {399, 304}},
        // Above the target horizontally: dy keeps its sign from the vertical side.
        {"left and below", {0, 700}, {225, 160}, 10, 10, 39, {10, 690}, {390, 310}, {399, 304}},
        // Within one step: no animation at all.
        {"within one step", {395, 0}, {225, 160}, 10, 10, 0, {}, {}, {399, 304}},
        {"exactly one step away", {389, 304}, {225, 160}, 10, 10, 0, {}, {}, {399, 304}},
        // Already in the right column: only the final placement.
        {"same column", {399, 0}, {225, 160}, 10, 10, 0, {}, {}, {399, 304}},
        // Odd remainders round towards zero: (1024 - 111) / 2 = 456, (768 - 81) / 2 = 343.
        {"odd sizes", {0, 343}, {111, 81}, 10, 10, 45, {10, 343}, {450, 343}, {456, 343}},
        // Larger steps.
        {"step 100", {0, 0}, {224, 168}, 100, 5, 3, {100, 75}, {300, 225}, {400, 300}},
        // A negative step still heads for the target.
        {"negative step", {0, 0}, {224, 168}, -100, 5, 3, {100, 75}, {300, 225}, {400, 300}},
        // A zero step would divide by zero: no steps, just the placement.
        {"zero step", {0, 0}, {224, 168}, 0, 5, 0, {}, {}, {400, 300}},
    };
    for (const GlideCase &c : cases) {
        const pv::ScreenCenterGlide glide =
            pv::ScreenCenterSteps(c.start, screen, c.size, c.stepX, c.stepY);
        EXPECT_EQ(glide.target, c.target) << c.name;
        ASSERT_EQ(glide.steps.size(), c.steps) << c.name;
        if (c.steps == 0)
            continue;
        EXPECT_EQ(glide.steps.front(), c.first) << c.name;
        EXPECT_EQ(glide.steps.back(), c.last) << c.name;
        for (size_t i = 1; i < glide.steps.size(); ++i)
            EXPECT_EQ(glide.steps[i] - glide.steps[i - 1], c.first - c.start) << c.name;
    }
}

TEST(ScreenCenterSteps, CentresOnAScreenThatDoesNotStartAtZero)
{
    const pv::ScreenCenterGlide glide =
        pv::ScreenCenterSteps({2000, 100}, QRect(1920, 0, 1280, 1024), {280, 24}, 10, 10);
    EXPECT_EQ(glide.target, QPoint(1920 + 500, 500));
}

// Records every position and the opacity the window had when it got there.
class MoveRecorder : public QWidget
{
public:
    std::vector<QPoint> positions;
    std::vector<qreal> opacities;

protected:
    void moveEvent(QMoveEvent *event) override
    {
        QWidget::moveEvent(event);
        positions.push_back(pos());
        opacities.push_back(windowOpacity());
    }
};

TEST(MoveToScreenCenter, MovesStepByStepWithoutOpacityAndRestoresIt)
{
    MoveRecorder window;
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    window.setGeometry(0, 0, 225, 160);
    window.show();
    window.setWindowOpacity(0.6);
    window.positions.clear();
    window.opacities.clear();

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const pv::ScreenCenterGlide glide =
        pv::ScreenCenterSteps(window.pos(), screen, QSize(225, 160), 10, 10);
    ASSERT_FALSE(glide.steps.empty());

    MoveToScreenCenter(&window, 225, 160, 10, 10);

    EXPECT_EQ(window.pos(), glide.target);
    EXPECT_EQ(window.size(), QSize(225, 160));
    EXPECT_NEAR(window.windowOpacity(), 0.6, 0.01);
    ASSERT_EQ(window.positions.size(), glide.steps.size() + 1);
    for (size_t i = 0; i < glide.steps.size(); ++i)
        EXPECT_EQ(window.positions[i], glide.steps[i]);
    for (qreal opacity : window.opacities)
        EXPECT_DOUBLE_EQ(opacity, 1.0);
}

TEST(MoveToScreenCenter, WithinOneStepOnlyPlacesTheWindow)
{
    MoveRecorder window;
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint target = pv::ScreenCenterSteps({}, screen, QSize(100, 50), 10, 10).target;
    window.setGeometry(QRect(target + QPoint(-4, -200), QSize(100, 50)));
    window.show();
    window.positions.clear();

    MoveToScreenCenter(&window, 100, 50, 10, 10);

    EXPECT_EQ(window.pos(), target);
    EXPECT_EQ(window.positions.size(), 1u);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
}

TEST(MoveToScreenCenter, CentresAGivenSizeNotTheWindowSize)
{
    // The manager passes half the sticker's picture: the corner ends where
    // that smaller rectangle would be centred.
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    window.setGeometry(0, 0, 225, 160);
    window.show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    MoveToScreenCenter(&window, 225 / 2, 160 / 2, 10, 10);
    EXPECT_EQ(window.pos(), QPoint(screen.left() + (screen.width() - 112) / 2,
                                   screen.top() + (screen.height() - 80) / 2));
    EXPECT_EQ(window.size(), QSize(225, 160));
}

} // namespace

// The manager and the help viewer stay above the notes while the program has
// the focus, and are ordinary windows while another program has it.
TEST(KeepAboveNotesWhileActive, OnAtEachActivationOffWhenAnotherProgramTakesTheFocus)
{
    QWidget window;
    pv::KeepAboveNotesWhileActive(&window);
    window.show();
    auto above = [&] {
        const bool widget = window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        EXPECT_EQ(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), widget) << "out of step";
        return widget;
    };
    EXPECT_TRUE(above()) << "it opens above";
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(above());
    EXPECT_TRUE(window.isVisible()) << "changed in place";
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    EXPECT_TRUE(above());
    // Another of the program's windows taking the focus changes nothing.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(above());
    pv::SetStayOnTopInPlace(&window, false);
    EXPECT_FALSE(above());

    // Made but not shown: the hint stays, as a change would make Qt recreate
    // the native window at its showing and drop the states set on it.
    QWidget hidden;
    pv::KeepAboveNotesWhileActive(&hidden);
    const WId id = hidden.winId();
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(hidden.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(hidden.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    hidden.show();
    EXPECT_EQ(hidden.winId(), id);
}
