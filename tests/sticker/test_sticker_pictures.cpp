// The sticker pictures: sizes, reference pixels, the white areas that make
// the window's shape, recolouring through the per-hue cache, and the icons.
#include "sticker/StickerPictures.h"

#include "common/WindowUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pv::StickerPicture;
using pv::StickerPictures;

// Checks the sticker pictures against fixed sizes, pixels and outlines, and then what is derived
// from them: recoloured copies, window shapes, pixmaps, colour schemes and icons. White stands for
// background, so the runs of non-white pixels give the outline, which a change of hue must not
// alter. Tests that count cached hues build a StickerPictures of their own, since the shared
// instance keeps what other tests asked for. The comparison masks out alpha, so white counts as
// white at any opacity.
bool IsWhite(QRgb c)
{
    return (c & 0xFFFFFFu) == 0xFFFFFFu;
}

// Horizontal runs of non-white pixels per row: the window shape the way a
// region is built from the picture.
std::vector<std::vector<std::pair<int, int>>> Runs(const QImage &img)
{
    // One entry per row, left empty when the row is all white.
    std::vector<std::vector<std::pair<int, int>>> rows(img.height());
    for (int y = 0; y < img.height(); ++y) {
        int x = 0;
        while (x < img.width()) {
            // The width is tested before the pixel in both loops, so no pixel past the end of the
            // row is read.
            while (x < img.width() && IsWhite(img.pixel(x, y)))
                ++x;
            const int start = x;
            while (x < img.width() && !IsWhite(img.pixel(x, y)))
                ++x;
            // After trailing white, start equals the width and no run is added. Ends are
            // inclusive: a full row of 225 pixels gives {0, 224}.
            if (x > start)
                rows[y].push_back({start, x - 1});
        }
    }
    return rows;
}

QImage Original(StickerPicture p)
{
    return StickerPictures::instance().original(p);
}

TEST(StickerPictures, EveryPictureHasItsSize)
{
    const struct
    {
        StickerPicture picture;
        QSize size;
    } cases[] = {
        {StickerPicture::FullBody, {225, 160}}, {StickerPicture::RollBody, {238, 48}},
        {StickerPicture::BtnClose, {16, 16}},   {StickerPicture::BtnSlide, {16, 16}},
        {StickerPicture::BtnTop, {16, 16}},     {StickerPicture::BtnRoll, {16, 16}},
        {StickerPicture::BtnSys, {16, 16}},     {StickerPicture::AlarmImage, {14, 14}},
        {StickerPicture::AttachImage, {14, 14}}, {StickerPicture::ClipUp, {7, 4}},
    };
    for (const auto &c : cases) {
        const QImage img = Original(c.picture);
        ASSERT_FALSE(img.isNull()) << static_cast<int>(c.picture);
        EXPECT_EQ(img.size(), c.size) << static_cast<int>(c.picture);
        // Without alpha, the background can be told only by its white colour, which the shape and
        // the transparent pixmaps rely on.
        EXPECT_FALSE(img.hasAlphaChannel()) << static_cast<int>(c.picture);
    }
    const QImage clip = Original(StickerPicture::AttachImage);
    // The pixels of this picture are indexes into a colour table, so its format and table size are
    // pinned besides its dimensions.
    EXPECT_EQ(clip.format(), QImage::Format_Indexed8);
    EXPECT_EQ(clip.colorCount(), 256);
}

TEST(StickerPictures, ReferencePixels)
{
    const QImage full = Original(StickerPicture::FullBody);
    EXPECT_EQ(full.pixel(pv::FullBodySamplePoint), qRgb(246, 226, 144));
    // For 225 by 160 pixels this is the point (75, 53), as the divisions drop the remainder.
    EXPECT_EQ(full.pixel(full.width() / 3, full.height() / 3), qRgb(246, 226, 144));
    // The corner is the same paper in a darker shade, so one flat colour would not pass.
    EXPECT_EQ(full.pixel(0, 0), qRgb(199, 180, 99));
    const QImage roll = Original(StickerPicture::RollBody);
    EXPECT_EQ(roll.pixel(pv::RollBodySamplePoint), qRgb(217, 198, 120));
}

TEST(StickerPictures, FullBodyIsYellowPaperWithoutWhite)
{
    const QImage full = Original(StickerPicture::FullBody);
    int darkerTopLeft = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x) {
            const QRgb c = full.pixel(x, y);
            // ASSERT ends the test at the first bad pixel; otherwise a wrong picture could report
            // up to 36000 of them.
            ASSERT_FALSE(IsWhite(c)) << x << "," << y;
            // RgbToHls is called without pv:: and is found through its argument or an enclosing
            // scope; the hue, lightness and saturation are whole numbers compared with fixed
            // bands.
            const pv::HlsTriple hls = RgbToHls({qRed(c), qGreen(c), qBlue(c)});
            // One yellow throughout, so a hue turn keeps the shading.
            ASSERT_GE(hls.hue, 30) << x << "," << y;
            ASSERT_LE(hls.hue, 40) << x << "," << y;
            ASSERT_GT(hls.saturation, 60) << x << "," << y;
        }
    // Darker towards the top left: compare the mean lightness of two patches.
    auto mean = [&](int x0, int y0) {
        int sum = 0;
        // Ten rows of ten pixels make 100 samples, hence the division by 100 below.
        for (int y = y0; y < y0 + 10; ++y)
            for (int x = x0; x < x0 + 10; ++x)
                sum += qGray(full.pixel(x, y));
        return sum / 100;
    };
    // The patches cover columns 25 to 34 at rows 25 to 34, and columns 120 to 129 at rows 90 to
    // 99. A mean over each keeps the paper's grain from deciding the result.
    darkerTopLeft = mean(25, 25) < mean(120, 90);
    EXPECT_TRUE(darkerTopLeft);
    // The whole picture is the window: one full-width run per row.
    for (const auto &row : Runs(full))
        ASSERT_EQ(row, (std::vector<std::pair<int, int>>{{0, 224}}));
}

TEST(StickerPictures, RolledBodyOutline)
{
    const QImage roll = Original(StickerPicture::RollBody);
    // The runs are taken once and then indexed by row; the last column of the picture is 237.
    const auto runs = Runs(roll);
    // Caption strip: 13 white columns, then paper to the right edge.
    for (int y = 0; y < pv::CaptionBarHeight; ++y)
        ASSERT_EQ(runs[y], (std::vector<std::pair<int, int>>{{pv::RollShift, 237}})) << "row " << y;
    // Roll: one run per row, full width in the middle, rounded at both ends
    // (shorter towards the top and bottom rows, never growing again).
    const int mid = (20 + 47) / 2;
    // Exactly one run is required before the checks below call front(), which is undefined on an
    // empty row.
    for (int y = 20; y < 48; ++y)
        ASSERT_EQ(runs[y].size(), 1u) << "row " << y;
    // Rows 20 to 47 are 28 rows, so there are two middle ones: (20 + 47) / 2 gives 33, and 34 is
    // the other. Both must reach from edge to edge.
    EXPECT_EQ(runs[mid].front(), (std::pair<int, int>{0, 237}));
    EXPECT_EQ(runs[mid + 1].front(), (std::pair<int, int>{0, 237}));
    // Going down to the middle, the left end may only move left or stay, and the right end only
    // move right or stay.
    for (int y = 20; y < mid; ++y) {
        EXPECT_GE(runs[y].front().first, runs[y + 1].front().first) << "row " << y;
        EXPECT_LE(runs[y].front().second, runs[y + 1].front().second) << "row " << y;
    }
    // The loop stops at row 46 because each step compares with the row below, and 47 is the last
    // one.
    for (int y = mid + 1; y < 47; ++y) {
        EXPECT_LE(runs[y].front().first, runs[y + 1].front().first) << "row " << y;
        EXPECT_GE(runs[y].front().second, runs[y + 1].front().second) << "row " << y;
    }
    // The comparisons above allow equal rows, so a plain rectangle would pass them. These four
    // demand at least three white columns at each end of the first and last rows: 0 to 2 on the
    // left, 235 to 237 on the right.
    EXPECT_GT(runs[20].front().first, 2);
    EXPECT_LT(runs[20].front().second, 235);
    EXPECT_GT(runs[47].front().first, 2);
    EXPECT_LT(runs[47].front().second, 235);
}

TEST(StickerPictures, ButtonsHaveAWhiteBackground)
{
    for (StickerPicture p : pv::StickerButtonPictures) {
        const QImage img = Original(p);
        SCOPED_TRACE(static_cast<int>(p));
        // The bottom left pixel is the one KeyedTransparent takes its key colour from, so it has
        // to be background.
        EXPECT_TRUE(IsWhite(img.pixel(0, img.height() - 1)));
        int white = 0, drawn = 0;
        // The conditional yields the counter itself, not a copy, so the increment lands on white
        // or drawn.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                (IsWhite(img.pixel(x, y)) ? white : drawn)++;
        EXPECT_GT(white, 0);
        // More than a quarter must be drawn: over 64 of the 256 pixels in a 16 by 16 button.
        EXPECT_GT(drawn, img.width() * img.height() / 4);
    }
    // The clip is 7 by 4, so (0, 3) is its bottom left pixel.
    EXPECT_TRUE(IsWhite(Original(StickerPicture::ClipUp).pixel(0, 3)));
}

TEST(StickerPictures, CaptionButtonsAreLightBlueSquaresWithAWhiteRing)
{
    for (StickerPicture p : {StickerPicture::BtnClose, StickerPicture::BtnSlide, StickerPicture::BtnTop,
                             StickerPicture::BtnRoll}) {
        const QImage img = Original(p);
        SCOPED_TRACE(static_cast<int>(p));
        // The ring shows only while the button is pressed.
        for (int i = 0; i < 16; ++i) {
            // One index walks all four edges at once: top, bottom, left and right. The corners are
            // simply tested twice.
            EXPECT_TRUE(IsWhite(img.pixel(i, 0)));
            EXPECT_TRUE(IsWhite(img.pixel(i, 15)));
            EXPECT_TRUE(IsWhite(img.pixel(0, i)));
            EXPECT_TRUE(IsWhite(img.pixel(15, i)));
        }
        // A point inside the ring, taken as the plain face of the button for the colour check.
        const QRgb face = img.pixel(3, 12);
        const pv::HlsTriple hls = RgbToHls({qRed(face), qGreen(face), qBlue(face)});
        EXPECT_GT(hls.hue, 130);
        EXPECT_LT(hls.hue, 160);
        EXPECT_GT(hls.lightness, 160);
    }
    // The four symbols differ.
    const QImage buttons[] = {Original(StickerPicture::BtnClose), Original(StickerPicture::BtnSlide),
                              Original(StickerPicture::BtnTop), Original(StickerPicture::BtnRoll)};
    // Starting b after a compares each of the six pairs once and no picture with itself.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(buttons[a], buttons[b]) << a << " " << b;
}

TEST(StickerPictures, RecolouredPicturesMatchRecolourBitmap)
{
    StickerPictures &pictures = StickerPictures::instance();
    // Walks the enumeration by number, so its values must run from 0 without gaps up to the count.
    for (int i = 0; i < pv::StickerPictureCount; ++i) {
        const auto p = static_cast<StickerPicture>(i);
        for (int hue : {0, 34, 35, 85, 127, 169, 212, 255}) {
            // The expected picture is computed afresh from the original, so the cached path is
            // measured against the direct one.
            const QImage want = RecolourBitmap(Original(p), hue);
            const QImage got = pictures.recoloured(p, hue);
            // QImage treats pictures of different formats as unequal, so the cached one is first
            // brought to the format of the expected one.
            ASSERT_EQ(got.convertToFormat(want.format()), want) << "picture " << i << " hue " << hue;
        }
    }
}

TEST(StickerPictures, RecolouringKeepsTheShapeForEveryHue)
{
    StickerPictures &pictures = StickerPictures::instance();
    for (StickerPicture p : {StickerPicture::FullBody, StickerPicture::RollBody}) {
        const auto shape = Runs(Original(p));
        // A paper pixel turned white would punch a hole in the window, and a white one that took
        // colour would add to it; either changes the runs.
        for (int hue = 0; hue < 256; ++hue)
            ASSERT_EQ(Runs(pictures.recoloured(p, hue)), shape) << "hue " << hue;
    }
    // Drops the many hues this test put into the shared instance, so they do not stay for the
    // tests after it.
    pictures.clearCache();
}

TEST(StickerPictures, BodyTakesTheStickerHue)
{
    StickerPictures &pictures = StickerPictures::instance();
    const struct
    {
        int hue;
        QRgb sample;
    } cases[] = {{0, qRgb(246, 147, 146)},  {35, qRgb(246, 229, 146)},  {85, qRgb(146, 246, 148)},
                 {127, qRgb(146, 247, 247)}, {169, qRgb(146, 148, 246)}, {255, qRgb(246, 149, 146)}};
    // The strongest and weakest channels stay near 246 and 146 while the hue decides which channel
    // is which. Hue 35 comes close to the original (246, 226, 144) but is not equal to it.
    for (const auto &c : cases)
        EXPECT_EQ(pictures.recoloured(StickerPicture::FullBody, c.hue).pixel(pv::FullBodySamplePoint), c.sample)
            << c.hue;
}

TEST(StickerPictures, CacheSharesOnePicturePerHue)
{
    StickerPictures pictures; // a private set, so the count below is ours
    const QImage a = pictures.recoloured(StickerPicture::FullBody, 40);
    const QImage b = pictures.recoloured(StickerPicture::FullBody, 40);
    // Hues wrap at 256, so 296 must find the entry made for 40.
    const QImage c = pictures.recoloured(StickerPicture::FullBody, 40 + 256);
    // Equal addresses mean one shared buffer. constBits() is needed here, since bits() on a shared
    // image would make a copy first.
    EXPECT_EQ(a.constBits(), b.constBits());
    EXPECT_EQ(a.constBits(), c.constBits());
    EXPECT_EQ(pictures.cachedHues(), 1);
    // Another hue is another picture over the same pixel indexes.
    const QImage other = pictures.recoloured(StickerPicture::FullBody, 41);
    // The key must differ although the pixel array may be the same: the hue sits in the colour
    // table.
    EXPECT_NE(other.cacheKey(), a.cacheKey());
    EXPECT_NE(other.pixel(pv::FullBodySamplePoint), a.pixel(pv::FullBodySamplePoint));

    // Asks for ten more hues than the cache may hold, so older entries have to leave.
    for (int hue = 0; hue < StickerPictures::CacheLimit + 10; ++hue)
        (void)pictures.recoloured(StickerPicture::BtnClose, hue);
    // The count stays at the limit instead of growing, and the hues 40 and 41 from above fall
    // under the same limit.
    EXPECT_EQ(pictures.cachedHues(), StickerPictures::CacheLimit);
    // A picture handed out stays valid after its hue left the cache.
    EXPECT_EQ(a.pixel(pv::FullBodySamplePoint), RecolourBitmap(Original(StickerPicture::FullBody), 40).pixel(75, 53));
    pictures.clearCache();
    EXPECT_EQ(pictures.cachedHues(), 0);
}

// The bodies of every hue share one array of pixels, and stickers of one
// picture share one window shape; a changed picture gets neither.
TEST(StickerPictures, BodiesShareTheirPixelsAndShapes)
{
    StickerPictures pictures;
    for (StickerPicture p : {StickerPicture::FullBody, StickerPicture::RollBody}) {
        const QImage a = pictures.recoloured(p, 40);
        const QImage b = pictures.recoloured(p, 200);
        // Two hues, one array: only the colour tables differ, which saves a full set of pixels per
        // hue.
        EXPECT_EQ(a.constBits(), b.constBits()) << static_cast<int>(p);
        // An 8-bit index can address no more than 256 colours.
        EXPECT_LE(a.colorCount(), 256);
        EXPECT_EQ(b.convertToFormat(QImage::Format_RGB32), RecolourBitmap(Original(p), 200));
    }

    const QImage body = pictures.recoloured(StickerPicture::FullBody, 40);
    // The expected shape is built directly from the original with white as the colour to leave
    // out, past any cache.
    const QRegion shape = RegionFromBitmap(Original(StickerPicture::FullBody), qRgb(255, 255, 255));
    const QRegion first = pictures.shapeOf(body);
    EXPECT_EQ(first, shape);
    // Asked again, for the recoloured and then the original picture, the shape must be the same,
    // as hue has no part in it.
    EXPECT_EQ(pictures.shapeOf(pictures.recoloured(StickerPicture::FullBody, 40)), shape);
    EXPECT_EQ(pictures.shapeOf(pictures.original(StickerPicture::FullBody)), shape);
    EXPECT_EQ(pictures.shapeOf(pictures.recoloured(StickerPicture::RollBody, 40)),
              RegionFromBitmap(Original(StickerPicture::RollBody), qRgb(255, 255, 255)));

    // The rolled body has white columns at its left.
    const QImage roll = pictures.recoloured(StickerPicture::RollBody, 40);
    ASSERT_EQ(roll.pixel(0, 0), qRgb(255, 255, 255));
    // This copy shares its data with the cached picture until setPixel below detaches it.
    QImage changed = roll;
    // In an indexed image setPixel takes a table index, not a colour, so the index of a paper
    // pixel is borrowed to fill a white one.
    changed.setPixel(0, 0, roll.pixelIndex(pv::RollBodySamplePoint));
    EXPECT_TRUE(pictures.shapeOf(changed).contains(QPoint(0, 0)));
    // The cached picture and its shape are untouched by the change.
    EXPECT_FALSE(pictures.shapeOf(pictures.recoloured(StickerPicture::RollBody, 40)).contains(QPoint(0, 0)));
    EXPECT_EQ(pictures.recoloured(StickerPicture::RollBody, 40).pixel(0, 0), qRgb(255, 255, 255));
    // Hue 90 uses the same pixel array as hue 40, so a write that reached the shared array would
    // show here too.
    EXPECT_EQ(pictures.recoloured(StickerPicture::RollBody, 90).pixel(0, 0), qRgb(255, 255, 255));

    // A null image has no pixels and gives an empty region.
    EXPECT_TRUE(pictures.shapeOf(QImage()).isEmpty());
    // A picture handed out outlives the cache.
    pictures.clearCache();
    EXPECT_EQ(body.convertToFormat(QImage::Format_RGB32), RecolourBitmap(Original(StickerPicture::FullBody), 40));
}

TEST(StickerPictures, PrepareStickerFillsBodyAndButtons)
{
    StickerPictures pictures;
    pictures.prepareSticker(120, 35);
    // The count is of hues, not of pictures: two different hues were passed, so there are two
    // entries however many pictures each one holds.
    EXPECT_EQ(pictures.cachedHues(), 2);
    const QImage body = pictures.recoloured(StickerPicture::FullBody, 120);
    // Fetching the body at a prepared hue adds no entry.
    EXPECT_EQ(pictures.cachedHues(), 2);
    EXPECT_EQ(body.convertToFormat(QImage::Format_RGB32), RecolourBitmap(Original(StickerPicture::FullBody), 120));
}

TEST(StickerPictures, PixmapsForTheNormalAndThePressedLook)
{
    StickerPictures &pictures = StickerPictures::instance();
    const QImage original = Original(StickerPicture::BtnClose);
    const QImage normal = pictures.transparentPixmap(StickerPicture::BtnClose, 90).toImage();
    const QImage pressed = pictures.opaquePixmap(StickerPicture::BtnClose, 90).toImage();
    ASSERT_EQ(normal.size(), original.size());
    ASSERT_EQ(pressed.size(), original.size());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The untouched original decides what is background, so the test does not depend on
            // the colours after recolouring.
            const bool background = IsWhite(original.pixel(x, y));
            // Alpha is either 0 or 255: edges are cut hard, with nothing half transparent.
            EXPECT_EQ(qAlpha(normal.pixel(x, y)), background ? 0 : 255) << x << "," << y;
            EXPECT_EQ(qAlpha(pressed.pixel(x, y)), 255);
        }
    // Pressed, the background stays white instead of clear, which is what makes the ring visible.
    EXPECT_TRUE(IsWhite(pressed.pixel(0, 15)));
}

TEST(StickerPictures, KeyedTransparentUsesTheBottomLeftColour)
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    // This is the bottom left of the 3 by 2 image and so sets the key colour.
    img.setPixel(0, 1, qRgb(1, 2, 3));
    // The same colour in the opposite corner, not touching the first: it must go clear too, as the
    // key works by colour and not by connected area.
    img.setPixel(2, 0, qRgb(1, 2, 3));
    img.setPixel(1, 0, qRgb(255, 255, 255));
    const QImage out = pv::KeyedTransparent(img);
    EXPECT_EQ(qAlpha(out.pixel(0, 1)), 0);
    EXPECT_EQ(qAlpha(out.pixel(2, 0)), 0);
    EXPECT_EQ(out.pixel(1, 0), qRgb(255, 255, 255)); // white is not special here
    // qRgb carries full alpha, so this also checks that the pixel stayed opaque.
    EXPECT_EQ(out.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_TRUE(pv::KeyedTransparent(QImage()).isNull());
}

TEST(StickerPictures, SchemesFromThePictures)
{
    // With false as second argument the hue 120 is ignored: the index is 0 and the body is the
    // paper's original yellow.
    const pv::StickerScheme plain = pv::StickerSchemeFor(120, false);
    EXPECT_EQ(plain.colorIndex, 0);
    EXPECT_EQ(plain.body, QColor(246, 226, 144));
    EXPECT_EQ(plain.menuColor, QColor(251, 242, 202));
    EXPECT_EQ(plain.selectionColorStop, QColor(245, 222, 128));
    EXPECT_EQ(plain.selectionFrameColor, QColor(223, 189, 49));
    EXPECT_EQ(plain.smallLabelColor, QColor(99, 86, 33));

    // Without the second argument the hue counts. Index 0 is here the hue red, the same index the
    // plain scheme has, so the index alone does not tell them apart.
    const pv::StickerScheme red = pv::StickerSchemeFor(0);
    EXPECT_EQ(red.colorIndex, 0);
    EXPECT_EQ(red.body, QColor(246, 147, 146));
    // The menu colour is derived from the body by a shift of 30, not stored for each hue.
    EXPECT_EQ(red.menuColor, ShiftColour(QColor(246, 147, 146), 30, 0));

    const pv::StickerScheme blue = pv::StickerSchemeFor(169);
    EXPECT_EQ(blue.body, QColor(146, 148, 246));
    EXPECT_EQ(blue.captionColor, blue.body);
    // Hue 255 takes its body colour from hue 1, yet colorIndex below still reports the 255 that
    // was asked for.
    EXPECT_EQ(pv::StickerSchemeFor(255).body, pv::StickerSchemeFor(1).body);
    EXPECT_EQ(pv::StickerSchemeFor(255).colorIndex, 255);
}

TEST(StickerPictures, TrayAndMenuIcons)
{
    ASSERT_EQ(pv::TrayIconCount(), 2);
    for (int i = 0; i < pv::TrayIconCount(); ++i) {
        const QIcon icon = pv::TrayIcon(i);
        ASSERT_FALSE(icon.isNull()) << i;
        const QList<QSize> sizes = icon.availableSizes();
        // Each size must be present in the icon itself, so that none of them has to be scaled from
        // another.
        for (int s : {16, 22, 32, 48})
            EXPECT_TRUE(sizes.contains(QSize(s, s))) << i << " size " << s;
    }
    // The alarm frame differs from the normal icon.
    EXPECT_NE(pv::TrayIcon(0).pixmap(32).toImage(), pv::TrayIcon(1).pixmap(32).toImage());
    // Valid indexes end at count minus one; the count itself gives a null icon. The menu images
    // below follow the same rule, and also for -1.
    EXPECT_TRUE(pv::TrayIcon(2).isNull());
    EXPECT_FALSE(pv::ApplicationIcon().isNull());

    // The counts are fixed numbers because items refer to images by index: adding or removing one
    // means updating this test.
    ASSERT_EQ(pv::MenuImageCount(), 29);
    for (int i = 0; i < pv::MenuImageCount(); ++i) {
        const QIcon icon = pv::MenuImage(i);
        ASSERT_FALSE(icon.isNull()) << i;
        EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16))) << i;
        EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32))) << i;
    }
    EXPECT_TRUE(pv::MenuImage(-1).isNull());
    EXPECT_TRUE(pv::MenuImage(29).isNull());

    ASSERT_EQ(pv::StickerMenuImageCount(), 12);
    for (int i = 0; i < pv::StickerMenuImageCount(); ++i)
        EXPECT_FALSE(pv::StickerMenuImage(i).isNull()) << i;
    EXPECT_TRUE(pv::StickerMenuImage(12).isNull());
}

TEST(StickerPictures, PicturesOfTheOtherWindows)
{
    const struct
    {
        const char *name;
        QSize size;
        // Set for pictures that must have no alpha and a white bottom left pixel; for the others
        // the background is not checked.
        bool whiteBackground;
    } cases[] = {
        {"window/attach_sys", {14, 14}, true},   {"window/alarm_bell", {16, 16}, true},
        {"window/host_16", {16, 16}, false},     {"window/host_blocked_16", {16, 16}, false},
        {"window/host_32", {32, 32}, false},     {"window/host_blocked_32", {32, 32}, false},
        {"window/about_banner", {106, 200}, false}, {"window/about_title", {160, 22}, false},
        {"window/send_banner", {48, 48}, false},
    };
    for (const auto &c : cases) {
        const QImage img = pv::NamedPicture(QString::fromLatin1(c.name));
        ASSERT_FALSE(img.isNull()) << c.name;
        EXPECT_EQ(img.size(), c.size) << c.name;
        if (c.whiteBackground) {
            EXPECT_FALSE(img.hasAlphaChannel()) << c.name;
            EXPECT_TRUE(IsWhite(img.pixel(0, img.height() - 1))) << c.name;
        }
    }
    // The blocked host must look different from the normal one, so one picture cannot stand in for
    // both.
    EXPECT_NE(pv::NamedPicture(QStringLiteral("window/host_16")),
              pv::NamedPicture(QStringLiteral("window/host_blocked_16")));
    EXPECT_TRUE(pv::NamedPicture(QStringLiteral("window/none")).isNull());
    // A name that climbs out of its folder gives a null image, just as an unknown name does.
    EXPECT_TRUE(pv::NamedPicture(QStringLiteral("../sticker/full_body")).isNull());
    EXPECT_TRUE(pv::NamedPicture(QString()).isNull());
}

} // namespace
