/*
 * Converts colours between RGB and HLS and uses that to recolour pictures: a pixel's lightness and
 * saturation are kept, its hue is replaced, and the result goes back to RGB. RecolourBitmap does
 * this in one pass. RecolourPlan splits the work: its constructor reduces the pixels to numbered
 * (lightness, saturation) slots, and a later call converts the slots for one hue and looks the
 * pixels up. Both rely on WorkingForm and the palette search, so they must change together to keep
 * giving equal pixels. The sticker scheme is built from one body colour by lightness and
 * saturation shifts.
 */
#include "core/Colour.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The hue circle has 254 steps with red at 0, green at K3 and blue at K23. K6 is the width of one
// ramp in HueToValue, and K12, half of it, is the rounding term there.
constexpr double K6 = 254.0 / 6.0;
constexpr double K3 = 254.0 / 3.0;
constexpr double K23 = 2.0 * 254.0 / 3.0;
constexpr double K12 = 254.0 / 12.0;

// Round to nearest, ties to even (the default rounding mode of the FPU,
// which nearbyint honours).
int RoundEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

int Clamp(int value, int lo, int hi)
{
    return std::clamp(value, lo, hi);
}

QRgb TripleToQRgb(const pv::RgbTriple &t)
{
    return qRgb(t.red, t.green, t.blue);
}

pv::RgbTriple QRgbToTriple(QRgb rgb)
{
    return {qRed(rgb), qGreen(rgb), qBlue(rgb)};
}

// The result is opaque whatever alpha rgb had, so callers that need the alpha must put it back.
// Example: pure red is (hue 0, lightness 128, saturation 254); with hue 35 it becomes (255, 212,
// 3).
QRgb RecolourRgb(QRgb rgb, int hue)
{
    const pv::HlsTriple hls = RgbToHls(QRgbToTriple(rgb));
    return TripleToQRgb(HlsToRgb(hue & 0xFF, hls.lightness, hls.saturation));
}

// Lightness and saturation are at most 254, so each fits its own byte of the key.
std::uint16_t ShadeOf(QRgb rgb)
{
    const pv::HlsTriple hls = RgbToHls(QRgbToTriple(rgb));
    return static_cast<std::uint16_t>(hls.lightness << 8 | hls.saturation);
}

// Index of the palette colour nearest to rgb (squared distance in RGB; the
// first of equals wins), as a palette device picks it.
int NearestPaletteIndex(const QList<QRgb> &palette, QRgb rgb)
{
    // An empty palette would give index 0, which is no valid entry; callers check IsPalettePicture
    // first.
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(rgb);
        const int dg = qGreen(palette[i]) - qGreen(rgb);
        const int db = qBlue(palette[i]) - qBlue(rgb);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

// An 8-bit picture without a colour table does not count, so WorkingForm converts it to 32 bits.
bool IsPalettePicture(const QImage &image)
{
    return image.format() == QImage::Format_Indexed8 && !image.colorTable().isEmpty();
}

// The working form of a picture: palette pictures as they are, others as
// 32-bit pixels with or without alpha.
QImage WorkingForm(const QImage &bitmap)
{
    if (IsPalettePicture(bitmap))
        return bitmap;
    if (bitmap.hasAlphaChannel())
        return bitmap.convertToFormat(QImage::Format_ARGB32);
    return bitmap.convertToFormat(QImage::Format_RGB32);
}

// Small direct-mapped memo from a source colour to a value: pictures repeat
// few colours, so most pixels hit.
template <typename Value>
class ColourMemo
{
public:
    template <typename Make>
    Value get(QRgb key, Make make)
    {
        // Alpha is cut off, so pixels that differ only in alpha share an entry, and make sees the
        // colour without it.
        key &= 0x00FFFFFFu;
        // The top 12 bits of the product choose one of 4096 entries. A colliding colour overwrites
        // the entry, so make can run again for the same colour and must give the same value each
        // time.
        const std::uint32_t h = (key * 2654435761u) >> (32 - Bits);
        Entry &e = m_entries[h];
        if (!e.used || e.key != key) {
            e.key = key;
            e.value = make(key);
            e.used = true;
        }
        return e.value;
    }

private:
    static constexpr int Bits = 12;
    struct Entry
    {
        QRgb key = 0;
        Value value{};
        // Needed because key 0 is also a real colour, black.
        bool used = false;
    };
    std::array<Entry, 1u << Bits> m_entries{};
};

} // namespace

namespace pv {

QColor ToQColor(TColor colour)
{
    const RgbTriple t = ColorToTriple(colour);
    return QColor(t.red, t.green, t.blue);
}

TColor FromQColor(const QColor &colour)
{
    return FromQRgb(colour.rgb());
}

TColor FromQRgb(QRgb rgb)
{
    return TripleToColor(QRgbToTriple(rgb));
}

QRgb ToQRgb(TColor colour)
{
    return TripleToQRgb(ColorToTriple(colour));
}

TColor RecolourColour(TColor colour, int hue)
{
    return FromQRgb(RecolourRgb(ToQRgb(colour), hue));
}

} // namespace pv

pv::RgbTriple ColorToTriple(TColor colour)
{
    return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>((colour >> 16) & 0xFF)};
}

// Each part must be within 0..255; a larger one would carry into the next colour's byte.
TColor TripleToColor(const pv::RgbTriple &triple)
{
    return static_cast<TColor>(triple.red) + static_cast<TColor>(triple.green) * 256u
           + static_cast<TColor>(triple.blue) * 65536u;
}

// Example: (255, 0, 0) gives lightness 127.5, rounded to the even 128, saturation 254.5, rounded
// to 254, and hue 0.
pv::HlsTriple RgbToHls(const pv::RgbTriple &rgb)
{
    const int r = rgb.red;
    const int g = rgb.green;
    const int b = rgb.blue;
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});

    // Both ends are ties that stay in range: black gives 0.5 and becomes 0, white gives 254.5 and
    // becomes 254.
    int l = RoundEven(((mx + mn) * 254.0 + 255.0) / 510.0);
    int s = 0;
    int h = pv::UndefinedHue;
    // Greys skip this block and keep saturation 0. Inside it neither divisor can be 0, since
    // unequal parts put mx + mn strictly between 0 and 510.
    if (mx != mn) {
        const double range = mx - mn;
        if (l <= 127)
            s = RoundEven((range * 254.0 + (mx + mn) / 2.0) / (mx + mn));
        else
            s = RoundEven((range * 254.0 + (510 - mx - mn) / 2.0) / (510 - mx - mn));

        // Each value is how far a channel lies below the largest, scaled to a sixth of the circle.
        // The difference of two of them moves the hue away from the largest channel's own
        // position.
        const float rd = static_cast<float>(((mx - r) * K6 + range / 2.0) / range);
        const float gd = static_cast<float>(((mx - g) * K6 + range / 2.0) / range);
        const float bd = static_cast<float>(((mx - b) * K6 + range / 2.0) / range);
        if (r == mx)
            h = RoundEven(static_cast<double>(bd) - gd);
        else if (g == mx)
            h = RoundEven(K3 + rd - bd);
        else
            h = RoundEven(K23 + gd - rd);
        // Reds that lean to blue come out negative: (255, 0, 128) gives -21, which becomes 233.
        if (h < 0)
            h += 254;
        if (h > 254)
            h -= 254;
    }
    return {h, Clamp(l, 0, 254), Clamp(s, 0, 254)};
}

// Reads one channel off a curve around the hue circle: it climbs from lo to hi over the first
// sixth, stays at hi up to the half, falls back by two thirds and stays at lo for the rest.
float HueToValue(float lo, float hi, float hue)
{
    // HlsToRgb passes hues a third of the circle below or above the real one, so one turn either
    // way brings them back.
    if (hue < 0)
        hue = static_cast<float>(hue + 254.0);
    if (hue > 254)
        hue = static_cast<float>(hue - 254.0);
    if (hue < K6)
        return static_cast<float>(lo + ((static_cast<double>(hi) - lo) * hue + K12) / K6);
    if (hue < 127)
        return hi;
    if (hue < K23)
        return static_cast<float>(lo + ((static_cast<double>(hi) - lo) * (K23 - hue) + K12) / K6);
    return lo;
}

pv::RgbTriple HlsToRgb(int hue, int lightness, int saturation)
{
    const int l = lightness;
    const int s = saturation;
    int r, g, b;
    if (s == 0) {
        r = g = b = RoundEven(l * 255.0 / 254.0);
    } else {
        // m2 is the highest channel level and m1 the lowest, placed so that lightness is midway
        // between them.
        float m2;
        if (l <= 127)
            m2 = static_cast<float>((l * (254.0 + s) + 127.0) / 254.0);
        else
            m2 = static_cast<float>(l + s - (static_cast<double>(l) * s + 127.0) / 254.0);
        const float m1 = static_cast<float>(2.0 * l - m2);
        auto channel = [&](float h) {
            return RoundEven((static_cast<double>(HueToValue(m1, m2, h)) * 255.0 + 127.0) / 254.0);
        };
        // Red, green and blue read the same curve, a third of the circle apart.
        r = channel(static_cast<float>(hue + K3));
        g = channel(static_cast<float>(hue));
        b = channel(static_cast<float>(hue - K3));
    }
    // Lightness 255, which ShiftColour can produce, gives 256 for a grey and has to be cut to 255.
    return {Clamp(r, 0, 255), Clamp(g, 0, 255), Clamp(b, 0, 255)};
}

TColor ShiftColour(TColor colour, int dL, int dS)
{
    const pv::HlsTriple hls = RgbToHls(ColorToTriple(colour));
    // The mask also wraps negative sums: 254 + 30 becomes 28, and 20 - 60 becomes 216.
    const int l = (hls.lightness + dL) & 0xFF;
    const int s = (hls.saturation + dS) & 0xFF;
    return TripleToColor(HlsToRgb(hls.hue, l, s));
}

QColor ShiftColour(const QColor &colour, int dL, int dS)
{
    return pv::ToQColor(ShiftColour(pv::FromQColor(colour), dL, dS));
}

QImage RecolourBitmap(const QImage &bitmap, int hue)
{
    if (bitmap.isNull())
        return {};
    hue &= 0xFF;
    // May still share its pixels with the caller's picture; the first non-const scanLine call
    // detaches it, so the original is not changed.
    QImage out = WorkingForm(bitmap);
    const int w = out.width();
    const int h = out.height();

    if (IsPalettePicture(out)) {
        const QList<QRgb> palette = out.colorTable();
        std::array<int, 256> remap;
        // -1 marks an entry not worked out yet, so the palette search runs once for each entry the
        // pixels use.
        remap.fill(-1);
        for (int y = 0; y < h; ++y) {
            uchar *line = out.scanLine(y);
            for (int x = 0; x < w; ++x) {
                // A pixel value past the end of the table is treated as entry 0.
                const int index = line[x] < palette.size() ? line[x] : 0;
                if (remap[index] < 0)
                    remap[index] = NearestPaletteIndex(palette, RecolourRgb(palette[index], hue));
                line[x] = static_cast<uchar>(remap[index]);
            }
        }
        return out;
    }

    ColourMemo<QRgb> memo;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb px = line[x];
            const QRgb rgb = memo.get(px, [hue](QRgb c) { return RecolourRgb(c, hue); });
            line[x] = (px & 0xFF000000u) | (rgb & 0x00FFFFFFu);
        }
    }
    return out;
}

namespace pv {

RecolourPlan::RecolourPlan(const QImage &bitmap)
{
    if (bitmap.isNull())
        return;
    m_source = WorkingForm(bitmap);

    // Slots are numbered in order of first appearance of each (L, S) pair.
    std::vector<std::int32_t> slotOfShade(1u << 16, -1);
    // Returns the slot of a colour's shade and adds the shade to m_shades when it is new. Repeated
    // calls give the same slot, so an entry lost from the memo below does no harm.
    auto slotFor = [&](QRgb rgb) -> std::uint32_t {
        const std::uint16_t shade = ShadeOf(rgb);
        std::int32_t &slot = slotOfShade[shade];
        if (slot < 0) {
            slot = static_cast<std::int32_t>(m_shades.size());
            m_shades.push_back(shade);
        }
        return static_cast<std::uint32_t>(slot);
    };

    if (IsPalettePicture(m_source)) {
        // Only the entries the pixels use are turned; the others map to themselves.
        const QList<QRgb> palette = m_source.colorTable();
        // For palette pictures m_slot has one element per palette entry, not per pixel.
        m_slot.assign(palette.size(), NoSlot);
        for (int y = 0; y < m_source.height(); ++y) {
            const uchar *line = m_source.constScanLine(y);
            for (int x = 0; x < m_source.width(); ++x) {
                const int index = line[x] < palette.size() ? line[x] : 0;
                if (m_slot[index] == NoSlot)
                    m_slot[index] = slotFor(palette[index]);
            }
        }
        return;
    }

    const int w = m_source.width();
    const int h = m_source.height();
    std::vector<std::uint32_t> pixelSlots(static_cast<size_t>(w) * h);
    ColourMemo<std::uint32_t> memo;
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(m_source.constScanLine(y));
        for (int x = 0; x < w; ++x)
            pixelSlots[static_cast<size_t>(y) * w + x] = memo.get(line[x], slotFor);
    }
    // One byte per pixel can number only 256 shades, and pictures with alpha need their own alpha
    // per pixel, so these keep the wider per-pixel slots. Otherwise m_slot stays empty and
    // m_indexes takes its place.
    if (m_source.format() != QImage::Format_RGB32 || m_shades.size() > 256) {
        m_slot = std::move(pixelSlots);
        return;
    }
    auto indexes = std::make_shared<QImage>(w, h, QImage::Format_Indexed8);
    for (int y = 0; y < h; ++y) {
        uchar *line = indexes->scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = static_cast<uchar>(pixelSlots[static_cast<size_t>(y) * w + x]);
    }
    m_indexes = std::move(indexes);
}

// The colours are opaque and in slot order, so a slot number indexes the result directly.
std::vector<QRgb> RecolourPlan::coloursFor(int hue) const
{
    hue &= 0xFF;
    std::vector<QRgb> colours(m_shades.size());
    for (size_t i = 0; i < m_shades.size(); ++i) {
        const RgbTriple t = HlsToRgb(hue, m_shades[i] >> 8, m_shades[i] & 0xFF);
        colours[i] = qRgb(t.red, t.green, t.blue);
    }
    return colours;
}

QImage RecolourPlan::recolour(int hue) const
{
    if (m_source.isNull())
        return {};
    const std::vector<QRgb> colours = coloursFor(hue);
    const int w = m_source.width();
    const int h = m_source.height();
    // A deep copy, so the loops below can overwrite out while m_source stays ready for the next
    // hue.
    QImage out = m_source.copy();

    if (IsPalettePicture(m_source)) {
        const QList<QRgb> palette = m_source.colorTable();
        std::array<uchar, 256> remap{};
        for (int i = 0; i < palette.size() && i < 256; ++i)
            remap[i] = m_slot[i] == NoSlot ? static_cast<uchar>(i)
                                           : static_cast<uchar>(NearestPaletteIndex(palette, colours[m_slot[i]]));
        // Values past the table take entry 0's result. The constructor counted them as entry 0, so
        // that entry has a slot whenever such a pixel exists.
        for (int y = 0; y < h; ++y) {
            uchar *line = out.scanLine(y);
            for (int x = 0; x < w; ++x)
                line[x] = line[x] < palette.size() ? remap[line[x]] : remap[0];
        }
        return out;
    }

    if (m_indexes) {
        for (int y = 0; y < h; ++y) {
            const uchar *index = m_indexes->constScanLine(y);
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = colours[index[x]];
        }
        return out;
    }

    // The pointer advances once per pixel, row by row, the same order in which the constructor
    // filled the slots.
    const std::uint32_t *slot = m_slot.data();
    if (m_source.format() == QImage::Format_ARGB32) {
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < w; ++x, ++slot)
                line[x] = (line[x] & 0xFF000000u) | (colours[*slot] & 0x00FFFFFFu);
        }
    } else {
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < w; ++x, ++slot)
                line[x] = colours[*slot];
        }
    }
    return out;
}

QImage RecolourPlan::recolourShared(int hue) const
{
    if (!m_indexes)
        return recolour(hue);
    // The picture reads the shared indexes in place and keeps them alive
    // for as long as it, or any copy of it, lives.
    auto *keeper = new std::shared_ptr<const QImage>(m_indexes);
    // The cleanup function runs when the last picture using this buffer goes and releases the
    // keeper's reference, so the result may outlive the plan. The line length is passed because
    // rows are padded.
    QImage out(m_indexes->constBits(), m_indexes->width(), m_indexes->height(), m_indexes->bytesPerLine(),
               QImage::Format_Indexed8,
               [](void *info) { delete static_cast<std::shared_ptr<const QImage> *>(info); }, keeper);
    // Pixel values are slot numbers, so the colours in slot order serve directly as the colour
    // table.
    const std::vector<QRgb> colours = coloursFor(hue);
    out.setColorTable(QList<QRgb>(colours.begin(), colours.end()));
    return out;
}

StickerScheme StickerSchemeFromBodyColour(int colorIndex, const QColor &body)
{
    const QColor opaque(body.red(), body.green(), body.blue());
    StickerScheme s;
    s.colorIndex = colorIndex;
    s.body = opaque;
    s.captionColor = opaque;
    // Wraps for very light bodies: lightness 200 becomes 230, but 226 becomes 0.
    s.menuColor = ShiftColour(opaque, +30, 0);
    s.iconBarColorStart = opaque;
    s.iconBarColorStop = s.menuColor;
    s.selectionColorStart = opaque;
    s.selectionColorStop = ShiftColour(opaque, -10, 0);
    // Saturation wraps too: a grey body has saturation 0, which becomes 226, so its frame is
    // coloured, at the hue given to greys.
    s.selectionFrameColor = ShiftColour(opaque, -60, -30);
    s.smallLabelColor = ShiftColour(opaque, -130, -90);
    return s;
}

StickerScheme StickerSchemeFromBody(int colorIndex, const QImage &bodyBitmap)
{
    if (bodyBitmap.isNull())
        return StickerSchemeFromBodyColour(colorIndex, QColor(Qt::white));
    // A third of the width and height lies inside any picture that is not null, even one of a
    // single pixel.
    const QColor body = bodyBitmap.pixelColor(bodyBitmap.width() / 3, bodyBitmap.height() / 3);
    return StickerSchemeFromBodyColour(colorIndex, body);
}

} // namespace pv
