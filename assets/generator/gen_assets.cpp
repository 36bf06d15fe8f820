// Draws every picture of the program and writes them as PNG files:
//
//   pv_gen_assets <assets folder> [--sheet <contact sheet.png>]
//
// Everything is computed from code and fixed seeds, so a run reproduces the
// committed files (the watermark's letters come from an installed font and
// may differ slightly where another font is picked). The sticker pictures are
// 24-bit with pure white as the transparent colour; the clip is a 256-colour
// palette picture; tray and menu icons have a real alpha channel.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#ifdef PV_GEN_CONTACT_SHEET
#include "core/Colour.h"
#endif

namespace {

// ---------------------------------------------------------------- helpers

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    // Each input is multiplied by its own odd constant before the XOR, so (1, 2) and (2, 1) hash
    // differently. The arithmetic is unsigned, so overflow wraps by definition and gives the same
    // value on every platform.
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    // The shift and multiply rounds spread each bit over the whole word. Without them neighbouring
    // pixels would give related values and the grain would show a pattern. An input of 0, 0 with
    // seed 0 stays 0 through every step.
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Keeps the low 24 bits of the hash and divides by 2^24, so the result is at least 0 and strictly
// below 1, and a double holds it exactly. Negative coordinates are allowed: the cast wraps them to
// large unsigned values, which hash like any other.
double Rand01(int x, int y, std::uint32_t seed)
{
    return (Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xFFFFFF) / double(0x1000000);
}

// Eases t between 0 and 1 with zero slope at both ends, for example 0.25 becomes 0.0625 * 2.5 =
// 0.15625. ValueNoise needs the flat ends so that neighbouring cells join without a visible
// crease.
double Smooth(double t)
{
    return t * t * (3 - 2 * t);
}

// Value noise in 0..1, smooth between integer lattice points.
double ValueNoise(double x, double y, std::uint32_t seed)
{
    // floor instead of a plain cast keeps the fractions within 0..1 for negative coordinates too:
    // -0.5 belongs to cell -1 with fraction 0.5, where truncation would give cell 0 and fraction
    // -0.5.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = Smooth(x - x0);
    const double fy = Smooth(y - y0);
    // The four corner values depend on the lattice point and the seed alone, so two cells that
    // share a corner get the same value there and the noise is continuous.
    const double a = Rand01(x0, y0, seed), b = Rand01(x0 + 1, y0, seed);
    const double c = Rand01(x0, y0 + 1, seed), d = Rand01(x0 + 1, y0 + 1, seed);
    // Blends along x on the upper and lower cell edge, then blends these two results along y. The
    // result is a weighted mean of the corners and so stays in 0..1.
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

QRgb Mix(QRgb a, QRgb b, double t)
{
    // Callers may pass a t outside 0..1. CaptionButton, for instance, reaches (12 - 2) / 8.0 =
    // 1.25 at the lower end of its right bevel; unclamped, a channel could overshoot the end
    // colour or leave 0..255.
    t = Clamp01(t);
    // Works in int and rounds to nearest, so v - u may be negative and t = 1 gives exactly v.
    auto m = [t](int u, int v) { return static_cast<int>(std::lround(u + (v - u) * t)); };
    return qRgba(m(qRed(a), qRed(b)), m(qGreen(a), qGreen(b)), m(qBlue(a), qBlue(b)), m(qAlpha(a), qAlpha(b)));
}

// The paper's colour as a function of one shade value k: 0 is the dark
// top-left corner, 1 the body sample, above 1 lighter. All anchors share the
// yellow hue, so recolouring keeps the shading.
QRgb Paper(double k)
{
    struct Anchor
    {
        double k;
        QRgb c;
    };
    // The anchors must stay sorted by rising k, because the search below stops at the first one
    // that is not smaller. The entries at 0.0 and 1.0 equal the two reference pixels that FullBody
    // writes, so change them together.
    static const Anchor anchors[] = {
        {-1.2, qRgb(112, 98, 40)},  {0.0, qRgb(199, 180, 99)}, {1.0, qRgb(246, 226, 144)},
        {1.35, qRgb(252, 241, 186)}, {1.8, qRgb(253, 248, 222)},
    };
    // Shades below the first anchor are held at its colour instead of being extrapolated. This
    // also guarantees that the loop can start at 1 and look back at i - 1.
    if (k <= anchors[0].k)
        return anchors[0].c;
    // Interpolates between the two anchors around k. For k = 0.5 they are 0.0 and 1.0, so t is 0.5
    // and the colour is (223, 203, 122) after rounding.
    for (size_t i = 1; i < std::size(anchors); ++i)
        if (k <= anchors[i].k)
            return Mix(anchors[i - 1].c, anchors[i].c, (k - anchors[i - 1].k) / (anchors[i].k - anchors[i - 1].k));
    // Reached when k is above 1.8. The last anchor has blue 222, so the lightest paper still
    // differs from the transparent white.
    return anchors[std::size(anchors) - 1].c;
}

// Fine paper grain: a little per-pixel speckle, short horizontal fibres and
// large soft clouds.
double Grain(int x, int y, std::uint32_t seed)
{
    // The three parts are centred on zero so that grain does not shift the average shade. Their
    // limits are 0.0175, 0.025 and 0.035 either way, so the sum stays within about 0.08 of the
    // shade it is added to.
    const double speckle = (Rand01(x, y, seed) - 0.5) * 0.035;
    // Dividing x by 5 and y by only 1.3 stretches the noise cells sideways, which makes them look
    // like fibres. The seed offsets keep the three layers independent of each other.
    const double fibres = (ValueNoise(x / 5.0, y / 1.3, seed + 1) - 0.5) * 0.05;
    const double clouds = (ValueNoise(x / 38.0, y / 30.0, seed + 2) - 0.5) * 0.07;
    return speckle + fibres + clouds;
}

// Coverage (0..1 per pixel) of whatever `draw` paints, antialiased.
std::vector<double> Coverage(QSize size, const std::function<void(QPainter &)> &draw, int supersample = 1)
{
    // The mask stores alpha and nothing else, so the colour of the brush in draw does not matter,
    // only how much of a pixel it covers.
    QImage mask(size * supersample, QImage::Format_Alpha8);
    mask.fill(Qt::transparent);
    {
        // The inner block ends the painter before the mask is scaled or read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        // The scale lets draw use the coordinates of the final picture whatever the supersampling
        // factor is.
        p.scale(supersample, supersample);
        draw(p);
    }
    // Smooth scaling averages the oversized mask down to the requested size. With factor 4, about
    // 16 mask pixels contribute to each result, which gives small letters finer edges than
    // antialiasing alone.
    if (supersample > 1)
        mask = mask.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // One value per pixel, row by row: the index is y * width + x. Readers such as the at lambda
    // in FullBody must use the same layout.
    std::vector<double> out(static_cast<size_t>(size.width()) * size.height());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            out[static_cast<size_t>(y) * size.width() + x] = qAlpha(mask.pixel(x, y)) / 255.0;
    return out;
}

QFont WatermarkFont(double pixelSize)
{
    // The style hint steers the fallback to another serif face where this family is not installed.
    // The letter shapes then differ, which is why callers place the text by its measured bounding
    // box and not by fixed offsets.
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setStyleHint(QFont::Serif);
    f.setItalic(true);
    f.setBold(true);
    // Pixel sizes are whole numbers, so a fraction is dropped. Sizing in pixels rather than points
    // keeps the result independent of the screen's resolution.
    f.setPixelSize(static_cast<int>(pixelSize));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// No pixel of a shape picture may be pure white by accident: that would cut
// a hole into the window.
QRgb NotWhite(QRgb c)
{
    // The alpha byte is masked out, since white counts as transparent whatever its alpha. The
    // replacement is one step darker in each channel, which the eye cannot tell from white.
    if ((c & 0xFFFFFF) == 0xFFFFFF)
        return qRgb(254, 254, 254);
    return c;
}

// Background of the sticker pictures. Pixels a drawing function does not touch keep this value and
// are treated as outside the shape.
constexpr QRgb White = 0xFFFFFFFFu;

// ---------------------------------------------------------------- sticker bodies

// Full body: yellow paper, darker towards the top left, a caption band,
// a softly curled bottom right corner and a faint "Pinvale" watermark.
QImage FullBody()
{
    const int W = 225, H = 160;
    QImage img(W, H, QImage::Format_RGB32);

    // Watermark coverage, pressed into the paper (darker letters with a
    // lighter lower edge, as if embossed).
    const auto mark = Coverage({W, H}, [](QPainter &p) {
        // The text becomes an outline first, so its real extent can be measured before it is
        // placed.
        QPainterPath path;
        path.addText(0, 0, WatermarkFont(22), QStringLiteral("Pinvale"));
        const QRectF r = path.boundingRect();
        // Moves the outline so that its bounding box ends at x = 206, y = 131, whichever font was
        // found and however wide its letters are.
        p.translate(206 - r.right(), 131 - r.bottom());
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(path);
    }, 4);
    // Reads as uncovered outside the picture, because the embossing below asks for the row above,
    // which is -1 for the first row.
    auto at = [&](const std::vector<double> &v, int x, int y) {
        return (x < 0 || y < 0 || x >= W || y >= H) ? 0.0 : v[static_cast<size_t>(y) * W + x];
    };

    // Distance of the centre of pixel (75, 53) from the top left corner, with both axes scaled to
    // 0..1. Dividing by it makes t exactly 1 at that pixel, where the base shade is then 1 as
    // well.
    const double r0 = std::hypot(75.5 / W, 53.5 / H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Light falls from the bottom right: the top left corner is in shade.
            const double t = std::hypot(px / W, py / H) / r0;
            // The shade climbs steeply near the dark corner and flattens towards t = 1. Pixel (0,
            // 0) has t of about 0.008 and k of about 0.02; the opposite corner has t of about 2.98
            // and k of about 1.16. The test on t also keeps the base of pow from going negative.
            double k = t < 1 ? 1 - std::pow(1 - t, 2.2) : 1 + 0.16 * (t - 1) / 1.98;

            // Caption band: a slightly deeper strip with a crisp lower edge.
            if (y < 20) {
                // The darkening grows from 0.085 in row 0 to 0.115 in row 19. The band is 20 rows
                // high, the same height as the strip in RollBody.
                k -= 0.085 + 0.03 * (y / 19.0);
                if (y == 0)
                    k += 0.04;
            }
            // A dark row directly above two lightened ones reads as a groove between the caption
            // band and the writing area.
            if (y == 19)
                k -= 0.22;
            if (y == 20)
                k += 0.10;
            if (y == 21)
                k += 0.04;

            // Curled corner: the paper lifts along the diagonal near the
            // bottom right; a soft shadow at the foot of the curl, the
            // lifted part catching more light towards its tip.
            const double s = (px - W) + (py - H); // 0 at the corner, negative inside
            // The fold line is where px + py lies 34 below its value at the corner, so the curl
            // covers a right triangle with legs of 34 pixels along the right and bottom edges.
            const double curl = 34.0;
            // Positive on the flat paper, zero on the fold and negative on the curl. Pixel (200,
            // 150) has s = -24.5 - 9.5 = -34 and so lies exactly on the fold, while (224, 159) has
            // d = -33, close to the tip.
            const double d = -(s + curl);         // distance inside the foot of the curl
            // The shadow fades quickly with the distance from the fold: 0.20 at the fold itself,
            // about 0.07 at d = 4 and practically nothing at d = 12.
            if (d > 0)
                k -= 0.20 * std::exp(-d * d / 16.0);
            else {
                // d is zero or negative in this branch, so u is not negative and the fractional
                // power below is defined.
                const double u = -d / curl;       // 0 at the foot, 1 at the tip
                // The jump of 0.10 separates the curl from the shaded paper beside it; the rest
                // grows to 0.65 in total at the tip, close to the lightest paper colour.
                k += 0.10 + 0.55 * std::pow(u, 1.2);
                // A narrow dark line centred 1.2 beyond the fold on the curl's side, so that the
                // fold shows as a crease and not just as a step in brightness.
                k -= 0.22 * std::exp(-std::pow(-d - 1.2, 2) / 1.2); // the fold itself
            }
            // Paper edge: the outermost pixels a touch darker, so the sheet
            // reads as a sheet on any desktop.
            if (x == W - 1 || y == H - 1)
                k -= 0.10;
            // The light comes from the bottom right, so the left and top edges get a weaker line
            // than the right and bottom ones.
            if (x == 0 || y == 0)
                k -= 0.03;

            // Less grain in the caption band keeps it calmer behind the buttons. The seed is
            // fixed, so the grain is identical in every run.
            k += Grain(x, y, 11) * (y < 20 ? 0.6 : 1.0);
            // Fully covered letter pixels become 0.075 darker, and partly covered edge pixels
            // proportionally less.
            k -= 0.075 * at(mark, x, y);
            // Lightens a pixel when the one above it is covered more than itself, which is the
            // case along the lower edges of the letters. The max drops negative differences, so
            // the upper edges are not darkened a second time.
            k += 0.035 * std::max(0.0, at(mark, x, y - 1) - at(mark, x, y));
            img.setPixel(x, y, NotWhite(Paper(k)));
        }
    }
    // Reference pixels that the colour scheme and the tests rely on.
    img.setPixel(75, 53, qRgb(246, 226, 144));
    img.setPixel(0, 0, qRgb(199, 180, 99));
    return img;
}

// Rolled body: the caption strip (13 white columns at its left) above a paper
// roll with rounded ends; the roll's left end shows the spiral of the paper.
QImage RollBody()
{
    // The roll fills rows 20 to 47, so its centre line cy is 34 and its half height ry is 14. The
    // strip uses the 20 rows above it.
    const int W = 238, H = 48;
    const double top = 20, bottom = 48, cy = (top + bottom) / 2, ry = (bottom - top) / 2;
    const double leftRx = 6.5, leftCx = 6.5;   // end face, 13 pixels wide
    // The right end bulges 5 pixels beyond rightCx = 233 and touches the picture's right edge at
    // 238.
    const double rightRx = 5.0, rightCx = W - rightRx;
    QImage img(W, H, QImage::Format_RGB32);
    // The pixels skipped below keep this white and so stay outside the shape: the left 13 columns
    // of the strip and the corners around the rounded ends.
    img.fill(White);

    // Both ends share the centre line and height of the roll and differ just in cx and rx. Tests
    // are made at pixel centres, hence the 0.5 added to x and y below.
    auto inEllipse = [&](double px, double py, double cx, double rx) {
        const double dx = (px - cx) / rx, dy = (py - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };

    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Inside the strip the shade falls from 0.86 in row 0 to 0.30 in row 19, slowly at
            // first, so that it seems to sink under the roll.
            if (y < 20) {
                if (x < 13)
                    continue; // white: the strip sits over the full sticker's caption bar
                // Caption strip: light at the top, in the roll's shadow at the bottom.
                double k = 0.86 - 0.56 * std::pow(y / 19.0, 1.3);
                // A darker top row and darker end columns outline the strip. Column 13 is its
                // first painted one.
                if (y == 0)
                    k -= 0.12;
                if (x == 13 || x == W - 1)
                    k -= 0.08;
                // Extra shade at the left end: the full 0.05 at x = 13, fading linearly to nothing
                // at x = 30.
                k -= 0.05 * std::clamp((30.0 - x) / 17.0, 0.0, 1.0);
                k += Grain(x, y, 21) * 0.6;
                img.setPixel(x, y, NotWhite(Paper(k)));
                // The strip is finished here; everything below deals with rows 20 and up.
                continue;
            }
            // The roll is the union of a rectangle between the two ellipse centres and the two
            // ellipses. A pixel in none of them is left white.
            const bool inBody = px >= leftCx && px <= rightCx;
            const bool inLeft = inEllipse(px, py, leftCx, leftRx);
            const bool inRight = inEllipse(px, py, rightCx, rightRx);
            if (!inBody && !inLeft && !inRight)
                continue;

            double k;
            // The end face is tested before the cylinder because its right half overlaps the
            // rectangle. In this order the complete ellipse shows the spiral, up to x = 13.
            if (inLeft && px <= leftCx + leftRx) {
                // End face: a flat disc with the spiral of the rolled sheet.
                const double dx = (px - leftCx) / leftRx, dy = (py - cy) / ry;
                // Distance from the centre as a share of the ellipse's radius, so it runs from 0
                // to 1 at the outline even though the face is much taller than wide.
                const double rho = std::sqrt(dx * dx + dy * dy);
                const double phi = std::atan2(dy, dx);
                // Adding the angle as a fraction of a turn makes the lines wind outward instead of
                // forming closed rings. atan2 jumps from half a turn to minus half a turn on the
                // left side; that is a jump of exactly 1, which the floor below removes, so no
                // seam appears.
                const double spiral = rho * 4.2 + phi / (2 * M_PI);
                // f is the position within one winding, and its first 30 percent is drawn as a
                // dark line. For rho = 0.5 and phi = 0, spiral is 2.1 and f is 0.1, so the pixel
                // is dark.
                const double f = spiral - std::floor(spiral);
                k = 0.78 - 0.25 * rho;
                if (f < 0.3)
                    k -= 0.55;
                // The core is set outright instead of being darkened further, so it is evenly dark
                // whatever the spiral would give there.
                if (rho < 0.16)
                    k = -0.55;
                // Darkens the outermost part of the disc to set the end face off from the cylinder
                // beside it.
                if (rho > 0.86)
                    k -= 0.25;
            } else {
                // Cylinder: a highlight a third of the way down, shade below.
                const double v = (py - top) / (bottom - top);
                // A parabola with its peak of 1.18 at v = 0.3, which lies near row 28. It falls
                // off to both sides, so the underside ends up much darker than the top.
                k = 1.18 - 2.4 * (v - 0.3) * (v - 0.3);
                // Extra shade under the roll, starting at zero so that no edge shows. Together
                // with the parabola the last row comes to about -0.29 before grain.
                if (v > 0.82)
                    k -= (v - 0.82) * 2.2;
                if (y == 20)
                    k -= 0.30; // where the strip goes into the roll
                if (y == 21)
                    k -= 0.10;
                // Past the centre of the right ellipse the surface turns away. The loss grows with
                // the square of the distance, up to 0.45 at the tip, and starts at zero so that it
                // joins the cylinder smoothly.
                if (inRight && px > rightCx) {
                    const double dx = (px - rightCx) / rightRx;
                    k -= 0.45 * dx * dx;
                }
                // faint layers of the rolled sheet
                k -= 0.05 * (ValueNoise(x / 60.0, y * 1.7, 31) > 0.62);
            }
            k += Grain(x, y, 23) * 0.7;
            img.setPixel(x, y, NotWhite(Paper(k)));
        }
    }
    // A darker rim where the roll meets the background, so its outline reads
    // on a white desktop too.
    const QImage flat = img.copy();
    // Outside means beyond the picture or still white. This works because every painted pixel went
    // through NotWhite. The tests and the colours below come from the untouched copy, so the order
    // of the scan has no influence on the rim.
    auto outside = [&](int x, int y) {
        return x < 0 || y < 0 || x >= W || y >= H || (flat.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    };
    // Starts at row 20, so the caption strip gets no rim.
    for (int y = 20; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (outside(x, y))
                continue;
            // Row 20 does not look upwards: above its left columns lies the white gap beside the
            // strip, which would otherwise draw a rim where the roll meets the strip's level.
            if (outside(x - 1, y) || outside(x + 1, y) || outside(x, y + 1) || (y > 20 && outside(x, y - 1)))
                img.setPixel(x, y, Mix(flat.pixel(x, y), qRgb(150, 130, 60), 0.45));
        }
    // Set last, after shading, grain and rim, so that this sample has one exact colour.
    img.setPixel(79, 16, qRgb(217, 198, 120));
    return img;
}

// ---------------------------------------------------------------- pixel pictures

// A picture from rows of characters; '.' is white, other characters are
// looked up in the key.
QImage FromRows(const std::vector<const char *> &rows, const std::vector<std::pair<char, QRgb>> &key)
{
    // The size comes from the data: one row per string, and the width from the first string. There
    // must be at least one row, since rows[0] is read without a check.
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(std::strlen(rows[0]));
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(White);
    for (int y = 0; y < h; ++y) {
        // A mistyped row stops the program with exit code 2, because a shorter one would be read
        // past its end.
        if (static_cast<int>(std::strlen(rows[y])) != w) {
            std::fprintf(stderr, "row %d has the wrong length\n", y);
            std::exit(2);
        }
        for (int x = 0; x < w; ++x) {
            const char ch = rows[y][x];
            // A space is background as well as the dot. Both are skipped before the key is
            // searched, so a key entry for either has no effect.
            if (ch == '.' || ch == ' ')
                continue;
            bool found = false;
            // The search does not stop at a match, so if a character were listed twice the later
            // colour would win.
            for (const auto &[c, rgb] : key)
                if (c == ch) {
                    img.setPixel(x, y, rgb);
                    found = true;
                }
            // A character without a colour is treated as a typing error and ends the run, instead
            // of leaving a white hole that would be transparent.
            if (!found) {
                std::fprintf(stderr, "no colour for '%c'\n", ch);
                std::exit(2);
            }
        }
    }
    return img;
}

// Selects the drawing in CaptionButton. A new value needs its own case there: without one the list
// of rows stays empty and the final loop would index into nothing.
enum class Symbol { Close, Slide, Top, Roll };

// Caption button: a light blue square with a dark blue frame and symbol. The
// one-pixel white ring and corners are the background that shows while the
// button is pressed.
QImage CaptionButton(Symbol symbol)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(White);
    const QRgb frame = qRgb(38, 68, 136);
    const QRgb faceTop = qRgb(222, 236, 252);
    const QRgb faceBottom = qRgb(160, 198, 240);
    const QRgb bevelLight = qRgb(244, 249, 254);
    const QRgb bevelDark = qRgb(134, 176, 228);
    for (int y = 1; y <= 14; ++y)
        for (int x = 1; x <= 14; ++x) {
            // The four corner pixels of the 14 x 14 square are left white, which rounds it.
            const bool corner = (x == 1 || x == 14) && (y == 1 || y == 14);
            if (corner)
                continue;
            // The border is one pixel wide. The face inside covers rows 2 to 13, so (y - 2) / 11
            // runs from 0 to exactly 1 and uses the full gradient.
            if (x == 1 || x == 14 || y == 1 || y == 14)
                img.setPixel(x, y, frame);
            else
                img.setPixel(x, y, Mix(faceTop, faceBottom, (y - 2) / 11.0));
        }
    // Light on the top and left, dark on the bottom and right makes the face look raised. The loop
    // leaves out the corners of the face, where the four lines would overwrite one another.
    for (int i = 3; i <= 12; ++i) {
        img.setPixel(i, 2, bevelLight);
        img.setPixel(2, i, Mix(bevelLight, faceBottom, (i - 2) / 14.0));
        img.setPixel(i, 13, bevelDark);
        // The right bevel darkens on its way down and reaches bevelDark at i = 10. For 11 and 12
        // the factor exceeds 1 and Mix holds it there.
        img.setPixel(13, i, Mix(faceTop, bevelDark, (i - 2) / 8.0));
    }
    // Softened frame corners.
    const QRgb cornerSoft = qRgb(124, 150, 200);
    // These are the two frame pixels next to each cut corner. Naming std::pair in the first
    // element fixes the type, so the others can be plain braces.
    for (auto [x, y] : {std::pair{2, 1}, {1, 2}, {13, 1}, {14, 2}, {1, 13}, {2, 14}, {14, 13}, {13, 14}})
        img.setPixel(x, y, Mix(frame, cornerSoft, 0.35));

    const QRgb ink = qRgb(24, 48, 110);
    const QRgb inkSoft = qRgb(92, 124, 184);
    // Each symbol is 16 strings of 16 characters, read by position below. Unlike in FromRows,
    // their length is not checked, so an edited row must keep its 16 characters.
    std::vector<const char *> rows;
    switch (symbol) {
    case Symbol::Close:
        rows = {"                ", "                ", "                ", "                ",
                "    #+    +#    ", "    ##+  +##    ", "     ##++##     ", "      ####      ",
                "      ####      ", "     ##++##     ", "    ##+  +##    ", "    #+    +#    ",
                "                ", "                ", "                ", "                "};
        break;
    case Symbol::Slide:
        rows = {"                ", "                ", "                ", "          ##    ",
                "          ##    ", "     +    ##    ", "     #+   ##    ", "  ######+ ##    ",
                "  ######+ ##    ", "     #+   ##    ", "     +    ##    ", "          ##    ",
                "          ##    ", "                ", "                ", "                "};
        break;
    case Symbol::Top:
        rows = {"                ", "                ", "                ", "   ##########   ",
                "   ##########   ", "                ", "       ++       ", "      +##+      ",
                "     +####+     ", "    +##  ##+    ", "       ##       ", "       ##       ",
                "       ##       ", "                ", "                ", "                "};
        break;
    case Symbol::Roll:
        rows = {"                ", "                ", "                ", "                ",
                "                ", "   ##########   ", "   #        #   ", "   #        #   ",
                "   #        #   ", "   ##########   ", "                ", "                ",
                "                ", "                ", "                ", "                "};
        break;
    }
    // '#' is full ink and '+' a lighter tone that softens steps in the shape by hand. Other
    // characters leave the face and its gradient as they are.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (rows[y][x] == '#')
                img.setPixel(x, y, ink);
            else if (rows[y][x] == '+')
                img.setPixel(x, y, inkSoft);
        }
    return img;
}

// Menu button: a small yellow note with three dots and a turned-down corner.
QImage SysButton()
{
    // AttachSys has the same note with the same colours in a smaller version, so a change of look
    // belongs in both places.
    return FromRows(
        {
            "................",
            "................",
            "..oooooooooo....",
            "..ohhhhhhhhyo...",
            "..ohyyyyyyyyyo..",
            "..ohyyyyyyyyyo..",
            "..ohyyyyyyyyyo..",
            "..ohyddyddyddo..",
            "..ohyddyddyddo..",
            "..ohyyyyyyyyyo..",
            "..ohyyyyyyyooo..",
            "..ohyyyyyyofo...",
            "..ossssssoff....",
            "..ooooooooo.....",
            "................",
            "................",
        },
        {{'o', qRgb(128, 98, 28)}, {'h', qRgb(253, 242, 190)}, {'y', qRgb(246, 224, 128)},
         {'s', qRgb(222, 190, 84)}, {'d', qRgb(110, 80, 20)}, {'f', qRgb(214, 186, 96)}});
}

// Alarm icon: a ringing bell.
QImage Bell()
{
    // The picture is 14 x 14. The sticker uses it as it is, and Padded puts it on a 16 x 16 square
    // for the alarm window.
    return FromRows(
        {
            "......oo......",
            ".....oyyo.....",
            "....ohyyso....",
            ".m.ohyyyyso.m.",
            "m..ohyyyyso..m",
            ".m.ohyyyyso.m.",
            "...ohyyyyso...",
            "..ohyyyyyyso..",
            "..ohyyyyyyso..",
            ".ohyyyyyyyyso.",
            ".oooooooooooo.",
            ".....occo.....",
            "......oo......",
            "..............",
        },
        {{'o', qRgb(122, 82, 14)}, {'h', qRgb(255, 236, 150)}, {'y', qRgb(240, 196, 58)},
         {'s', qRgb(204, 150, 30)}, {'c', qRgb(90, 60, 10)}, {'m', qRgb(150, 120, 70)}});
}

// Attachment icon: a steel paper clip, kept as a 256-colour palette picture.
QImage Clip()
{
    // Drawn in true colour first and then mapped to palette indexes, so the drawing can use the
    // same row format as the others.
    const QImage rgb = FromRows(
        {
            "........ddd...",
            ".......dllld..",
            ".......dl.dl..",
            "...dd..dl.dl..",
            "..dlld.dl.dl..",
            "..dl.d.dl.dl..",
            "..dl.d.dl.dl..",
            "..dl.d.dl.dl..",
            "..dl.d.dd.dl..",
            "..dl.d....dl..",
            "..dl.dd..ddl..",
            "..dll.dddlld..",
            "...dlllllld...",
            "....dddddd....",
        },
        {{'d', qRgb(78, 84, 98)}, {'l', qRgb(176, 184, 198)}});
    // Palette: the 6x6x6 colour cube, a grey ramp and the clip's own steels.
    QList<QRgb> palette;
    // Gives 216 entries in which colour (r, g, b) has index 36r + 6g + b. White is the last of
    // them, index 215, so the background finds an exact match.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette << qRgb(r * 51, g * 51, b * 51);
    // Thirty greys from 8 to 240. Black and white are left out because the cube already holds
    // them.
    for (int i = 1; i <= 30; ++i)
        palette << qRgb(i * 8, i * 8, i * 8);
    // With the clip's two colours in the palette, the nearest match below has distance 0 and
    // nothing is altered. These must be the same values as in the key above.
    palette << qRgb(78, 84, 98) << qRgb(176, 184, 198);
    // 216 + 30 + 2 makes 248 entries, so eight greys fill the table up. The value 128 is already
    // in the ramp, so these fillers are not chosen by the search.
    while (palette.size() < 256)
        palette << qRgb(128, 128, 128);
    QImage out(rgb.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            // The starting distance only has to exceed the largest possible one, 3 * 255 * 255 =
            // 195075.
            int best = 0, bestD = 1 << 30;
            for (int i = 0; i < palette.size(); ++i) {
                const int dr = qRed(palette[i]) - qRed(c), dg = qGreen(palette[i]) - qGreen(c),
                          db = qBlue(palette[i]) - qBlue(c);
                const int d = dr * dr + dg * dg + db * db;
                // The strict comparison keeps the first of several equally near entries, so the
                // result does not depend on duplicates further back.
                if (d < bestD) {
                    bestD = d;
                    best = i;
                }
            }
            // For an indexed picture setPixel takes the palette index, not a colour.
            out.setPixel(x, y, static_cast<uint>(best));
        }
    return out;
}

// The small tab under a sticker whose attachments window is open.
QImage ClipUp()
{
    return FromRows({"ooooooo", "ohhhhho", ".osss o", "..ooo.."},
                    {{'o', qRgb(96, 84, 52)}, {'h', qRgb(200, 184, 130)}, {'s', qRgb(160, 142, 90)},
                     {' ', qRgb(160, 142, 90)}});
}

// ---------------------------------------------------------------- icons with alpha

// All icons are drawn on a 16-unit grid and scaled, so one drawing serves
// every size.
using IconDraw = std::function<void(QPainter &)>;

QImage RenderIcon(int size, const IconDraw &draw)
{
    // The premultiplied format suits the painter's blending of half-transparent edges. The result
    // is converted to plain alpha at the end.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on draw works in units from 0 to 16. Pen widths scale along, so a 0.8 line is 0.8
    // pixels wide in the 16-pixel icon and 1.6 in the 32-pixel one.
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    // The painter has to be finished before the picture under it is converted.
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

QPen Pen(QColor c, double w)
{
    // Width is in icon units, not pixels. The round cap extends a line by half its width at both
    // ends, which matters for drawings close to the edge of the grid.
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// A small yellow note with a turned corner: the program's own symbol.
void Note(QPainter &p, QRectF r, QColor top = QColor(255, 236, 140), QColor bottom = QColor(244, 206, 84))
{
    // The fold is measured from the width and used for both legs, so the cut runs at 45 degrees
    // even on a note that is not square. A width of 11 gives 3.3. The rectangle must be taller
    // than the fold: the flattest one drawn here is 12 x 5 with a fold of 3.6.
    const double fold = r.width() * 0.3;
    QPainterPath sheet;
    // The outline leaves out the bottom right triangle, so the background shows where the corner
    // is turned up.
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.topRight());
    sheet.lineTo(r.right(), r.bottom() - fold);
    sheet.lineTo(r.right() - fold, r.bottom());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Pen(QColor(150, 112, 30), 0.75));
    p.setBrush(g);
    p.drawPath(sheet);
    // The flap is the cut triangle mirrored to the inner side of the cut. It reuses the sheet's
    // pen, and that pen and the flap's brush remain set for the caller.
    QPainterPath flap;
    flap.moveTo(r.right(), r.bottom() - fold);
    flap.lineTo(r.right() - fold, r.bottom() - fold);
    flap.lineTo(r.right() - fold, r.bottom());
    flap.closeSubpath();
    p.setBrush(QColor(226, 186, 74));
    p.drawPath(flap);
}

void NoteLines(QPainter &p, QRectF r, int lines)
{
    p.setPen(Pen(QColor(170, 130, 50, 200), 0.8));
    for (int i = 0; i < lines; ++i) {
        // Lines sit at 0.3, 0.5 and 0.7 of the height, so three fit and a fourth would come at
        // 0.9, close to the edge.
        const double y = r.top() + r.height() * (0.3 + 0.2 * i);
        // The last line stops 4.5 units before the right edge instead of 2, so it looks like the
        // end of a paragraph and keeps clear of the turned corner. These margins are fixed units
        // and do not shrink with the note.
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - (i == lines - 1 ? 4.5 : 2), y));
    }
}

void Badge(QPainter &p, QPointF c, double radius, QColor fill)
{
    // The bright centre is moved up and left, which makes the disc look like a lit ball. Its
    // opposite rim lies about 1.42 radii from that centre, beyond the gradient's 1.3, and so has
    // the plain fill colour.
    QRadialGradient g(c - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
    g.setColorAt(0, fill.lighter(150));
    g.setColorAt(1, fill);
    p.setPen(Pen(fill.darker(160), 0.8));
    p.setBrush(g);
    p.drawEllipse(c, radius, radius);
}

void Plus(QPainter &p, QPointF c, double r)
{
    // The round caps add 0.7 to each arm: with r = 1.9 the sign reaches 2.6 from the centre and
    // fits on the badge of radius 3.6.
    p.setPen(Pen(Qt::white, 1.4));
    p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
    p.drawLine(c - QPointF(0, r), c + QPointF(0, r));
}

void Cross(QPainter &p, QPointF c, double r, QColor colour, double width)
{
    // r is measured along each axis, so the arms are about 1.41 times as long, plus the caps.
    p.setPen(Pen(colour, width));
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void Arrow(QPainter &p, QPointF from, QPointF to, QColor colour, double width = 1.6, double head = 3.0)
{
    p.setPen(Pen(colour, width));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // u points along the arrow and n across it. The division needs a length above zero, so from
    // and to must not be the same point.
    const QPointF u = d / len, n(-u.y(), u.x());
    QPainterPath tip;
    // The head reaches 0.8 beyond the given end point, and its base lies head units before it. An
    // arrow to x = 12 with head 2.8 has its tip at 12.8, its base at 9.2 and a half width of 2.24.
    tip.moveTo(to + u * 0.8);
    tip.lineTo(to - u * head + n * head * 0.8);
    tip.lineTo(to - u * head - n * head * 0.8);
    tip.closeSubpath();
    // A thin outline in the same colour rounds the head's corners without making it much larger.
    p.setPen(Pen(colour, 0.6));
    p.setBrush(colour);
    p.drawPath(tip);
}

void Eye(QPainter &p, QPointF c, bool open)
{
    QPainterPath lid;
    // The curves pass halfway to their control points, so the lids reach 3.25 units above and
    // below the centre, not 6.5.
    lid.moveTo(c + QPointF(-6, 0));
    lid.quadTo(c + QPointF(0, -6.5), c + QPointF(6, 0));
    lid.quadTo(c + QPointF(0, 6.5), c + QPointF(-6, 0));
    p.setPen(Pen(QColor(40, 60, 110), 1.0));
    p.setBrush(QColor(250, 252, 255));
    p.drawPath(lid);
    if (open) {
        // Badge changes the pen and brush, so the pupil sets its own afterwards.
        Badge(p, c, 2.4, QColor(50, 120, 200));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 30, 50));
        p.drawEllipse(c, 1.0, 1.0);
    } else {
        p.setPen(Pen(QColor(40, 60, 110), 1.0));
        p.drawLine(c + QPointF(-5, 0.5), c + QPointF(5, 0.5));
        p.setPen(Pen(QColor(200, 40, 40), 1.6));
        p.drawLine(c + QPointF(-5.5, 5), c + QPointF(5.5, -5));
    }
}

void Gear(QPainter &p, QPointF c, double r, QColor colour)
{
    QPainterPath gear;
    const int teeth = 8;
    // Sixteen equal sections alternate between tooth and gap, and each adds two points at one
    // radius. The end angle of a section is the start angle of the next, so the sides of the teeth
    // come from the line between two radii.
    for (int i = 0; i < teeth * 2; ++i) {
        // The half step centres the first tooth on the x axis: with eight teeth it spans from
        // -11.25 to 11.25 degrees.
        const double a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
        const double rr = (i % 2 == 0) ? r : r * 0.74;
        const QPointF p0 = c + QPointF(std::cos(a0) * rr, std::sin(a0) * rr);
        const QPointF p1 = c + QPointF(std::cos(a1) * rr, std::sin(a1) * rr);
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, r * 0.32, r * 0.32);
    QLinearGradient g(c - QPointF(r, r), c + QPointF(r, r));
    g.setColorAt(0, colour.lighter(140));
    g.setColorAt(1, colour);
    p.setPen(Pen(colour.darker(170), 0.8));
    p.setBrush(g);
    // Subtracting the hole from the path leaves it transparent. Painting a disc over the gear
    // would hide what lies behind.
    p.drawPath(gear.subtracted(hole));
}

void BellShape(QPainter &p, QPointF c, double s, bool ringing)
{
    QPainterPath bell;
    // s scales the positions around c, but not the pen widths. A small bell, such as the one at
    // 0.7 on the tray icon, therefore has a relatively heavier outline.
    bell.moveTo(c + QPointF(-5.5, 3.5) * s);
    bell.cubicTo(c + QPointF(-4, 2) * s, c + QPointF(-4.5, -5.5) * s, c + QPointF(0, -5.5) * s);
    bell.cubicTo(c + QPointF(4.5, -5.5) * s, c + QPointF(4, 2) * s, c + QPointF(5.5, 3.5) * s);
    bell.closeSubpath();
    QLinearGradient g(c + QPointF(-5, 0) * s, c + QPointF(5, 0) * s);
    g.setColorAt(0, QColor(255, 232, 130));
    g.setColorAt(0.45, QColor(244, 196, 50));
    g.setColorAt(1, QColor(200, 140, 20));
    p.setPen(Pen(QColor(120, 80, 10), 0.9));
    p.setBrush(g);
    p.drawPath(bell);
    p.setBrush(QColor(120, 80, 10));
    // The clapper and the knob on top are painted after the body and overlap its outline, so they
    // look attached.
    p.drawEllipse(c + QPointF(0, 4.6) * s, 1.3 * s, 1.1 * s);
    p.drawEllipse(c + QPointF(0, -6) * s, 0.8 * s, 0.7 * s);
    if (ringing) {
        p.setPen(Pen(QColor(220, 60, 30), 1.0));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counted counter-clockwise from three o'clock. The
        // left arc runs from 120 to 240 degrees and the right one from -60 to 60, so both bulge
        // away from the bell.
        p.drawArc(QRectF(c + QPointF(-8, -5) * s, QSizeF(5, 7) * s), 120 * 16, 120 * 16);
        p.drawArc(QRectF(c + QPointF(3, -5) * s, QSizeF(5, 7) * s), -60 * 16, 120 * 16);
    }
}

void Window(QPainter &p, QRectF r, QColor title)
{
    p.setPen(Pen(QColor(60, 70, 90), 0.8));
    p.setBrush(QColor(250, 250, 252));
    p.drawRoundedRect(r, 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(title);
    // The title strip is inset by 0.4, half the width of the frame's pen, so it does not cover the
    // frame.
    p.drawRect(QRectF(r.left() + 0.4, r.top() + 0.4, r.width() - 0.8, 2.6));
}

void PaperPlane(QPainter &p, QColor colour)
{
    // The coordinates are fixed on the 16-unit grid. To place or shrink the plane a caller
    // transforms the painter, as SendBanner does.
    QPainterPath plane;
    plane.moveTo(1.5, 7.5);
    plane.lineTo(14.5, 2);
    plane.lineTo(10.5, 14);
    plane.lineTo(7.5, 10);
    plane.closeSubpath();
    p.setPen(Pen(colour.darker(170), 0.9));
    p.setBrush(colour);
    p.drawPath(plane);
    // This path is left open. Filling closes it implicitly, while the outline has no line on the
    // missing side.
    QPainterPath fold;
    fold.moveTo(14.5, 2);
    fold.lineTo(7.5, 10);
    fold.lineTo(7, 13.5);
    fold.lineTo(9, 11.5);
    p.setBrush(colour.darker(125));
    p.drawPath(fold);
}

void Pin(QPainter &p, bool in)
{
    // The rotation must not reach what the caller draws next, hence the save and restore. The pin
    // is drawn upright around the origin and turned clockwise about the centre of the grid.
    p.save();
    p.translate(8, 8);
    p.rotate(in ? 35 : 60);
    p.setPen(Pen(QColor(90, 90, 100), 1.2));
    // The needle comes before the head, which covers its upper end.
    p.drawLine(QPointF(0, 1), QPointF(0, 7.5));
    Badge(p, QPointF(0, -3.5), 3.6, in ? QColor(220, 50, 40) : QColor(150, 150, 160));
    p.setPen(Pen(Qt::white, 0.9));
    p.drawPoint(QPointF(-1.2, -4.6));
    p.restore();
}

void Floppy(QPainter &p)
{
    p.setPen(Pen(QColor(30, 40, 80), 0.9));
    p.setBrush(QColor(60, 90, 170));
    // Painted from back to front: body with its cut corner, metal shutter, the slot in body
    // colour, and the label.
    QPainterPath body;
    body.moveTo(2, 2);
    body.lineTo(12.5, 2);
    body.lineTo(14, 3.5);
    body.lineTo(14, 14);
    body.lineTo(2, 14);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(230, 235, 245));
    p.drawRect(QRectF(4.5, 2, 7, 4.5));
    p.setBrush(QColor(60, 90, 170));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(9, 2.8, 1.6, 3));
    p.setBrush(QColor(250, 250, 250));
    p.setPen(Pen(QColor(30, 40, 80), 0.6));
    p.drawRect(QRectF(4, 9, 8, 5));
}

void Help(QPainter &p)
{
    Badge(p, QPointF(8, 8), 6.6, QColor(40, 110, 210));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(11);
    QPainterPath q;
    q.addText(0, 0, f, QStringLiteral("?"));
    const QRectF b = q.boundingRect();
    // Centres the glyph by its measured outline, which works for any font that gets picked. The
    // shift is not undone, so nothing may be drawn after Help with the same painter unless the
    // caller saves it first.
    p.translate(8 - b.center().x(), 8.3 - b.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(q);
}

void Globe(QPainter &p)
{
    Badge(p, QPointF(8, 8), 6.5, QColor(50, 130, 210));
    p.setPen(Pen(QColor(235, 245, 255), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 3, 6.2);
    p.drawLine(QPointF(1.8, 8), QPointF(14.2, 8));
    p.drawLine(QPointF(8, 1.6), QPointF(8, 14.4));
    // The upper arc covers the top half of its ellipse and the lower one the bottom half, so the
    // two circles of latitude curve away from the equator.
    p.drawArc(QRectF(2.5, 3, 11, 4), 0, 180 * 16);
    p.drawArc(QRectF(2.5, 9, 11, 4), 180 * 16, 180 * 16);
}

void Bug(QPainter &p)
{
    // Legs and feelers come first so that body and head cover their inner ends.
    p.setPen(Pen(QColor(60, 30, 20), 1.0));
    for (double y : {6.5, 9.0, 11.5}) {
        p.drawLine(QPointF(4.5, y), QPointF(1.5, y - 1));
        p.drawLine(QPointF(11.5, y), QPointF(14.5, y - 1));
    }
    p.drawLine(QPointF(6.5, 3.5), QPointF(5, 1.5));
    p.drawLine(QPointF(9.5, 3.5), QPointF(11, 1.5));
    Badge(p, QPointF(8, 9.5), 4.6, QColor(200, 50, 40));
    // The head keeps the outline pen that Badge left behind, a dark shade of the body's red.
    p.setBrush(QColor(50, 30, 25));
    p.drawEllipse(QPointF(8, 4.5), 2.4, 2.0);
    p.setPen(Pen(QColor(60, 20, 15), 0.8));
    p.drawLine(QPointF(8, 6), QPointF(8, 14));
}

void Door(QPainter &p)
{
    p.setPen(Pen(QColor(80, 50, 20), 0.9));
    p.setBrush(QColor(235, 235, 240));
    p.drawRect(QRectF(3, 1.5, 9, 13));
    // The right side of the leaf is shifted down against the frame, which makes the door look open
    // towards the viewer.
    QPainterPath leaf;
    leaf.moveTo(3, 1.5);
    leaf.lineTo(8.5, 3);
    leaf.lineTo(8.5, 15.5);
    leaf.lineTo(3, 14.5);
    leaf.closeSubpath();
    QLinearGradient g(3, 0, 9, 0);
    g.setColorAt(0, QColor(190, 120, 60));
    g.setColorAt(1, QColor(140, 80, 30));
    p.setBrush(g);
    p.drawPath(leaf);
    // The arrow ends at 15 and its tip reaches 15.8, just inside the 16-unit grid.
    Arrow(p, QPointF(9.5, 8.5), QPointF(15, 8.5), QColor(200, 40, 30), 1.6, 2.6);
}

void Book(QPainter &p)
{
    p.setPen(Pen(QColor(40, 60, 30), 0.9));
    p.setBrush(QColor(90, 150, 70));
    p.drawRoundedRect(QRectF(3, 1.5, 10.5, 13), 1, 1);
    p.setBrush(QColor(245, 240, 220));
    p.drawRect(QRectF(12, 2.5, 1.8, 11));
    p.setPen(Pen(QColor(40, 70, 30), 1.2));
    for (double y : {4.0, 8.0, 12.0})
        p.drawLine(QPointF(2, y), QPointF(4, y));
    // a person on the cover
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 240));
    p.drawEllipse(QPointF(8.5, 6), 1.6, 1.6);
    QPainterPath body;
    body.moveTo(5.5, 11.5);
    body.quadTo(8.5, 6.5, 11.5, 11.5);
    body.closeSubpath();
    p.drawPath(body);
}

// Menu image list of the main form, by index. Hot images (shown under the
// mouse on the manager's tool bar) are the same drawings, a little brighter.
IconDraw MenuImage(int index)
{
    // Maps each hot index to its plain drawing: 5 to 9 stand for 0 to 4, 14 for 13 and 28 for 27.
    // Index 7, for example, is the hot version of 2. Both lines must be changed together when a
    // hot image is added.
    const bool hot = index == 5 || index == 6 || index == 7 || index == 8 || index == 9 || index == 14 || index == 28;
    const int base = index == 14 ? 13 : index == 28 ? 27 : (hot ? index - 5 : index);
    IconDraw draw;
    switch (base) {
    case 0: // New note
        draw = [](QPainter &p) {
            Note(p, QRectF(1.5, 2.5, 11, 11));
            NoteLines(p, QRectF(1.5, 2.5, 11, 11), 2);
            Badge(p, QPointF(11.8, 4.2), 3.6, QColor(50, 170, 60));
            Plus(p, QPointF(11.8, 4.2), 1.9);
        };
        break;
    case 1: // Show
        draw = [](QPainter &p) { Eye(p, QPointF(8, 8), true); };
        break;
    case 2: // Hide
        draw = [](QPainter &p) { Eye(p, QPointF(8, 8), false); };
        break;
    case 3: // Close
        draw = [](QPainter &p) {
            Note(p, QRectF(1.5, 1.5, 11, 11));
            Badge(p, QPointF(11.5, 11.5), 3.8, QColor(210, 50, 40));
            Cross(p, QPointF(11.5, 11.5), 1.6, Qt::white, 1.3);
        };
        break;
    case 4: // Settings
        draw = [](QPainter &p) { Gear(p, QPointF(8, 8), 7, QColor(110, 120, 140)); };
        break;
    case 10: // Cascade
        draw = [](QPainter &p) {
            Note(p, QRectF(1, 1, 8, 8));
            Note(p, QRectF(4, 4, 8, 8));
            Note(p, QRectF(7, 7, 8, 8));
        };
        break;
    case 11: // Tile side by side
        draw = [](QPainter &p) {
            Note(p, QRectF(1, 2.5, 6.5, 11));
            Note(p, QRectF(8.5, 2.5, 6.5, 11));
        };
        break;
    case 12: // Tile top and bottom
        draw = [](QPainter &p) {
            Note(p, QRectF(2, 1, 12, 6.5));
            Note(p, QRectF(2, 8.5, 12, 6.5));
        };
        break;
    case 13: // Order
        draw = [](QPainter &p) {
            Note(p, QRectF(1, 1, 9, 9));
            Note(p, QRectF(6, 6, 9, 9));
            Arrow(p, QPointF(3.5, 13.5), QPointF(3.5, 11), QColor(40, 110, 210), 1.4, 2.4);
            Arrow(p, QPointF(12.5, 2.5), QPointF(12.5, 5), QColor(40, 110, 210), 1.4, 2.4);
        };
        break;
    case 16: // Save all
        draw = [](QPainter &p) { Floppy(p); };
        break;
    case 17: // Manager
        draw = [](QPainter &p) {
            Window(p, QRectF(1, 2, 14, 12), QColor(60, 110, 190));
            for (int i = 0; i < 3; ++i) {
                const double y = 7 + i * 2.5;
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(246, 214, 100));
                p.drawRect(QRectF(3, y - 0.9, 2, 1.8));
                p.setBrush(QColor(130, 140, 160));
                p.drawRect(QRectF(6, y - 0.5, 7, 1));
            }
        };
        break;
    case 18: // Help
        draw = [](QPainter &p) { Help(p); };
        break;
    case 19: // Home page
        draw = [](QPainter &p) { Globe(p); };
        break;
    case 20: // Bug report
        draw = [](QPainter &p) { Bug(p); };
        break;
    case 21: // Alarm settings
        draw = [](QPainter &p) { BellShape(p, QPointF(8, 8.5), 1.05, true); };
        break;
    case 23: // Exit
        draw = [](QPainter &p) { Door(p); };
        break;
    case 26: // Address book
        draw = [](QPainter &p) { Book(p); };
        break;
    case 27: // Send
        draw = [](QPainter &p) { PaperPlane(p, QColor(90, 160, 230)); };
        break;
    default: // spare slots: a plain note
        draw = [](QPainter &p) {
            Note(p, QRectF(2.5, 2.5, 11, 11));
            NoteLines(p, QRectF(2.5, 2.5, 11, 11), 2);
        };
        break;
    }
    // Plain images are returned as they are; the hot ones get wrapped once more.
    if (!hot)
        return draw;
    // Captures draw by value, since the local variable is gone by the time the returned function
    // runs. The glow is painted first, so it shows around the drawing and through its gaps.
    return [draw](QPainter &p) {
        // A soft glow behind the drawing marks the hot state.
        QRadialGradient glow(QPointF(8, 8), 8);
        glow.setColorAt(0, QColor(255, 240, 150, 170));
        glow.setColorAt(1, QColor(255, 240, 150, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(8, 8), 8, 8);
        draw(p);
    };
}

// One more than the highest index handled in MenuImage. main draws every index below it, and the
// indexes without a case of their own get the spare note.
constexpr int MenuImageCount = 29;

// The sticker's own menu images, by the indexes its menu uses.
IconDraw StickerMenuImage(int index)
{
    switch (index) {
    case 0: // Slide: towards the right edge
        return [](QPainter &p) {
            Note(p, QRectF(1, 3, 8, 10));
            p.setPen(Pen(QColor(60, 70, 90), 1.6));
            p.drawLine(QPointF(14.5, 1.5), QPointF(14.5, 14.5));
            Arrow(p, QPointF(6, 8), QPointF(12, 8), QColor(40, 110, 210), 1.6, 2.8);
        };
    case 1: // Top screen
        return [](QPainter &p) {
            p.setPen(Pen(QColor(60, 70, 90), 1.6));
            p.drawLine(QPointF(1.5, 1.5), QPointF(14.5, 1.5));
            Note(p, QRectF(4, 7, 8, 8));
            Arrow(p, QPointF(8, 11), QPointF(8, 4.5), QColor(40, 110, 210), 1.6, 2.8);
        };
    case 2: // Close
        return [](QPainter &p) {
            Badge(p, QPointF(8, 8), 6.5, QColor(210, 50, 40));
            Cross(p, QPointF(8, 8), 2.8, Qt::white, 1.8);
        };
    case 3: // Normal (leave the top): the pin pulled out of the note
        return [](QPainter &p) {
            Note(p, QRectF(1, 5, 10, 10));
            // Pin centres itself on the grid, so this shift moves its centre to (6.5, 5), above
            // the note.
            p.save();
            p.translate(-1.5, -3);
            Pin(p, true);
            p.restore();
            Arrow(p, QPointF(13.5, 7.5), QPointF(13.5, 14), QColor(40, 110, 210), 1.5, 2.4);
        };
    case 4: // On top
        return [](QPainter &p) { Pin(p, true); };
    case 5: // Edit
        return [](QPainter &p) {
            Note(p, QRectF(1, 3, 10, 11));
            NoteLines(p, QRectF(1, 3, 10, 11), 2);
            // The pencil is built upright with its tip at (0, 5) and then turned by 45 degrees
            // about (10, 7). The tip ends up at the lower left, near (6.5, 10.5), on the note's
            // lines.
            p.save();
            p.translate(10, 7);
            p.rotate(45);
            p.setPen(Pen(QColor(60, 50, 30), 0.7));
            p.setBrush(QColor(240, 170, 40));
            p.drawRect(QRectF(-1.5, -7, 3, 9));
            p.setBrush(QColor(240, 140, 150));
            p.drawRect(QRectF(-1.5, -8.5, 3, 1.5));
            QPainterPath tip;
            tip.moveTo(-1.5, 2);
            tip.lineTo(1.5, 2);
            tip.lineTo(0, 5);
            tip.closeSubpath();
            p.setBrush(QColor(240, 215, 170));
            p.drawPath(tip);
            p.restore();
        };
    case 6: // Alarm
        return [](QPainter &p) { BellShape(p, QPointF(8, 8.5), 1.05, true); };
    case 7: // Hide
        return [](QPainter &p) {
            Note(p, QRectF(1, 1, 9, 9));
            Arrow(p, QPointF(8, 8), QPointF(13, 13), QColor(40, 110, 210), 1.6, 2.8);
            p.setPen(Pen(QColor(60, 70, 90), 1.4));
            p.drawLine(QPointF(9, 15), QPointF(15, 15));
        };
    case 8: // Roll up / down
        return [](QPainter &p) {
            Note(p, QRectF(2, 1, 12, 5));
            QLinearGradient g(0, 9, 0, 14);
            g.setColorAt(0, QColor(255, 240, 160));
            g.setColorAt(1, QColor(210, 170, 60));
            p.setPen(Pen(QColor(150, 112, 30), 0.9));
            p.setBrush(g);
            p.drawRoundedRect(QRectF(1, 8.5, 14, 5.5), 2.7, 2.7);
            // The ellipse over the left end of the rounded bar is the visible end of the roll.
            p.setBrush(QColor(180, 140, 50));
            p.drawEllipse(QRectF(1, 8.5, 3, 5.5));
        };
    case 9: // Next note
        return [](QPainter &p) {
            Note(p, QRectF(1, 1, 9, 9));
            Note(p, QRectF(6, 6, 9, 9), QColor(255, 246, 190), QColor(250, 222, 120));
            Arrow(p, QPointF(2.5, 12), QPointF(6.5, 12), QColor(40, 110, 210), 1.4, 2.4);
        };
    case 10: // Show attachments
        return [](QPainter &p) {
            Note(p, QRectF(1, 3, 10, 12));
            QPainterPath clip;
            // One continuous wire: up the outer left side, over the top, down the right side,
            // round the bottom and up the inner side. A sweep of -180 degrees runs clockwise, and
            // each arc starts where the line before it ended, so no extra connecting lines appear.
            clip.moveTo(9.5, 11);
            clip.lineTo(9.5, 3);
            clip.arcTo(QRectF(9.5, 0.8, 5, 4.4), 180, -180);
            clip.lineTo(14.5, 12);
            clip.arcTo(QRectF(10.8, 10.2, 3.7, 3.6), 0, -180);
            clip.lineTo(10.8, 5);
            p.setBrush(Qt::NoBrush);
            p.setPen(Pen(QColor(60, 66, 80), 1.7));
            p.drawPath(clip);
            // The same path again with a thin light pen leaves a dark edge on both sides, which
            // gives the wire a metal shine.
            p.setPen(Pen(QColor(200, 206, 218), 0.7));
            p.drawPath(clip);
        };
    case 11: // Send
        return [](QPainter &p) { PaperPlane(p, QColor(90, 160, 230)); };
    default:
        // Index 15 has no drawing of its own in MenuImage, so unknown indexes get the plain note.
        return MenuImage(15);
    }
}

// Must stay one above the highest case in StickerMenuImage, because main uses it as its loop
// limit.
constexpr int StickerMenuImageCount = 12;

// Tray icon: the note with a pin; the alarm frame rings a bell over it.
IconDraw TrayIcon(bool alarm)
{
    // alarm is captured by value, so the returned function does not depend on the call's
    // parameter.
    return [alarm](QPainter &p) {
        QPainterPath shadow;
        // The shadow sits a little right of and below the note, and only its strip along those two
        // sides remains visible. It fills the grid up to 15.4.
        shadow.addRoundedRect(QRectF(2.2, 2.6, 12.8, 12.8), 1, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        p.drawPath(shadow);
        Note(p, QRectF(1, 1.5, 13, 13), alarm ? QColor(255, 214, 120) : QColor(255, 238, 140),
             alarm ? QColor(240, 150, 50) : QColor(244, 204, 80));
        NoteLines(p, QRectF(1, 1.5, 13, 13), 3);
        if (alarm) {
            // At scale 0.7 the bell with its arcs spans about 4 to 15.2 across, so it stays within
            // the grid.
            BellShape(p, QPointF(9.6, 7.0), 0.7, true);
        } else {
            p.setPen(Pen(QColor(90, 90, 100), 0.8));
            p.drawLine(QPointF(9.6, 5.6), QPointF(8.4, 7.4));
            Badge(p, QPointF(10.8, 3.8), 2.5, QColor(220, 50, 40));
            p.setPen(Pen(QColor(255, 220, 210), 0.7));
            p.drawPoint(QPointF(10.0, 3.0));
        }
    };
}

// ---------------------------------------------------------------- pictures of other windows

// The attachments window's system button: the menu note at 14 x 14.
QImage AttachSys()
{
    // One plain yellow row shorter than the note in SysButton, which fits it into 14 rows; the
    // colours are the same.
    return FromRows(
        {
            "..............",
            ".oooooooooo...",
            ".ohhhhhhhhyo..",
            ".ohyyyyyyyyyo.",
            ".ohyyyyyyyyyo.",
            ".ohyddyddyddo.",
            ".ohyddyddyddo.",
            ".ohyyyyyyyyyo.",
            ".ohyyyyyyyooo.",
            ".ohyyyyyyofo..",
            ".ossssssoff...",
            ".ooooooooo....",
            "..............",
            "..............",
        },
        {{'o', qRgb(128, 98, 28)}, {'h', qRgb(253, 242, 190)}, {'y', qRgb(246, 224, 128)},
         {'s', qRgb(222, 190, 84)}, {'d', qRgb(110, 80, 20)}, {'f', qRgb(214, 186, 96)}});
}

// A picture centred on a larger white square.
QImage Padded(const QImage &img, int size)
{
    QImage out(size, size, QImage::Format_RGB32);
    out.fill(White);
    QPainter p(&out);
    // Equal margins when the difference is even: the 14-pixel bell on a 16-pixel square gets one
    // pixel on each side. With an odd difference the spare pixel goes to the right and the bottom.
    p.drawImage((size - img.width()) / 2, (size - img.height()) / 2, img);
    return out;
}

// A computer screen; blocked hosts get a red no-entry sign.
IconDraw Computer(bool blocked)
{
    return [blocked](QPainter &p) {
        p.setPen(Pen(QColor(50, 56, 70), 0.8));
        p.setBrush(QColor(200, 204, 212));
        p.drawRoundedRect(QRectF(1, 2, 14, 10), 1, 1);
        QLinearGradient g(0, 3, 0, 11);
        g.setColorAt(0, QColor(110, 170, 235));
        g.setColorAt(1, QColor(40, 90, 170));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(2.5, 3.5, 11, 7));
        p.setPen(Pen(QColor(50, 56, 70), 0.8));
        p.setBrush(QColor(170, 174, 184));
        p.drawRect(QRectF(6, 12, 4, 1.5));
        p.drawRoundedRect(QRectF(3.5, 13.5, 9, 1.6), 0.6, 0.6);
        // The sign is drawn last and covers the lower right part of the screen, so both states
        // share one base drawing.
        if (blocked) {
            Badge(p, QPointF(11.5, 11), 4, QColor(210, 40, 30));
            p.setPen(Pen(Qt::white, 1.5));
            p.drawLine(QPointF(9.6, 11), QPointF(13.4, 11));
        }
    };
}

// The about box's tall banner: notes on a warm gradient and the product name.
QImage AboutBanner()
{
    const int W = 106, H = 200;
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, W, H);
    bg.setColorAt(0, QColor(255, 214, 102));
    bg.setColorAt(1, QColor(232, 128, 40));
    p.fillRect(img.rect(), bg);
    // x and y are the upper left corner of a 52-pixel square before it is turned; angle is in
    // degrees, clockwise when positive.
    const struct
    {
        double x, y, angle;
        QColor top, bottom;
    } notes[] = {
        {14, 22, -8, QColor(255, 246, 170), QColor(250, 222, 110)},
        {44, 62, 7, QColor(200, 240, 255), QColor(140, 200, 245)},
        {10, 104, -4, QColor(210, 250, 200), QColor(150, 220, 140)},
    };
    for (const auto &n : notes) {
        p.save();
        // Moves the origin to the middle of the note, 26 pixels in, so that it turns about its own
        // centre.
        p.translate(n.x + 26, n.y + 26);
        p.rotate(n.angle);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 50));
        // Drawn while the units are still pixels. The note covers -26 to 26 both ways, so the
        // shadow shows 2 pixels to the right and 4 below, and it turns with the note.
        p.drawRect(QRectF(-24, -22, 52, 52));
        // Switches to the 16-unit grid, 3.25 pixels per unit, and shifts it so that its middle
        // lies on the turning point. Lines drawn by Note and NoteLines grow by the same factor.
        p.scale(52 / 16.0, 52 / 16.0);
        p.translate(-8, -8);
        Note(p, QRectF(0, 0, 16, 16), n.top, n.bottom);
        NoteLines(p, QRectF(0, 0, 16, 16), 3);
        p.restore();
    }
    p.save();
    // After the turn by -90 degrees the text runs upwards from a point 10 pixels above the bottom
    // edge, with its baseline 14 pixels from the right edge.
    p.translate(W - 14, H - 10);
    p.rotate(-90);
    QFont f = WatermarkFont(22);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QPointF(0, 0), QStringLiteral("Pinvale"));
    p.restore();
    p.end();
    return img;
}

// The about box's title picture: the product name.
QImage AboutTitle()
{
    QImage img(160, 22, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath text;
    text.addText(0, 0, WatermarkFont(19), QStringLiteral("Pinvale"));
    const QRectF r = text.boundingRect();
    // Puts the left edge of the letters at x = 1 and their lowest point at y = 20, two pixels
    // above the bottom edge.
    p.translate(1 - r.left(), 20 - r.bottom());
    // The gradient uses the path's own coordinates. It is moved along with the text, so it spans
    // exactly the height of the letters.
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, QColor(232, 140, 30));
    g.setColorAt(1, QColor(170, 80, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(text);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// The send dialog's banner: a paper plane carrying a note.
QImage SendBanner()
{
    return RenderIcon(48, [](QPainter &p) {
        Note(p, QRectF(0.5, 5, 8, 8));
        NoteLines(p, QRectF(0.5, 5, 8, 8), 2);
        p.save();
        // With this shift and scale the plane covers about 6.5 to 14.9 across and 0.3 to 8.1 down,
        // overlapping the note's upper right corner.
        p.translate(5.5, -1);
        p.scale(0.65, 0.65);
        PaperPlane(p, QColor(90, 160, 230));
        p.restore();
    });
}

// ---------------------------------------------------------------- output

bool Save(const QImage &img, const QString &path, const char *format = "PNG")
{
    // Creates the missing folders, so the tool can write into an empty target. The result is not
    // tested here: if a folder cannot be made, the save below fails and reports the path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, format)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// 24-bit picture for the sticker: RGB888 is written as a PNG without alpha.
bool SaveOpaque(const QImage &img, const QString &path)
{
    // The conversion drops the unused fourth byte and leaves the colours exact, which matters
    // because pure white marks transparency. The palette clip must go through Save instead, or it
    // would lose its colour table.
    return Save(img.convertToFormat(QImage::Format_RGB888), path);
}

#ifdef PV_GEN_CONTACT_SHEET
// All pictures, and the sticker pictures in several hues, on one sheet.
QImage ContactSheet(const QList<QImage> &sticker, const QList<QImage> &icons16, const QList<QImage> &tray)
{
    // -1 stands for the unchanged pictures; the others are passed on to RecolourBitmap. The row
    // count 7 is repeated in the sheet height, the loop and the icon rows below, so adding a hue
    // means changing those too.
    const int hues[] = {-1, 0, 35, 85, 127, 169, 212};
    const int rowH = 230;
    QImage sheet(1800, rowH * 7 + 200, QImage::Format_RGB32);
    sheet.fill(QColor(90, 104, 120));
    QPainter p(&sheet);
    p.setPen(Qt::white);
    for (int r = 0; r < 7; ++r) {
        const int y = 10 + r * rowH;
        const int hue = hues[r];
        auto tint = [&](const QImage &img) { return hue < 0 ? img : RecolourBitmap(img, hue); };
        p.drawText(10, y + 12, hue < 0 ? QStringLiteral("as drawn") : QStringLiteral("hue %1").arg(hue));
        // full body with its decorations at their places, 1x
        QImage full = tint(sticker[0]).convertToFormat(QImage::Format_RGB32);
        {
            // The block ends this painter before the finished sticker is copied to the sheet.
            QPainter q(&full);
            auto put = [&](const QImage &img, int x, int yy) {
                QImage m = tint(img).convertToFormat(QImage::Format_ARGB32);
                // Takes the transparent colour from the bottom left pixel, after tinting, so it is
                // found even if the tint should change it. A decoration therefore needs background
                // in that corner. The value is read once, before the loop starts to clear pixels.
                const QRgb key = m.pixel(0, m.height() - 1);
                for (int j = 0; j < m.height(); ++j)
                    for (int i = 0; i < m.width(); ++i)
                        if ((m.pixel(i, j) & 0xFFFFFF) == (key & 0xFFFFFF))
                            m.setPixel(i, j, 0);
                q.drawImage(x, yy, m);
            };
            // The numbers follow the order of the list built in main: 0 full, 1 roll, 2 close, 3
            // slide, 4 top, 5 roll button, 6 menu button, 7 bell, 8 clip, 9 clip tab. Reordering
            // that list mixes up the places here.
            put(sticker[6], 3, 2);
            put(sticker[5], 158, 2);
            put(sticker[4], 174, 2);
            put(sticker[3], 190, 2);
            put(sticker[2], 206, 2);
            put(sticker[7], 4, 143);
            put(sticker[8], 19, 143);
            // The tab is four rows high, so y = 156 sets it flush with the bottom of the 160-row
            // body.
            put(sticker[9], 109, 156);
            q.setPen(QColor(40, 30, 10));
            q.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
            q.drawText(QRect(12, 25, 203, 114), Qt::TextWordWrap,
                       QStringLiteral("Call Anna about the garden party.\nBuy stamps, milk and a new lamp."));
        }
        p.drawImage(20, y + 20, full);
        // The window shape: white is not part of the window.
        QImage roll = tint(sticker[1]).convertToFormat(QImage::Format_ARGB32);
        for (int j = 0; j < roll.height(); ++j)
            for (int i = 0; i < roll.width(); ++i)
                if ((roll.pixel(i, j) & 0xFFFFFF) == 0xFFFFFF)
                    roll.setPixel(i, j, 0);
        p.drawImage(260, y + 20, roll);
        p.drawImage(260, y + 80, roll.scaled(roll.size() * 2));
        p.drawImage(740, y + 20, full.copy(0, 0, 20, 160));
        int x = 1000;
        // Starts at 2 because the two bodies are already shown; the small pictures follow side by
        // side at four times their size.
        for (int i = 2; i < sticker.size(); ++i) {
            const QImage img = tint(sticker[i]);
            p.drawImage(x, y + 20, img.scaled(img.size() * 4));
            x += img.width() * 4 + 10;
        }
    }
    int x = 20;
    const int y = 10 + 7 * rowH;
    // Each icon appears twice, doubled without smoothing so that single pixels can be judged, and
    // below that at its real size.
    for (const QImage &img : icons16) {
        p.drawImage(x, y, img.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        p.drawImage(x + 8, y + 40, img);
        x += 40;
    }
    x = 20;
    for (const QImage &img : tray) {
        p.drawImage(x, y + 80, img);
        x += img.width() + 12;
    }
    return sheet;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before the application object is built, because that is when Qt picks its
    // platform plugin. The offscreen one lets the tool run without a display; a value set by the
    // user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts need the GUI application object, so it must exist before the first picture with text
    // is drawn.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: pv_gen_assets <assets folder> [--sheet <file.png>]\n");
        return 2;
    }
    const QDir out(args.at(1));
    // Collects the result of every save. The &= operator does not short-circuit, so after a
    // failure the remaining pictures are still written and each problem gets its own message.
    bool ok = true;

    // These pictures are kept in variables because the contact sheet uses them again after they
    // are saved.
    const QImage full = FullBody();
    const QImage roll = RollBody();
    const QImage close = CaptionButton(Symbol::Close);
    const QImage slide = CaptionButton(Symbol::Slide);
    const QImage top = CaptionButton(Symbol::Top);
    const QImage rollBtn = CaptionButton(Symbol::Roll);
    const QImage sys = SysButton();
    const QImage bell = Bell();
    const QImage clip = Clip();
    const QImage clipUp = ClipUp();

    ok &= SaveOpaque(full, out.filePath(QStringLiteral("sticker/full_body.png")));
    ok &= SaveOpaque(roll, out.filePath(QStringLiteral("sticker/roll_body.png")));
    ok &= SaveOpaque(close, out.filePath(QStringLiteral("sticker/btn_close.png")));
    ok &= SaveOpaque(slide, out.filePath(QStringLiteral("sticker/btn_slide.png")));
    ok &= SaveOpaque(top, out.filePath(QStringLiteral("sticker/btn_top.png")));
    ok &= SaveOpaque(rollBtn, out.filePath(QStringLiteral("sticker/btn_roll.png")));
    ok &= SaveOpaque(sys, out.filePath(QStringLiteral("sticker/btn_sys.png")));
    ok &= SaveOpaque(bell, out.filePath(QStringLiteral("sticker/alarm.png")));
    // Saved without SaveOpaque so that the file keeps its 256-colour palette.
    ok &= Save(clip, out.filePath(QStringLiteral("sticker/attach.png")));
    ok &= SaveOpaque(clipUp, out.filePath(QStringLiteral("sticker/clip_up.png")));

    QList<QImage> tray;
    // Every size is drawn anew from the shapes instead of being scaled from a bitmap, so the edges
    // stay sharp. Both frames go into the list in turn for the contact sheet.
    for (int size : {16, 22, 32, 48, 64, 128}) {
        const QImage normal = RenderIcon(size, TrayIcon(false));
        const QImage alarm = RenderIcon(size, TrayIcon(true));
        ok &= Save(normal, out.filePath(QStringLiteral("tray/tray_normal_%1.png").arg(size)));
        ok &= Save(alarm, out.filePath(QStringLiteral("tray/tray_alarm_%1.png").arg(size)));
        tray << normal << alarm;
    }

    // The application's icon in the desktop's icon theme, named after the
    // application ID so the menu entry and the software centre find it.
    for (int size : {16, 22, 24, 32, 48, 64, 96, 128, 256, 512})
        ok &= Save(RenderIcon(size, TrayIcon(false)),
                   out.filePath(QStringLiteral("icons/hicolor/%1x%1/apps/org.pinvale.Pinvale.png").arg(size)));

    QList<QImage> icons16;
    for (int i = 0; i < MenuImageCount; ++i)
        for (int size : {16, 32}) {
            const QImage img = RenderIcon(size, MenuImage(i));
            // The index is padded to two digits: image 5 at 16 pixels becomes menu_05_16.png. Code
            // that loads these files has to build the same names.
            ok &= Save(img, out.filePath(QStringLiteral("menu/menu_%1_%2.png").arg(i, 2, 10, QLatin1Char('0')).arg(size)));
            if (size == 16)
                icons16 << img;
        }
    // Same scheme with its own file prefix, so equal index numbers in the two sets do not
    // overwrite each other.
    for (int i = 0; i < StickerMenuImageCount; ++i)
        for (int size : {16, 32}) {
            const QImage img = RenderIcon(size, StickerMenuImage(i));
            ok &= Save(img, out.filePath(QStringLiteral("menu/sticker_%1_%2.png").arg(i, 2, 10, QLatin1Char('0')).arg(size)));
            if (size == 16)
                icons16 << img;
        }

    // Pictures of the other windows.
    ok &= SaveOpaque(AttachSys(), out.filePath(QStringLiteral("window/attach_sys.png")));
    ok &= SaveOpaque(Padded(Bell(), 16), out.filePath(QStringLiteral("window/alarm_bell.png")));
    for (int size : {16, 32}) {
        ok &= Save(RenderIcon(size, Computer(false)), out.filePath(QStringLiteral("window/host_%1.png").arg(size)));
        ok &= Save(RenderIcon(size, Computer(true)), out.filePath(QStringLiteral("window/host_blocked_%1.png").arg(size)));
    }
    ok &= SaveOpaque(AboutBanner(), out.filePath(QStringLiteral("window/about_banner.png")));
    ok &= Save(AboutTitle(), out.filePath(QStringLiteral("window/about_title.png")));
    ok &= Save(SendBanner(), out.filePath(QStringLiteral("window/send_banner.png")));

    // indexOf gives -1 when the option is missing, and index 0 is the program itself, so only
    // values above 0 count. The option is also ignored if no file name follows it.
    const int sheetArg = args.indexOf(QStringLiteral("--sheet"));
    if (sheetArg > 0 && sheetArg + 1 < args.size()) {
#ifdef PV_GEN_CONTACT_SHEET
        // The order of this list is the index order that ContactSheet relies on. The path is used
        // as given, not relative to the assets folder.
        ok &= Save(ContactSheet({full, roll, close, slide, top, rollBtn, sys, bell, clip, clipUp}, icons16, tray),
                   args.at(sheetArg + 1));
#else
        // Just a message: ok stays as it is, so asking for the sheet in such a build does not
        // change the exit code.
        std::fprintf(stderr, "contact sheet not built in\n");
#endif
    }
    // 0 means every file was written and 1 that at least one failed; 2 is used for a missing
    // argument and for errors in the character pictures.
    return ok ? 0 : 1;
}
