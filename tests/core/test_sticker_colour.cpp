// Colour arithmetic of the stickers: conversions to the last unit, the
// recolouring of pictures and the derived colour scheme.
#include "core/Colour.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <ostream>

namespace pv {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// the type it prints. Elsewhere a failed comparison would show raw bytes instead of the
// components.
void PrintTo(const RgbTriple &t, std::ostream *os)
{
    *os << "rgb(" << t.red << ", " << t.green << ", " << t.blue << ")";
}
void PrintTo(const HlsTriple &t, std::ostream *os)
{
    *os << "hls(" << t.hue << ", " << t.lightness << ", " << t.saturation << ")";
}
} // namespace pv

namespace {

using pv::HlsTriple;
using pv::RgbTriple;

TColor Rgb(int r, int g, int b)
{
    return TripleToColor({r, g, b});
}

TEST(StickerColour, ColourValueLayoutHasRedInTheLowestByte)
{
    // Blue lands in the highest of the three bytes: 0x56 << 16 | 0x34 << 8 | 0x12 is 0x563412.
    // QRgb has red and blue the other way round, so the two kinds of value must be converted and
    // never mixed.
    EXPECT_EQ(TripleToColor({0x12, 0x34, 0x56}), 0x563412u);
    EXPECT_EQ(ColorToTriple(0x563412u), (RgbTriple{0x12, 0x34, 0x56}));
    // The top byte is not part of the colour.
    EXPECT_EQ(ColorToTriple(0xFF563412u), (RgbTriple{0x12, 0x34, 0x56}));
    // The design colour of the sticker form: blue 136, green 221, red 238.
    EXPECT_EQ(ColorToTriple(8969710u), (RgbTriple{238, 221, 136}));
    EXPECT_EQ(pv::ToQColor(0x563412u), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(pv::FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
    // qRgb also sets alpha to 255, so ToQRgb has to add an opaque top byte that the colour value
    // lacks.
    EXPECT_EQ(pv::ToQRgb(0x563412u), qRgb(0x12, 0x34, 0x56));
}

// RGB -> HLS -> RGB, worked out independently of this code.
struct RoundTripCase
{
    RgbTriple rgb;
    HlsTriple hls;
    RgbTriple back;
};

// Back often differs from rgb by a few units, because HLS components run to 254 and are rounded to
// whole numbers. For {199, 180, 99} the lightness is ((199 + 99) * 254 + 255) / 510 = 148.9, so
// 149. Grey 128 keeps lightness 128 but returns as 128 * 255 / 254 = 128.5, so 129. Greys have no
// hue of their own and get 169 with saturation 0.
const RoundTripCase kRoundTrips[] = {
    {{  0,   0,   0}, {169,   0,   0}, {  0,   0,   0}},
    {{255, 255, 255}, {169, 254,   0}, {255, 255, 255}},
    {{128, 128, 128}, {169, 128,   0}, {129, 129, 129}},
    {{127, 127, 127}, {169, 127,   0}, {128, 128, 128}},
    {{  1,   0,   0}, {  0,   1, 254}, {  3,   0,   0}},
    {{255,   0,   0}, {  0, 128, 254}, {255,   4,   3}},
    {{  0, 255,   0}, { 85, 128, 254}, {  3, 255,   5}},
    {{  0,   0, 255}, {169, 128, 254}, {  3,   5, 255}},
    {{255, 255,   0}, { 42, 128, 254}, {255, 254,   3}},
    {{  0, 255, 255}, {127, 128, 254}, {  3, 255, 255}},
    {{255,   0, 255}, {212, 128, 254}, {255,   3, 254}},
    {{199, 180,  99}, { 34, 149, 120}, {199, 180, 101}},
    {{217, 198, 120}, { 34, 168, 143}, {217, 199, 121}},
    {{246, 226, 144}, { 34, 195, 216}, {246, 227, 146}},
    {{238, 221, 136}, { 35, 187, 191}, {238, 221, 138}},
    {{254, 255, 255}, {127, 254, 254}, {255, 255, 255}},
    {{255, 254, 254}, {  0, 254, 254}, {255, 255, 255}},
    {{ 10, 200,  30}, { 89, 105, 230}, { 10, 202,  30}},
    {{  1,   2,   3}, {148,   2, 128}, {  1,   3,   4}},
    {{200, 100,  50}, { 14, 125, 153}, {202, 101,  50}},
    {{182,  61, 248}, {197, 154, 237}, {184,  62, 248}},
    {{137, 168,  68}, { 55, 118, 108}, {140, 170,  68}},
    {{118,  33, 132}, {206,  83, 153}, {121,  33, 135}},
    {{ 47, 144,  23}, { 76,  84, 185}, { 49, 147,  23}},
    {{127,  55, 210}, {189, 132, 161}, {128,  56, 210}},
    {{246,  76, 229}, {216, 161, 230}, {246,  78, 229}},
    {{168, 145,  32}, { 35, 100, 173}, {170, 146,  32}},
    {{ 30,  98, 130}, {141,  80, 159}, { 30,  99, 132}},
    {{236, 199,  74}, { 33, 155, 206}, {236, 201,  76}},
    {{227, 186,  45}, { 33, 136, 195}, {227, 188,  47}},
    {{215, 120, 113}, {  3, 164, 143}, {216, 122, 115}},
    {{121,  95, 160}, {186, 128,  65}, {123,  97, 161}},
    {{ 40, 222, 252}, {133, 146, 248}, { 42, 223, 252}},
    {{252,  57, 246}, {213, 154, 247}, {252,  58, 247}},
    {{ 37,  77, 178}, {157, 108, 167}, { 37,  79, 181}},
    {{138,  29, 134}, {213,  84, 166}, {140,  29, 137}},
    {{ 44, 251, 152}, {107, 147, 245}, { 45, 251, 154}},
    {{236,  16, 210}, {217, 126, 222}, {238,  16, 211}},
    {{ 67,  30, 208}, {178, 119, 190}, { 67,  30, 210}},
    {{165, 142,  89}, { 30, 127,  76}, {167, 145,  89}},
    {{225, 144, 183}, {234, 184, 146}, {225, 145, 184}},
    {{105, 157,  47}, { 62, 102, 137}, {107, 159,  47}},
    {{233,  20, 147}, {229, 127, 214}, {236,  20, 148}},
    {{ 71, 227, 222}, {126, 149, 187}, { 73, 227, 224}},
    {{185,  52,  89}, {242, 119, 143}, {188,  52,  91}},
    {{202,   3, 222}, {208, 113, 248}, {206,   3, 225}},
    {{ 24, 105, 110}, {129,  67, 164}, { 24, 108, 112}},
    {{126, 240,  83}, { 73, 161, 214}, {128, 240,  84}},
    {{198, 175, 237}, {185, 206, 161}, {200, 177, 237}},
    {{ 50,  42, 196}, {172, 119, 165}, { 52,  42, 198}},
    {{ 76, 176,  12}, { 68,  94, 222}, { 78, 178,  12}},
    {{128, 135,  79}, { 48, 107,  67}, {130, 137,  79}},
    {{197, 213, 245}, {155, 221, 180}, {199, 215, 245}},
    {{177, 102, 181}, {210, 141,  89}, {179, 103, 181}},
    {{231,   5,  43}, {247, 118, 244}, {233,   5,  43}},
    {{ 90,  51,  13}, { 21,  52, 190}, { 92,  53,  13}},
    {{ 21, 137, 233}, {146, 127, 212}, { 21, 139, 235}},
    {{245,  67, 200}, {222, 156, 229}, {245,  69, 203}},
    {{  0, 230, 176}, {117, 115, 254}, {  0, 232, 178}},
    {{254,  32, 131}, {235, 143, 252}, {254,  34, 133}},
    {{115, 168,  37}, { 59, 103, 163}, {119, 171,  37}},
    {{ 48,  88, 150}, {153,  99, 131}, { 48,  89, 152}},
    {{ 60, 132,  34}, { 73,  83, 150}, { 62, 134,  34}},
    {{163, 183, 192}, {140, 177,  48}, {164, 184, 192}},
};

TEST(StickerColour, RgbToHlsAndBackMatchReferenceTable)
{
    for (const RoundTripCase &c : kRoundTrips) {
        SCOPED_TRACE(testing::PrintToString(c.rgb));
        EXPECT_EQ(RgbToHls(c.rgb), c.hls);
        // The input is the hls of the table and not the result just computed, so a fault in one
        // direction does not show up as a fault in the other.
        EXPECT_EQ(HlsToRgb(c.hls), c.back);
    }
}

struct HlsCase
{
    HlsTriple hls; // components may be 255, as ShiftColour produces
    RgbTriple rgb;
};

// Lightness 255 lies above the normal top of 254. Scaled to RGB it would be 255 * 255 / 254 =
// 256.0, one more than a byte holds, yet the rows with it expect 255, so the result has to be
// capped.
const HlsCase kHlsCases[] = {
    {{  0,   0,   1}, {  1,   0,   0}},
    {{  0, 254, 254}, {255, 255, 255}},
    {{100, 255, 255}, {255, 255, 255}},
    {{255, 255, 255}, {255, 255, 255}},
    {{254, 127, 254}, {255,   0,   1}},
    {{ 42, 128,   1}, {129, 130, 129}},
    {{212,   1, 254}, {  3,   0,   3}},
    {{ 84, 127, 127}, { 66, 192,  64}},
    {{ 85, 128, 128}, { 66, 192,  67}},
    {{169, 200,  50}, {191, 192, 211}},
    {{  0, 255,   0}, {255, 255, 255}},
    {{206, 194, 102}, {213, 172, 219}},
    {{ 91, 117, 127}, { 59, 177,  77}},
    {{ 68,  44, 128}, { 40,  67,  22}},
    {{196,  45, 250}, { 58,   1,  91}},
    {{102, 215, 110}, {200, 233, 214}},
    {{191, 198, 108}, {200, 176, 223}},
    {{ 77, 236,  91}, {234, 243, 231}},
    {{173,  42,  44}, { 37,  35,  50}},
    {{240, 161, 206}, {237,  87, 137}},
    {{ 21, 137,   3}, {139, 139, 137}},
    {{217, 104, 185}, {181,  28, 163}},
    {{ 41, 236, 101}, {244, 244, 231}},
    {{236,  26, 183}, { 46,   7,  24}},
    {{ 66, 110,  82}, {107, 147,  75}},
    {{226,  90,  90}, {123,  58, 102}},
    {{ 18,  56,  11}, { 60,  57,  54}},
    {{ 87, 242, 214}, {234, 253, 235}},
    {{ 41, 217,  44}, {224, 224, 212}},
    {{ 73, 158,   2}, {160, 159, 159}},
    {{195, 168,  69}, {175, 146, 192}},
    {{207, 102,  28}, {113,  91, 115}},
    {{108, 226, 131}, {213, 241, 229}},
    {{206,  64, 181}, { 99,  18, 111}},
    {{243,  28,  67}, { 37,  21,  25}},
    {{ 77, 209,  63}, {204, 221, 200}},
    {{ 49,  60,  73}, { 73,  79,  43}},
    {{151,  89,  90}, { 58,  86, 122}},
    {{209,  74, 106}, {103,  43, 106}},
    {{163, 255, 119}, {255, 255, 255}},
    {{131,  60, 185}, { 16,  97, 105}},
    {{ 95,  37, 147}, { 16,  60,  27}},
    {{  5,  24, 172}, { 41,  12,   8}},
    {{110, 193, 204}, {146, 243, 204}},
    {{172, 204, 197}, {172, 167, 244}},
    {{212, 189,  47}, {202, 179, 202}},
    {{ 92,  19, 190}, {  5,  34,  10}},
    {{204, 227, 117}, {237, 216, 240}},
};

TEST(StickerColour, HlsToRgbMatchesReferenceTable)
{
    for (const HlsCase &c : kHlsCases) {
        SCOPED_TRACE(testing::PrintToString(c.hls));
        EXPECT_EQ(HlsToRgb(c.hls.hue, c.hls.lightness, c.hls.saturation), c.rgb);
    }
}

TEST(StickerColour, BodySampleConvertsAsDocumented)
{
    // Later tests shift and recolour this same colour. When they fail together with this one, look
    // at the conversion first.
    EXPECT_EQ(RgbToHls({246, 226, 144}), (HlsTriple{34, 195, 216}));
    EXPECT_EQ(HlsToRgb(34, 195, 216), (RgbTriple{246, 227, 146}));
}

TEST(StickerColour, RoundingGoesToEven)
{
    // Black: ((0 + 0) * 254 + 255) / 510 = 0.5 rounds down to 0.
    EXPECT_EQ(RgbToHls({0, 0, 0}), (HlsTriple{169, 0, 0}));
    // White: 254.5 rounds down to 254, not up to 255.
    EXPECT_EQ(RgbToHls({255, 255, 255}), (HlsTriple{169, 254, 0}));
    // Grey 127: (254 * 254 + 255) / 510 = 127 exactly.
    EXPECT_EQ(RgbToHls({127, 127, 127}).lightness, 127);
    // Pure red: lightness 127.5 rounds up to the even 128, and its saturation
    // (255 * 254 + 127.5) / 255 = 254.5 rounds down to 254.
    EXPECT_EQ(RgbToHls({255, 0, 0}), (HlsTriple{0, 128, 254}));
}

TEST(StickerColour, HueToValueFollowsTheFourBands)
{
    // lo and hi are the values of the weakest and strongest channel, and the function picks a
    // value between them by hue. The hue circle is 254 units long, so a sixth of it is 42.33 and
    // two thirds are 169.33.
    const float lo = 10.0f;
    const float hi = 200.0f;
    // Rising band below K6, with the K12 rounding term.
    EXPECT_FLOAT_EQ(HueToValue(lo, hi, 0.0f), 10.5f);
    // In numbers: (190 * 21 + 21.17) / 42.33 = 94.75, plus 10 gives about 104.75. The 21.17 adds
    // half a unit to the result, which is why hue 0 gave 10.5 and not 10.
    EXPECT_FLOAT_EQ(HueToValue(lo, hi, 21.0f), static_cast<float>(10 + (190 * 21.0 + 254.0 / 12) / (254.0 / 6)));
    // Flat top up to 127, flat bottom from K23.
    EXPECT_EQ(HueToValue(lo, hi, 50.0f), hi);
    EXPECT_EQ(HueToValue(lo, hi, 126.9f), hi);
    EXPECT_EQ(HueToValue(lo, hi, 170.0f), lo);
    EXPECT_EQ(HueToValue(lo, hi, 254.0f), lo);
    // Falling band from 127 to K23.
    EXPECT_FLOAT_EQ(HueToValue(lo, hi, 127.0f), static_cast<float>(10 + (190 * (2 * 254.0 / 3 - 127) + 254.0 / 12) / (254.0 / 6)));
    // Hues outside 0..254 wrap once.
    EXPECT_EQ(HueToValue(lo, hi, -200.0f), HueToValue(lo, hi, 54.0f));
    // One turn is 254: 300 - 254 = 46 and -200 + 254 = 54. Both lie on the flat top, so the value
    // is hi.
    EXPECT_EQ(HueToValue(lo, hi, 300.0f), HueToValue(lo, hi, 46.0f));
}

struct ShiftCase
{
    RgbTriple colour;
    int dL;
    int dS;
    RgbTriple result;
};

// The shifts are added to lightness and saturation, and the sums wrap at 256 although the scale
// ends at 254. White has lightness 254: one more gives 255 and stays white, but 30 more gives 284
// - 256 = 28, a dark grey. Black minus 1 wraps to 255 and turns white. A shift of zero is not
// neutral either, as the round trip alone turns {100, 150, 200} into {102, 152, 200}.
const ShiftCase kShiftCases[] = {
    {{246, 226, 144},   30,    0, {251, 242, 202}},
    {{246, 226, 144},  -10,    0, {245, 222, 128}},
    {{246, 226, 144},  -60,  -30, {223, 189,  49}},
    {{246, 226, 144}, -130,  -90, { 99,  86,  33}},
    {{250, 250, 240},   30,    0, { 30,  30,   9}},
    {{255, 255, 255},   30,    0, { 28,  28,  28}},
    {{255, 255, 255},    1,    0, {255, 255, 255}},
    {{ 20,  10,   5},  -30,    0, {249, 238, 232}},
    {{ 20,  10,   5},    0, -100, { 17,  13,  10}},
    {{  0,   0,   0},   -1,    0, {255, 255, 255}},
    {{100, 150, 200},    0,    0, {102, 152, 200}},
    {{100, 150, 200},   50,   50, {165, 202, 237}},
    {{100, 150, 200},  -50,  -50, { 72, 102, 129}},
    {{ 90, 200,  60},  127,  127, {  2,   2,   1}},
    {{ 90, 200,  60}, -128, -128, {  3,   3,   2}},
};

TEST(StickerColour, ShiftColourWrapsLightnessAndSaturation)
{
    for (const ShiftCase &c : kShiftCases) {
        SCOPED_TRACE(testing::PrintToString(c.colour) + " dL " + std::to_string(c.dL) + " dS " + std::to_string(c.dS));
        EXPECT_EQ(ColorToTriple(ShiftColour(TripleToColor(c.colour), c.dL, c.dS)), c.result);
        // The QColor overload must give the same result as the one for colour values, red and blue
        // included.
        const QColor q = ShiftColour(QColor(c.colour.red, c.colour.green, c.colour.blue), c.dL, c.dS);
        EXPECT_EQ(q, QColor(c.result.red, c.result.green, c.result.blue));
    }
}

TEST(StickerColour, VeryLightColourShiftedUpComesOutDark)
{
    // Lightness 245 plus 30 is 275 and wraps to 19. The result is {30, 30, 9}, whose sum of 69 is
    // well below 120.
    const RgbTriple dark = ColorToTriple(ShiftColour(Rgb(250, 250, 240), +30, 0));
    EXPECT_LT(dark.red + dark.green + dark.blue, 3 * 40);
}

struct HueCase
{
    int hue;
    RgbTriple rgb;
};

TEST(StickerColour, BodySampleRecolouredToHues)
{
    const HueCase cases[] = {
        {0, {246, 147, 146}},   {35, {246, 229, 146}},  {85, {146, 246, 148}},
        {127, {146, 247, 247}}, {169, {146, 148, 246}}, {1, {246, 149, 146}},
        {255, {246, 149, 146}}, // only the low byte of the hue counts:
        {256 + 35, {246, 229, 146}}, {-256 + 85, {146, 246, 148}},
    };
    // 291 and -171 both have a low byte inside the range, 35 and 85, so they match those rows. 255
    // is its own low byte but lies past the 254 units of the circle and comes out as hue 1.
    for (const HueCase &c : cases) {
        SCOPED_TRACE(c.hue);
        EXPECT_EQ(ColorToTriple(pv::RecolourColour(Rgb(246, 226, 144), c.hue)), c.rgb);
    }
}

TEST(StickerColour, Hue255BehavesAsHue1ForEveryShade)
{
    // This covers each of the 65536 pairs of lightness and saturation. ASSERT ends the test at the
    // first mismatch instead of printing thousands.
    for (int l = 0; l <= 255; ++l)
        for (int s = 0; s <= 255; ++s)
            ASSERT_EQ(HlsToRgb(255, l, s), HlsToRgb(1, l, s)) << "L " << l << " S " << s;
}

TEST(StickerColour, WhiteBlackAndGreysKeepTheirLookUnderEveryHue)
{
    for (int hue = 0; hue < 256; ++hue) {
        ASSERT_EQ(pv::RecolourColour(Rgb(255, 255, 255), hue), Rgb(255, 255, 255)) << hue;
        ASSERT_EQ(pv::RecolourColour(Rgb(0, 0, 0), hue), Rgb(0, 0, 0)) << hue;
        // A grey has saturation 0, so the hue has no effect and the channels stay equal. The
        // permitted step comes from scaling 0..254 back to 0..255, as with 128 becoming 129.
        for (int v = 0; v < 256; ++v) {
            const RgbTriple t = ColorToTriple(pv::RecolourColour(Rgb(v, v, v), hue));
            ASSERT_TRUE(t.red == t.green && t.green == t.blue) << "grey " << v << " hue " << hue;
            // Light greys may move by one step on the 0..254 scale, no more.
            ASSERT_LE(std::abs(t.red - v), 1) << "grey " << v;
        }
    }
}

TEST(StickerColour, RecolourKeepsLightnessAndSaturationWithinRounding)
{
    // The fixed seed makes the colours the same in each run, so a failure can be repeated.
    QRandomGenerator rng(42);
    for (int i = 0; i < 2000; ++i) {
        const RgbTriple c{rng.bounded(256), rng.bounded(256), rng.bounded(256)};
        const HlsTriple before = RgbToHls(c);
        const int hue = rng.bounded(255);
        const HlsTriple after = RgbToHls(ColorToTriple(pv::RecolourColour(TripleToColor(c), hue)));
        SCOPED_TRACE(testing::PrintToString(c) + " hue " + std::to_string(hue));
        EXPECT_LE(std::abs(after.lightness - before.lightness), 2);
        // Near grey, black or white the channels lie so close together that one unit of rounding
        // moves saturation and hue a long way. Outside these bounds only the lightness is checked.
        if (before.saturation > 60 && before.lightness > 40 && before.lightness < 214) {
            EXPECT_LE(std::abs(after.saturation - before.saturation), 6);
            const int dh = std::abs(after.hue - hue);
            // Hue is a circle, so the shorter way round counts: 253 and 1 differ by 252 directly
            // but only by 254 - 252 = 2 across zero.
            EXPECT_LE(std::min(dh, 254 - dh), 3);
        }
    }
}

// Fills a picture from a pool of random colours, so it holds at most that many shades, and the
// same seed gives the same picture. colours must be at least 1 because entry 0 is overwritten with
// white. The format must not be indexed, since setPixel would then take the colour for a palette
// index.
QImage RandomPicture(int w, int h, QImage::Format format, quint32 seed, int colours)
{
    QRandomGenerator rng(seed);
    QList<QRgb> pool;
    for (int i = 0; i < colours; ++i)
        pool.append(qRgba(rng.bounded(256), rng.bounded(256), rng.bounded(256), rng.bounded(256)));
    pool[0] = qRgb(255, 255, 255);
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QRgb c = pool[rng.bounded(colours)];
            // The pool has random alpha. Formats without alpha get it forced to 255, so the pixels
            // are opaque.
            if (!img.hasAlphaChannel())
                c |= 0xFF000000u;
            img.setPixel(x, y, c);
        }
    return img;
}

TEST(StickerColour, RecolourBitmapTurnsEveryPixelAndKeepsSizeAndAlpha)
{
    struct Case
    {
        QImage::Format format;
        QImage::Format expected;
    };
    const Case cases[] = {
        {QImage::Format_RGB32, QImage::Format_RGB32},
        {QImage::Format_RGB888, QImage::Format_RGB32},
        {QImage::Format_ARGB32, QImage::Format_ARGB32},
        {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32},
    };
    for (const Case &c : cases) {
        // An RGB888 row of 37 pixels takes 111 bytes, and QImage pads it to 112. Code that treats
        // the rows as one unbroken run of pixels would drift from the second row on.
        const QImage src = RandomPicture(37, 11, c.format, 7, 300).convertToFormat(c.format);
        // The expected colours are read from a copy with plain alpha. In the premultiplied format
        // the stored channels are already scaled by alpha and are not the colour to be turned.
        const QImage argb = src.convertToFormat(QImage::Format_ARGB32);
        for (int hue : {0, 34, 128, 255, 300}) {
            const QImage out = RecolourBitmap(src, hue);
            ASSERT_EQ(out.size(), src.size());
            ASSERT_EQ(out.format(), c.expected);
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width(); ++x) {
                    const QRgb in = argb.pixel(x, y);
                    const QRgb got = out.pixel(x, y);
                    ASSERT_EQ(qAlpha(got), qAlpha(in));
                    ASSERT_EQ(pv::FromQRgb(got), pv::RecolourColour(pv::FromQRgb(in), hue))
                        << "pixel " << x << "," << y << " hue " << hue;
                }
        }
    }
    EXPECT_TRUE(RecolourBitmap(QImage(), 10).isNull());
}

TEST(StickerColour, RecolourBitmapLeavesTheSourceAlone)
{
    const QImage src = RandomPicture(20, 20, QImage::Format_RGB32, 3, 40);
    // copy() duplicates the pixels. A plain assignment would share them with src, and the
    // comparison below might then miss a write made directly into the shared data.
    const QImage copy = src.copy();
    (void)RecolourBitmap(src, 100);
    EXPECT_EQ(src, copy);
}

QImage PalettePicture()
{
    // A grey ramp, a few yellows, reds and blues: the recoloured yellow of a
    // pixel snaps to the nearest entry.
    QList<QRgb> palette;
    // The ramp 0, 32 .. 224 fills indexes 0 to 7. White is therefore 8, the yellow 9, its hue 0
    // version 10 and its hue 169 version 11; the calls below that set single pixels rely on this
    // order.
    for (int v = 0; v < 256; v += 32)
        palette << qRgb(v, v, v);
    palette << qRgb(255, 255, 255) << qRgb(246, 226, 144) << qRgb(246, 147, 146)
            << qRgb(146, 148, 246) << qRgb(250, 0, 0) << qRgb(0, 0, 250);
    // Taken before the last two colours are added, so it is 14 and the pattern below can't reach
    // indexes 14 and 15.
    const int used = palette.size();
    palette << qRgb(0, 200, 0) << qRgb(200, 200, 0); // entries no pixel uses
    QImage img(6, 3, QImage::Format_Indexed8);
    img.setColorTable(palette);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            img.setPixel(x, y, (x * 3 + y) % used);
    img.setPixel(0, 0, 9);  // the yellow
    img.setPixel(1, 0, 8);  // white
    return img;
}

TEST(StickerColour, PalettePictureTakesTheNearestPaletteColour)
{
    const QImage src = PalettePicture();
    const QList<QRgb> palette = src.colorTable();
    for (int hue : {0, 35, 169}) {
        const QImage out = RecolourBitmap(src, hue);
        ASSERT_EQ(out.format(), QImage::Format_Indexed8);
        ASSERT_EQ(out.colorTable(), palette);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                // This is the exact recoloured shade, which the palette may not contain. The
                // picture can only come as close as its palette allows.
                const QRgb wanted = pv::ToQRgb(pv::RecolourColour(pv::FromQRgb(src.pixel(x, y)), hue));
                // No palette colour is nearer than the one written.
                const QRgb got = out.pixel(x, y);
                auto dist = [](QRgb a, QRgb b) {
                    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
                    // The squared distance is enough for comparing and needs no root. Its largest
                    // value, 3 * 255 * 255 = 195075, fits an int easily.
                    return dr * dr + dg * dg + db * db;
                };
                // The whole palette is compared, including the two entries that no pixel used, so
                // these are candidates for the nearest colour too.
                for (QRgb p : palette)
                    ASSERT_LE(dist(got, wanted), dist(p, wanted));
            }
    }
    // The yellow turned to hue 0 is exactly the pinkish entry; to 169 the blue one.
    EXPECT_EQ(RecolourBitmap(src, 0).pixel(0, 0), qRgb(246, 147, 146));
    EXPECT_EQ(RecolourBitmap(src, 169).pixel(0, 0), qRgb(146, 148, 246));
    // White stays white under any hue and has its own entry, so the match is exact.
    EXPECT_EQ(RecolourBitmap(src, 169).pixel(1, 0), qRgb(255, 255, 255));
}

TEST(StickerColour, RecolourPlanGivesTheSamePixelsAsRecolourBitmap)
{
    const QImage pictures[] = {
        RandomPicture(64, 48, QImage::Format_RGB32, 1, 2000),
        RandomPicture(16, 16, QImage::Format_RGB32, 2, 5),
        RandomPicture(31, 7, QImage::Format_ARGB32, 3, 60),
        RandomPicture(225, 160, QImage::Format_RGB888, 4, 5000),
        PalettePicture(),
    };
    for (const QImage &p : pictures) {
        // One plan serves all the hues below. Each result is compared with a fresh RecolourBitmap,
        // so state left over from an earlier hue would show.
        const pv::RecolourPlan plan(p);
        ASSERT_FALSE(plan.isNull());
        // Steps of 17 give 16 hues from 0 to 255, both ends included, since 15 * 17 = 255.
        for (int hue = 0; hue < 256; hue += 17)
            ASSERT_EQ(plan.recolour(hue), RecolourBitmap(p, hue)) << "hue " << hue << " size " << p.width();
        ASSERT_EQ(plan.recolour(255 + 256), RecolourBitmap(p, 255));
    }
    // A plan without a picture must answer with a null image and not touch pixels it does not
    // have.
    EXPECT_TRUE(pv::RecolourPlan().recolour(3).isNull());
    EXPECT_TRUE(pv::RecolourPlan(QImage()).isNull());
}

// Opaque pictures of up to 256 shades are recoloured as a colour table over
// one index array shared by every hue; the pixels must be those of
// RecolourBitmap all the same, and the shared array must never be written.
TEST(StickerColour, SharedRecolouringGivesTheSamePixelsFromOneIndexArray)
{
    const QImage pictures[] = {
        RandomPicture(225, 160, QImage::Format_RGB32, 5, 200),
        RandomPicture(40, 30, QImage::Format_RGB32, 6, 600), // more shades than a palette holds
        RandomPicture(31, 7, QImage::Format_ARGB32, 3, 60),
        PalettePicture(),
    };
    for (const QImage &p : pictures) {
        const pv::RecolourPlan plan(p);
        // This looks at the format only. The palette picture has no transparent pixels either, but
        // as Indexed8 it counts as false here, and its plan is expected not to share.
        const bool opaque = p.format() == QImage::Format_RGB32;
        EXPECT_EQ(plan.sharesIndexes(), opaque && plan.distinctShades() <= 256) << p.width();
        for (int hue : {0, 35, 127, 255}) {
            const QImage want = RecolourBitmap(p, hue);
            const QImage got = plan.recolourShared(hue);
            ASSERT_EQ(got.size(), want.size());
            // A shared result can be Indexed8 where RecolourBitmap gives RGB32. Both are brought
            // to one format first, because QImage compares unequal across these two even when the
            // colours agree.
            ASSERT_EQ(got.convertToFormat(want.format()), want) << "hue " << hue << " size " << p.width();
        }
    }

    const pv::RecolourPlan body(pictures[0]);
    ASSERT_TRUE(body.sharesIndexes());
    QImage yellow = body.recolourShared(35);
    const QImage blue = body.recolourShared(169);
    EXPECT_EQ(yellow.format(), QImage::Format_Indexed8);
    // Equal addresses prove that one index array serves both hues. constBits() is needed here, as
    // bits() would detach and give each picture its own copy.
    EXPECT_EQ(yellow.constBits(), blue.constBits());
    // A change to one hue's picture stays in that picture.
    yellow.setPixel(0, 0, 1);
    EXPECT_NE(yellow.constBits(), blue.constBits());
    EXPECT_EQ(blue.convertToFormat(QImage::Format_RGB32), RecolourBitmap(pictures[0], 169));
    EXPECT_EQ(body.recolourShared(35).convertToFormat(QImage::Format_RGB32), RecolourBitmap(pictures[0], 35));
}

// A recoloured picture keeps its pixels after the plan that made it is gone.
TEST(StickerColour, SharedRecolouringOutlivesItsPlan)
{
    const QImage picture = RandomPicture(64, 48, QImage::Format_RGB32, 7, 50);
    QImage kept;
    {
        // The inner block destroys the plan while kept is still in use. The picture must therefore
        // hold the index array itself or share its ownership, not merely point into the plan.
        const pv::RecolourPlan plan(picture);
        ASSERT_TRUE(plan.sharesIndexes());
        kept = plan.recolourShared(85);
    }
    EXPECT_EQ(kept.convertToFormat(QImage::Format_RGB32), RecolourBitmap(picture, 85));
}

TEST(StickerColour, SchemeOfTheUnrecolouredBodySample)
{
    // The body has hue 34, lightness 195 and saturation 216. The menu colour adds 30 to the
    // lightness, giving 225; the end of the selection takes off 10, giving 185. The frame is at
    // lightness 135 and saturation 186, the small label at 65 and 126. The results match the first
    // four rows of kShiftCases.
    const pv::StickerScheme s = pv::StickerSchemeFromBodyColour(0, QColor(246, 226, 144));
    EXPECT_EQ(s.colorIndex, 0);
    EXPECT_EQ(s.body, QColor(246, 226, 144));
    EXPECT_EQ(s.captionColor, QColor(246, 226, 144));
    EXPECT_EQ(s.menuColor, QColor(251, 242, 202));
    EXPECT_EQ(s.iconBarColorStart, s.body);
    EXPECT_EQ(s.iconBarColorStop, s.menuColor);
    EXPECT_EQ(s.selectionColorStart, s.body);
    EXPECT_EQ(s.selectionColorStop, QColor(245, 222, 128));
    EXPECT_EQ(s.selectionFrameColor, QColor(223, 189, 49));
    EXPECT_EQ(s.smallLabelColor, QColor(99, 86, 33));
}

TEST(StickerColour, SchemeFollowsTheBodyColourOfARecolouredSticker)
{
    for (int hue : {0, 85, 169, 250}) {
        // The body is handed over already recoloured. The scheme keeps the hue as its index, while
        // its colours come from shifting the body.
        const QColor body = pv::ToQColor(pv::RecolourColour(Rgb(246, 226, 144), hue));
        const pv::StickerScheme s = pv::StickerSchemeFromBodyColour(hue, body);
        EXPECT_EQ(s.colorIndex, hue);
        EXPECT_EQ(s.body, body);
        EXPECT_EQ(s.menuColor, ShiftColour(body, 30, 0));
        EXPECT_EQ(s.selectionColorStop, ShiftColour(body, -10, 0));
        EXPECT_EQ(s.selectionFrameColor, ShiftColour(body, -60, -30));
        EXPECT_EQ(s.smallLabelColor, ShiftColour(body, -130, -90));
    }
}

TEST(StickerColour, SchemeReadsTheBodyPictureAtOneThird)
{
    // The sample point is width and height divided by 3, rounded down: 225 x 160 gives 75, 53 and
    // 20 x 48 gives 6, 16. A 2 x 2 picture gives 0, 0, which is still inside.
    const struct
    {
        QSize size;
        QPoint sample;
    } cases[] = {{{225, 160}, {75, 53}}, {{238, 48}, {79, 16}}, {{20, 48}, {6, 16}}, {{2, 2}, {0, 0}}};
    for (const auto &c : cases) {
        QImage body(c.size, QImage::Format_RGB32);
        body.fill(qRgb(10, 20, 30));
        // Only this one pixel has the expected colour, so reading even a neighbouring pixel would
        // return the background and fail.
        body.setPixel(c.sample, qRgb(246, 226, 144));
        const pv::StickerScheme s = pv::StickerSchemeFromBody(7, body);
        EXPECT_EQ(s.body, QColor(246, 226, 144)) << c.size.width();
        EXPECT_EQ(s.colorIndex, 7);
    }
}

TEST(StickerColour, ButtonHueIsTheStickersOrThePlainYellow)
{
    // The hue of the sticker counts only when the flag is true. Otherwise the plain hue 35 is
    // used, also for a sticker of hue 0.
    EXPECT_EQ(pv::ButtonHue(120, true), 120);
    EXPECT_EQ(pv::ButtonHue(120, false), 35);
    EXPECT_EQ(pv::ButtonHue(0, false), pv::PlainButtonHue);
}

} // namespace
