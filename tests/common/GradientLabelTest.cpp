// Gradient bands and the gradient label's painting, sizing and accelerator.
#include "common/GradientLabel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The channels are chosen for their rounding. Over 255 bands there are 254 steps, so red rises by
// exactly 1 per band, green by one half, which lands on a tie at each odd band, and blue stays at
// 0.
const QColor kBegin(0, 0, 0);
const QColor kEnd(254, 127, 0);

// Rounds halves away from zero, computed independently of MulDiv.
int Nearest(int a, int b, int c)
{
    // The product is formed in double, so it cannot overflow an int. For example 1 * 127 / 254 is
    // 0.5 and gives 1. The divisor must not be zero.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

TEST(MulDiv, RoundsHalvesAwayFromZero)
{
    // Ties go outwards on both sides: 3 * 5 / 2 is 7.5 and gives 8, and with -5 it gives -8. A
    // zero divisor yields -1, which callers cannot tell from a real quotient of -1.
    const struct {
        int a, b, c, result;
    } cases[] = {
        {1, 1, 2, 1},   {1, -1, 2, -1}, {-1, 1, 2, -1}, {-1, -1, 2, 1},  {3, 5, 2, 8},
        {3, -5, 2, -8}, {1, 1, 3, 0},   {2, 1, 3, 1},   {1, -1, 3, 0},   {2, -1, 3, -1},
        {1, 1, -2, -1}, {5, 7, 0, -1},  {0, 9, 4, 0},   {254, 254, 254, 254},
        {7, -255, 254, -7},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pv::MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
    }
}

TEST(GradientBands, ShortVerticalHeaderGetsOneBandPerPixel)
{
    // With 34 rows and 255 colours the height limits the number of bands. Colours are spread over
    // 33 steps so that the last band reaches kEnd exactly: band 1 has red 254 / 33 = 7.7, so 8,
    // and green 127 / 33 = 3.8, so 4.
    const auto bands = pv::GradientBands(QRect(0, 0, 345, 34), kBegin, kEnd, fdTopToBottom, 255);
    ASSERT_EQ(bands.size(), 34u);
    for (int i = 0; i < 34; ++i) {
        EXPECT_EQ(bands[i].rect, QRect(0, i, 345, 1)) << i;
        EXPECT_EQ(bands[i].color, QColor(Nearest(i, 254, 33), Nearest(i, 127, 33), 0)) << i;
    }
    EXPECT_EQ(bands.front().color, kBegin);
    EXPECT_EQ(bands.back().color, kEnd);
}

TEST(GradientBands, LongHorizontalHeaderGets255BandsAndAStripOfTheEndColour)
{
    // 309 / 255 gives one pixel per band and leaves 54 pixels. These form a 256th rectangle in the
    // end colour, starting at x = 255.
    const auto bands = pv::GradientBands(QRect(0, 0, 309, 34), kBegin, kEnd, fdLeftToRight, 255);
    ASSERT_EQ(bands.size(), 256u);
    for (int i = 0; i < 255; ++i) {
        EXPECT_EQ(bands[i].rect, QRect(i, 0, 1, 34)) << i;
        EXPECT_EQ(bands[i].color,
                  QColor(Nearest(i, 254, 254), Nearest(i, 127, 254), 0))
            << i;
    }
    EXPECT_EQ(bands[254].color, kEnd);
    EXPECT_EQ(bands[255].rect, QRect(255, 0, 54, 34));
    EXPECT_EQ(bands[255].color, kEnd);
}

TEST(GradientBands, WiderBandsWhenLongerThanTheColourCount)
{
    // 600 / 255 = 2 pixels per band, remainder 90.
    const auto bands = pv::GradientBands(QRect(10, 5, 600, 3), kBegin, kEnd, fdLeftToRight, 255);
    ASSERT_EQ(bands.size(), 256u);
    EXPECT_EQ(bands[0].rect, QRect(10, 5, 2, 3));
    // Band 254 starts 254 * 2 = 508 pixels in, and the strip at 255 * 2 = 510 covers the last 90
    // of the 600. The rectangle's own origin of 10, 5 is added to each band.
    EXPECT_EQ(bands[254].rect, QRect(10 + 508, 5, 2, 3));
    EXPECT_EQ(bands[255].rect, QRect(10 + 510, 5, 90, 3));
}

TEST(GradientBands, OnePixelIsTheFarColour)
{
    // A single band has no steps to spread the colours over, so it takes the colour the direction
    // ends with: kEnd for the forward directions and kBegin for the reversed ones.
    const struct {
        TFillDirection direction;
        QRect rect;
        QColor colour;
    } cases[] = {
        {fdTopToBottom, QRect(0, 0, 20, 1), kEnd},
        {fdLeftToRight, QRect(0, 0, 1, 20), kEnd},
        {fdBottomToTop, QRect(0, 0, 20, 1), kBegin},
        {fdRightToLeft, QRect(0, 0, 1, 20), kBegin},
    };
    for (const auto &c : cases) {
        const auto bands = pv::GradientBands(c.rect, kBegin, kEnd, c.direction, 255);
        ASSERT_EQ(bands.size(), 1u) << c.direction;
        EXPECT_EQ(bands[0].rect, c.rect) << c.direction;
        EXPECT_EQ(bands[0].color, c.colour) << c.direction;
    }
}

TEST(GradientBands, ReversedDirectionsStartFromTheEndColour)
{
    // Bands are listed from the top whatever the direction, so a bottom-to-top fill has kEnd in
    // front. 300 / 255 gives one row per band and leaves 45 rows for the strip at y = 255.
    const auto up = pv::GradientBands(QRect(0, 0, 10, 300), kBegin, kEnd, fdBottomToTop, 255);
    ASSERT_EQ(up.size(), 256u);
    EXPECT_EQ(up.front().rect.top(), 0);
    EXPECT_EQ(up.front().color, kEnd);      // top
    EXPECT_EQ(up[254].color, kBegin);
    EXPECT_EQ(up.back().rect, QRect(0, 255, 10, 45));
    EXPECT_EQ(up.back().color, kBegin);     // the bottom strip is the begin colour

    // 50 columns give 49 steps. Band 1 has red 254 - 5.2, so 249, and green 127 - 2.6, so 124.
    const auto left = pv::GradientBands(QRect(0, 0, 50, 10), kBegin, kEnd, fdRightToLeft, 255);
    ASSERT_EQ(left.size(), 50u);
    EXPECT_EQ(left.front().color, kEnd);
    EXPECT_EQ(left.back().color, kBegin);
    // Negative deltas round halves away from zero as well.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(left[i].color, QColor(254 + Nearest(i, -254, 49), 127 + Nearest(i, -127, 49), 0))
            << i;
}

TEST(GradientBands, EqualColoursAndFewColours)
{
    const QColor grey(128, 128, 128);
    for (const auto &band : pv::GradientBands(QRect(0, 0, 100, 10), grey, grey, fdLeftToRight, 255))
        EXPECT_EQ(band.color, grey);

    // With fewer than two colours there is no gradient, and the whole rectangle becomes one band
    // in the begin colour. This differs from the one-pixel case, which takes the far colour.
    for (int colours : {0, 1, -5}) {
        const auto bands = pv::GradientBands(QRect(3, 4, 100, 10), kBegin, kEnd, fdLeftToRight, colours);
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_EQ(bands[0].rect, QRect(3, 4, 100, 10));
        EXPECT_EQ(bands[0].color, kBegin);
    }
    // Two colours: two halves and a one-pixel strip.
    const auto two = pv::GradientBands(QRect(0, 0, 9, 1), kBegin, kEnd, fdLeftToRight, 2);
    ASSERT_EQ(two.size(), 3u);
    // 9 / 2 gives 4 pixels per band. The second band already has the end colour, and the pixel
    // left over at x = 8 becomes the strip.
    EXPECT_EQ(two[0].rect, QRect(0, 0, 4, 1));
    EXPECT_EQ(two[1].rect, QRect(4, 0, 4, 1));
    EXPECT_EQ(two[1].color, kEnd);
    EXPECT_EQ(two[2].rect, QRect(8, 0, 1, 1));

    // A rectangle without width gives an empty list, not a band of zero size. A default QRect is
    // such a rectangle too.
    EXPECT_TRUE(pv::GradientBands(QRect(0, 0, 0, 10), kBegin, kEnd, fdLeftToRight, 255).empty());
    EXPECT_TRUE(pv::GradientBands(QRect(), kBegin, kEnd, fdLeftToRight, 255).empty());
}

TEST(FillGradient, PaintsTheBands)
{
    // The image is larger than the filled rectangle, so magenta remains around it and shows any
    // painting outside the bounds.
    QImage image(40, 6, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        // The inner block destroys the painter, which ends the painting before the pixels are
        // read.
        QPainter painter(&image);
        FillGradient(painter, QRect(2, 1, 30, 4), kBegin, kEnd, fdLeftToRight, 255);
    }
    EXPECT_EQ(image.pixelColor(0, 2), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(2, 0), QColor(Qt::magenta));
    // The rectangle covers x 2 to 31 and y 1 to 4. Its 30 columns get one band each, so the two
    // end colours sit at opposite corners and x = 32 and y = 5 lie just outside.
    EXPECT_EQ(image.pixelColor(2, 1), kBegin);
    EXPECT_EQ(image.pixelColor(31, 4), kEnd);
    EXPECT_EQ(image.pixelColor(32, 4), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(31, 5), QColor(Qt::magenta));
}

// Paints the widget on a magenta sheet without its window background.
QImage Render(QWidget &widget)
{
    // The widget need not be shown for this: render() also paints hidden widgets, and the labels
    // in LabelTest are never shown.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Height of one line of text as the label draws it.
int LineHeight(const QFont &font)
{
    // The rectangle and alignment flags make this the height of a laid-out line, not of the ink of
    // the letters, so it can be compared with the label's own height.
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Hg"))
        .height();
}

// Gives the smallest rectangle around the pixels of exactly this colour, or a null QRect if there
// are none, so comparing with QRect() means that the colour does not occur. Exact matching needs
// text drawn without antialiasing.
QRect InkOf(const QImage &image, const QColor &colour)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The counterpart of InkOf: the bounds of whatever differs from the background, in any colour.
QRect InkNotOf(const QImage &image, const QColor &background)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

class LabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFont font(QStringLiteral("DejaVu Sans"), 10);
        // Antialiased edges would blend the text with its background, and InkOf would miss the
        // blended pixels.
        font.setStyleStrategy(QFont::NoAntialias);
        m_label.setFont(font);
        QPalette colours = m_label.palette();
        // Each role gets a colour of its own so that pixels can be traced back to it: red for the
        // caption, green for the highlight and blue for the shadow of a disabled one. Dark and
        // Base also supply the gradient colours until these are set.
        colours.setColor(QPalette::WindowText, Qt::red);
        colours.setColor(QPalette::Light, Qt::green);
        colours.setColor(QPalette::Dark, Qt::blue);
        colours.setColor(QPalette::Base, Qt::white);
        m_label.setPalette(colours);
    }

    // The caption's ink with the gradient switched off.
    QRect CaptionInk()
    {
        // The label stays transparent after this call, so later renders in the same test have no
        // gradient either.
        m_label.SetTransparent(true);
        return InkNotOf(Render(m_label), Qt::magenta);
    }

    TGradientLabel m_label;
};

TEST_F(LabelTest, NewLabelDefaults)
{
    // A fresh label is used because SetUp has already changed the font and palette of m_label.
    TGradientLabel label;
    EXPECT_EQ(label.size(), QSize(150, 17));
    EXPECT_EQ(label.Alignment(), Qt::AlignLeft);
    EXPECT_FALSE(label.AutoSize());
    EXPECT_EQ(label.Layout(), tlCenter);
    EXPECT_FALSE(label.WordWrap());
    EXPECT_TRUE(label.ShowAccelChar());
    EXPECT_EQ(label.BeginColor(), label.palette().color(QPalette::Dark));
    EXPECT_EQ(label.EndColor(), label.palette().color(QPalette::Base));
    EXPECT_EQ(label.Direction(), fdLeftToRight);
    EXPECT_EQ(label.Margine(), 5);
    EXPECT_EQ(label.FocusControl(), nullptr);
    EXPECT_FALSE(label.Transparent());
    EXPECT_TRUE(label.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST_F(LabelTest, DefaultColoursFollowThePaletteUntilSet)
{
    QPalette colours = m_label.palette();
    colours.setColor(QPalette::Dark, QColor(1, 2, 3));
    m_label.setPalette(colours);
    EXPECT_EQ(m_label.BeginColor(), QColor(1, 2, 3));
    // From here on the begin colour no longer follows the palette, as the next palette change
    // shows. The end colour was never set and still comes from Base.
    m_label.SetBeginColor(Qt::white);
    colours.setColor(QPalette::Dark, QColor(4, 5, 6));
    m_label.setPalette(colours);
    EXPECT_EQ(m_label.BeginColor(), QColor(Qt::white));
    EXPECT_EQ(m_label.EndColor(), QColor(Qt::white)); // Base of the test palette
}

TEST_F(LabelTest, PaintsTheSettingsHeaderGradient)
{
    m_label.resize(309, 34);
    m_label.SetBeginColor(kBegin);
    m_label.SetEndColor(kEnd);
    const QImage image = Render(m_label);
    const auto bands = pv::GradientBands(m_label.rect(), kBegin, kEnd, fdLeftToRight, 255);
    for (int x = 0; x < 309; ++x) {
        // Columns 0 to 254 have one band each, and the remaining 54 are the strip in the end
        // colour. The label has no caption that could cover the sampled rows.
        const QColor expected = x < 255 ? bands[x].color : kEnd;
        EXPECT_EQ(image.pixelColor(x, 0), expected) << x;
        EXPECT_EQ(image.pixelColor(x, 33), expected) << x;
    }
}

TEST_F(LabelTest, PaintsEveryDirection)
{
    // At 100x34 both sides are shorter than 255, so each band is one pixel thick and the outermost
    // pixels have the exact begin and end colours.
    const struct {
        TFillDirection direction;
        QPoint beginAt, endAt;
    } cases[] = {
        {fdLeftToRight, {0, 10}, {99, 10}},
        {fdRightToLeft, {99, 10}, {0, 10}},
        {fdTopToBottom, {50, 0}, {50, 33}},
        {fdBottomToTop, {50, 33}, {50, 0}},
    };
    m_label.resize(100, 34);
    m_label.SetBeginColor(kBegin);
    m_label.SetEndColor(kEnd);
    for (const auto &c : cases) {
        m_label.SetDirection(c.direction);
        const QImage image = Render(m_label);
        EXPECT_EQ(image.pixelColor(c.beginAt), kBegin) << c.direction;
        EXPECT_EQ(image.pixelColor(c.endAt), kEnd) << c.direction;
    }
}

TEST_F(LabelTest, EqualColoursGiveAPlainFill)
{
    m_label.resize(120, 20);
    m_label.SetBeginColor(QColor(10, 200, 30));
    m_label.SetEndColor(QColor(10, 200, 30));
    EXPECT_EQ(InkNotOf(Render(m_label), QColor(10, 200, 30)), QRect());
}

TEST_F(LabelTest, TransparentDrawsOnlyTheCaption)
{
    m_label.resize(150, 20);
    m_label.SetTransparent(true);
    // The attribute promises Qt that the widget covers its whole area. A transparent label cannot
    // keep that promise, and what lies behind it would not be repainted.
    EXPECT_FALSE(m_label.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(InkNotOf(Render(m_label), Qt::magenta), QRect());

    m_label.SetCaption(QStringLiteral("Network"));
    const QImage image = Render(m_label);
    const QRect ink = InkNotOf(image, Qt::magenta);
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_EQ(InkOf(image, Qt::red), ink); // nothing but the text colour
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(149, 19), QColor(Qt::magenta));
}

TEST_F(LabelTest, MarginMovesLeftAndRightCaptionsButNotCentredOnes)
{
    m_label.resize(200, 20);
    m_label.SetCaption(QStringLiteral("Attachments"));
    // Raising the margin from 5 to 15 moves the ink 10 pixels away from the aligned edge: to the
    // right for left alignment, to the left for right alignment. The ink keeps its size, so
    // nothing is clipped.
    const struct {
        Qt::Alignment alignment;
        int shift; // ink movement when the margin grows by 10
    } cases[] = {{Qt::AlignLeft, 10}, {Qt::AlignRight, -10}, {Qt::AlignHCenter, 0}};
    for (const auto &c : cases) {
        m_label.SetAlignment(c.alignment);
        m_label.SetMargine(5);
        const QRect near = CaptionInk();
        m_label.SetMargine(15);
        const QRect far = CaptionInk();
        EXPECT_EQ(far.left() - near.left(), c.shift) << c.alignment;
        EXPECT_EQ(far.size(), near.size());
    }
    m_label.SetAlignment(Qt::AlignLeft);
    m_label.SetMargine(0);
    const QRect flush = CaptionInk();
    m_label.SetAlignment(Qt::AlignRight);
    const QRect right = CaptionInk();
    // With no margin the ink should touch the edges, at columns 0 and 199. Two pixels of tolerance
    // allow for the blank space that belongs to the glyphs themselves.
    EXPECT_LE(flush.left(), 2);
    EXPECT_GE(right.right(), 197);
}

TEST_F(LabelTest, LayoutPlacesTheCaptionVertically)
{
    m_label.resize(150, 40);
    m_label.SetCaption(QStringLiteral("Settings"));
    // The free height below one line of text. Bottom layout moves the caption down by all of it
    // and centre layout by half, rounded down by the integer division.
    const int spare = 40 - LineHeight(m_label.font());
    m_label.SetLayout(tlTop);
    const QRect top = CaptionInk();
    m_label.SetLayout(tlCenter);
    const QRect centre = CaptionInk();
    m_label.SetLayout(tlBottom);
    const QRect bottom = CaptionInk();
    EXPECT_EQ(bottom.top() - top.top(), spare);
    EXPECT_EQ(centre.top() - top.top(), spare / 2);
    EXPECT_EQ(centre.left(), top.left());
}

// Records where the caption is drawn.
class RecordingLabel : public TGradientLabel
{
public:
    using TGradientLabel::TGradientLabel;
    // The rectangle of the latest call that really drew. Calls that only measure leave it alone,
    // so sizing the label cannot overwrite it.
    QRect drawnAt;
    QRect DrawCaption(QPainter *painter, QRect rect, int flags, bool measure) override
    {
        if (!measure)
            drawnAt = rect;
        return TGradientLabel::DrawCaption(painter, rect, flags, measure);
    }
};

TEST(GradientLabelLayout, MovesTheCaptionRectangleByTheSpareHeight)
{
    RecordingLabel label(QStringLiteral("Hg"));
    const int line = LineHeight(label.font());
    // The offset is the spare height, halved for the centre: 11 / 2 gives 5 and -3 / 2 gives -1. A
    // label lower than its text thus moves the caption up. The rectangle is shifted but keeps the
    // label's full size.
    const struct {
        int height;
        TTextLayout layout;
        int offset;
    } cases[] = {
        {line + 11, tlTop, 0},
        {line + 11, tlCenter, 5},
        {line + 11, tlBottom, 11},
        {line - 3, tlCenter, -1}, // rounds towards zero
        {line - 3, tlBottom, -3},
        {line - 3, tlTop, 0},
    };
    for (const auto &c : cases) {
        label.resize(150, c.height);
        label.SetLayout(c.layout);
        // Rendering is what makes the label call DrawCaption. The image itself is not needed.
        Render(label);
        EXPECT_EQ(label.drawnAt, QRect(0, c.offset, 150, c.height))
            << c.height << " layout " << c.layout;
    }
}

TEST_F(LabelTest, DisabledLeftCaptionIsEngraved)
{
    m_label.resize(150, 20);
    m_label.SetCaption(QStringLiteral("Alarm"));
    // Taken before the label is disabled, as the reference position. It also switches the gradient
    // off, so blue and green in the next image can come from the caption copies alone.
    const QRect enabled = CaptionInk();
    m_label.setEnabled(false);
    const QImage image = Render(m_label);
    const QRect shadow = InkOf(image, Qt::blue);
    const QRect highlight = InkOf(image, Qt::green);
    EXPECT_EQ(InkOf(image, Qt::red), QRect());
    // The shadow copy sits where the enabled caption is; the highlight copy
    // one pixel down and right, partly covered by the shadow.
    EXPECT_EQ(shadow, enabled);
    EXPECT_EQ(highlight.right(), enabled.right() + 1);
    EXPECT_EQ(highlight.bottom(), enabled.bottom() + 1);
    EXPECT_LE(highlight.left(), enabled.left() + 1);
}

TEST_F(LabelTest, DisabledCentredCaptionMovesByTheMargin)
{
    m_label.resize(150, 20);
    m_label.SetCaption(QStringLiteral("Send Sticker"));
    m_label.SetAlignment(Qt::AlignHCenter);
    m_label.SetMargine(7);
    const QRect enabled = CaptionInk();
    m_label.setEnabled(false);
    const QImage image = Render(m_label);
    const QRect shadow = InkOf(image, Qt::blue);
    const QRect highlight = InkOf(image, Qt::green);
    // Disabled, the centred caption is drawn 7 pixels, the whole margin, further left than when
    // enabled. The highlight is still offset from the shadow by one pixel each way.
    EXPECT_EQ(shadow, enabled.translated(-7, 0));
    EXPECT_EQ(highlight.right(), shadow.right() + 1);
    EXPECT_EQ(highlight.bottom(), shadow.bottom() + 1);
}

TEST_F(LabelTest, AccelCharIsHiddenOnlyWhenShown)
{
    m_label.resize(200, 20);
    m_label.SetCaption(QStringLiteral("AB"));
    const int plain = CaptionInk().width();
    m_label.SetCaption(QStringLiteral("A&&B"));
    const int withLiteral = CaptionInk().width();
    m_label.SetCaption(QStringLiteral("&AB"));
    const int withAccel = CaptionInk().width();
    m_label.SetShowAccelChar(false);
    const int shownAmpersand = CaptionInk().width();
    EXPECT_GT(withLiteral, plain); // "&&" is one ampersand
    // The marker itself takes no room. The extra pixel allows for the underline under the A, which
    // may reach beyond the letter.
    EXPECT_LE(withAccel, plain + 1);
    EXPECT_GT(shownAmpersand, plain);
}

TEST_F(LabelTest, AutoSizeWithEmptyCaptionIsOneLineHigh)
{
    m_label.SetAutoSize(true);
    EXPECT_EQ(m_label.height(), LineHeight(m_label.font()));
    // The width exceeds the default margin of 5, so an empty caption does not shrink the label to
    // its margin alone.
    EXPECT_GT(m_label.width(), 5);
    // A lone marker leaves no visible character and is sized like an empty caption.
    m_label.SetCaption(QStringLiteral("&"));
    EXPECT_EQ(m_label.height(), LineHeight(m_label.font()));
}

TEST_F(LabelTest, AutoSizeFitsTheCaptionAndFollowsFontAndText)
{
    QWidget parent;
    m_label.setParent(&parent);
    m_label.move(20, 30);
    m_label.SetCaption(QStringLiteral("Settings"));
    m_label.SetAutoSize(true);
    const QFontMetrics metrics(m_label.font());
    EXPECT_EQ(m_label.pos(), QPoint(20, 30));
    EXPECT_EQ(m_label.height(), LineHeight(m_label.font()));
    // The 5 is the default margin, which is added to the width of the text.
    EXPECT_GE(m_label.width(), metrics.horizontalAdvance(QStringLiteral("Settings")) + 5);
    const QRect ink = CaptionInk();
    EXPECT_TRUE(m_label.rect().contains(ink));

    const int before = m_label.width();
    // With automatic sizing on, a new caption or font resizes the label by itself, without another
    // call to SetAutoSize.
    m_label.SetCaption(QStringLiteral("Settings and more"));
    EXPECT_GT(m_label.width(), before);
    QFont bigger = m_label.font();
    bigger.setPointSize(20);
    m_label.setFont(bigger);
    EXPECT_EQ(m_label.height(), LineHeight(bigger));
    // m_label is a member of the fixture. If it were still a child when parent is destroyed,
    // QWidget would delete it, and the fixture would destroy it a second time.
    m_label.setParent(nullptr);
}

TEST_F(LabelTest, AutoSizeKeepsTheRightEdgeOfRightAlignedCaptions)
{
    QWidget parent;
    m_label.setParent(&parent);
    m_label.setGeometry(100, 0, 150, 17);
    m_label.SetAlignment(Qt::AlignRight);
    m_label.SetCaption(QStringLiteral("Network"));
    const QRect wide = CaptionInk();
    m_label.SetAutoSize(true);
    // The label started at x = 100 with a width of 150, so its right edge is 100 + 150 - 1 = 249.
    // Shrinking must therefore move its left edge to the right.
    EXPECT_EQ(m_label.geometry().right(), 249);
    EXPECT_LT(m_label.width(), 150);
    // The whole caption stays visible, with the margin at the right.
    const QRect ink = CaptionInk();
    EXPECT_EQ(ink.size(), wide.size());
    // Both sides are in the parent's coordinates: the label was at x = 100 when wide was measured
    // and is at m_label.x() now.
    EXPECT_EQ(ink.right() + m_label.x(), wide.right() + 100);
    EXPECT_GE(ink.left(), 0);
    m_label.setParent(nullptr);
}

TEST_F(LabelTest, AutoSizeWithWordWrapGrowsInHeight)
{
    m_label.resize(60, 17);
    m_label.SetCaption(QStringLiteral("one two three four five six"));
    m_label.SetWordWrap(true);
    m_label.SetAutoSize(true);
    EXPECT_GT(m_label.height(), LineHeight(m_label.font()));
    // The text wraps at the width the label had before, 60 pixels, and the margin of 5 may come on
    // top.
    EXPECT_LE(m_label.width(), 60 + 5);
}

TEST_F(LabelTest, AutoSizeOffLeavesTheSize)
{
    m_label.SetCaption(QStringLiteral("A much longer caption than the control"));
    QFont bigger = m_label.font();
    bigger.setPointSize(20);
    m_label.setFont(bigger);
    EXPECT_EQ(m_label.size(), QSize(150, 17));
}

class AcceleratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The label and both edits are children of m_window, which deletes them. The raw pointers
        // here do not own them.
        m_label = new TGradientLabel(QStringLiteral("&Name"), &m_window);
        m_edit = new QLineEdit(&m_window);
        m_other = new QLineEdit(&m_window);
        m_edit->move(0, 30);
        m_other->move(0, 60);
        m_label->SetFocusControl(m_edit);
        m_window.resize(200, 100);
        m_window.show();
        m_window.activateWindow();
        // A widget has the keyboard focus only while its window is active, so the focus checks
        // must wait for the activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        // Starting in the other edit means that m_edit can gain the focus only through the
        // accelerator.
        m_other->setFocus();
        ASSERT_TRUE(m_other->hasFocus());
    }

    QWidget m_window;
    TGradientLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
    QLineEdit *m_other = nullptr;
};

TEST_F(AcceleratorTest, AltLetterFocusesTheFocusControl)
{
    // The key goes to the window, not to the label, as it would when the user is typing in another
    // field.
    QTest::keyClick(&m_window, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(m_edit->hasFocus());
}

TEST_F(AcceleratorTest, DoesNothingWhenSwitchedOffOrDisabled)
{
    // Three conditions are tried one at a time: accelerators off, label disabled, focus control
    // disabled. Each is undone before the next, so one alone has to keep the focus where it is.
    m_label->SetShowAccelChar(false);
    QTest::keyClick(&m_window, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(m_other->hasFocus());

    m_label->SetShowAccelChar(true);
    m_label->setEnabled(false);
    QTest::keyClick(&m_window, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(m_other->hasFocus());

    m_label->setEnabled(true);
    m_edit->setEnabled(false);
    QTest::keyClick(&m_window, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(m_other->hasFocus());
}

TEST_F(AcceleratorTest, FollowsCaptionChanges)
{
    // The marker moves from N to E. The old letter is tried first, because after Alt+E the focus
    // is already in m_edit and a stale Alt+N would go unnoticed.
    m_label->SetCaption(QStringLiteral("N&ew name"));
    QTest::keyClick(&m_window, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(m_other->hasFocus());
    QTest::keyClick(&m_window, Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(m_edit->hasFocus());
}

TEST_F(AcceleratorTest, ForgetsADestroyedFocusControl)
{
    // Deleting the edit also takes it out of m_window, so it is not deleted twice. The label must
    // drop its pointer by itself, since nobody calls SetFocusControl here.
    delete m_edit;
    m_edit = nullptr;
    EXPECT_EQ(m_label->FocusControl(), nullptr);
    QTest::keyClick(&m_window, Qt::Key_N, Qt::AltModifier); // must not crash
    EXPECT_TRUE(m_other->hasFocus());
}

} // namespace
