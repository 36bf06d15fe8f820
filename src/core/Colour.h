#pragma once
// Colour model of the stickers: RGB <-> HLS on a 0..254 scale, hue turning of
// whole pictures and the colours a sticker derives from its body picture.
//
// The arithmetic is deliberately the classic integer HLS conversion recast in
// real numbers with some values held in single precision: the stored pictures
// and the expected colours were made with exactly these results, so every
// rounding step matters (ties go to the even integer).
#include <QColor>
#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

// A colour value in the classic layout: red in the lowest byte, then green,
// then blue; the top byte is 0. Not a QRgb (which has blue lowest).
using TColor = std::uint32_t;

namespace pv {

struct RgbTriple
{
    int red = 0;   // 0..255
    int green = 0; // 0..255
    int blue = 0;  // 0..255
    friend bool operator==(const RgbTriple &, const RgbTriple &) = default;
};

struct HlsTriple
{
    int hue = 0;        // 0..254 (255 behaves as 1)
    int lightness = 0;  // 0..254
    int saturation = 0; // 0..254
    friend bool operator==(const HlsTriple &, const HlsTriple &) = default;
};

inline constexpr int HlsMax = 254;
inline constexpr int RgbMax = 255;
// Hue given to greys, whose hue is undefined: two thirds of HlsMax, cut down.
inline constexpr int UndefinedHue = 169;
// Hue the buttons get when multi-colour stickers are off; it matches the
// yellow of the unrecoloured pictures.
inline constexpr int PlainButtonHue = 35;

// Conversions between the classic colour value and Qt's colour types.
QColor ToQColor(TColor colour);
TColor FromQColor(const QColor &colour);
TColor FromQRgb(QRgb rgb);
QRgb ToQRgb(TColor colour);

// Hue the buttons of a sticker are recoloured to.
constexpr int ButtonHue(int colorIndex, bool multiColor)
{
    return multiColor ? colorIndex : PlainButtonHue;
}

} // namespace pv

pv::RgbTriple ColorToTriple(TColor colour);
TColor TripleToColor(const pv::RgbTriple &triple);

pv::HlsTriple RgbToHls(const pv::RgbTriple &rgb);
// hue, lightness and saturation may be 0..255 (ShiftColour wraps to 255).
pv::RgbTriple HlsToRgb(int hue, int lightness, int saturation);
inline pv::RgbTriple HlsToRgb(const pv::HlsTriple &hls)
{
    return HlsToRgb(hls.hue, hls.lightness, hls.saturation);
}
float HueToValue(float lo, float hi, float hue);

// Moves a colour's lightness and saturation by signed offsets. The sums wrap
// around modulo 256 (no clamping), so a very light colour shifted by +30
// comes out dark.
TColor ShiftColour(TColor colour, int dL, int dS);
QColor ShiftColour(const QColor &colour, int dL, int dS);

// Returns the picture with every pixel's hue set to (hue and 255), keeping its
// lightness and saturation; white, black and greys keep their colour.
// Opaque pictures come back as Format_RGB32, pictures with an alpha channel as
// Format_ARGB32 with their alpha kept; an 8-bit palette picture stays one and
// each written colour becomes the nearest colour of its palette.
QImage RecolourBitmap(const QImage &bitmap, int hue);

namespace pv {

// The colour a single pixel becomes under RecolourBitmap.
TColor RecolourColour(TColor colour, int hue);

// A picture prepared for fast recolouring to any hue: its pixels' lightness
// and saturation are worked out once, so each hue costs one HLS->RGB
// conversion per distinct (lightness, saturation) pair plus a table look-up
// per pixel. Gives the same pixels as RecolourBitmap.
class RecolourPlan
{
public:
    RecolourPlan() = default;
    explicit RecolourPlan(const QImage &bitmap);

    bool isNull() const { return m_source.isNull(); }
    const QImage &source() const { return m_source; }
    int distinctShades() const { return static_cast<int>(m_shades.size()); }
    QImage recolour(int hue) const;
    // The pixels of recolour(hue) as a 256-colour picture whose pixel indexes
    // are one array shared by every hue: each hue owns only its colour table
    // (at most 1 KB), so many hues of a large picture cost next to nothing.
    // The shared pixels are read-only: changing the picture makes a private
    // copy. Pictures with alpha, with a palette of their own or with more than
    // 256 shades come back as recolour(hue) gives them. Being a palette
    // picture, the result is not meant to be recoloured again.
    QImage recolourShared(int hue) const;
    bool sharesIndexes() const { return m_indexes != nullptr; }

private:
    std::vector<QRgb> coloursFor(int hue) const;

    QImage m_source;                     // as given (palette pictures keep their table)
    std::vector<std::uint16_t> m_shades; // lightness << 8 | saturation, per distinct pair
    std::vector<std::uint32_t> m_slot;   // per palette entry, or per pixel without m_indexes: index into m_shades
    // Opaque pictures of up to 256 shades: per pixel, the index into m_shades.
    std::shared_ptr<const QImage> m_indexes;
    static constexpr std::uint32_t NoSlot = 0xFFFFFFFFu; // palette entry no pixel uses
};

// Colours a sticker derives from its body colour (the sticker's SetColorIndex).
struct StickerScheme
{
    int colorIndex = 0;
    QColor body;                 // window and Memo1 background; read from the body picture
    QColor captionColor;         // lblCaption, the band over the caption bar of the active sticker
    QColor menuColor;            // menu background
    QColor iconBarColorStart;    // menu icon bar gradient
    QColor iconBarColorStop;
    QColor selectionColorStart;  // menu selection gradient
    QColor selectionColorStop;
    QColor selectionFrameColor;  // menu selection frame
    QColor smallLabelColor;      // font of lblDateTime, lblAlarmTime, lblRemoteIP
    friend bool operator==(const StickerScheme &, const StickerScheme &) = default;
};

// Scheme from a body colour as read off the sticker's body picture.
StickerScheme StickerSchemeFromBodyColour(int colorIndex, const QColor &body);
// Scheme from the sticker's current body picture: reads the pixel at
// (width div 3, height div 3), (75, 53) in the full picture.
StickerScheme StickerSchemeFromBody(int colorIndex, const QImage &bodyBitmap);

} // namespace pv
