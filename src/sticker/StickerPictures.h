#pragma once
// The pictures a sticker is drawn from, recoloured per hue and shared, and
// the icons of the tray and the menus.
//
// Sticker pictures are 24-bit with pure white as the transparent colour: the
// window's shape is the body picture without its white pixels, and the image
// controls leave out their background colour (the bottom left pixel). All of
// this is for the user-interface thread only.
#include "core/Colour.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRegion>

#include <array>
#include <list>

namespace pv {

enum class StickerPicture {
    FullBody,    // FullImage, 225 x 160, no white pixel
    RollBody,    // RollImage, 238 x 48: caption strip over a paper roll
    BtnClose,    // 16 x 16 caption buttons
    BtnSlide,
    BtnTop,
    BtnRoll,
    BtnSys,      // 16 x 16 menu button (the small note)
    AlarmImage,  // 14 x 14 bell
    AttachImage, // 14 x 14 paper clip, 256-colour palette
    ClipUp,      // 7 x 4 tab under the sticker while its attachments are open
};
inline constexpr int StickerPictureCount = 10;

// The seven pictures a sticker recolours to its button hue at creation.
inline constexpr std::array<StickerPicture, 7> StickerButtonPictures = {
    StickerPicture::BtnSys,  StickerPicture::BtnTop,     StickerPicture::BtnSlide,   StickerPicture::BtnClose,
    StickerPicture::BtnRoll, StickerPicture::AlarmImage, StickerPicture::AttachImage,
};

// Reference pixels of the bodies.
inline constexpr QPoint FullBodySamplePoint{75, 53};  // (246, 226, 144): the body colour
inline constexpr QPoint RollBodySamplePoint{79, 16};  // (217, 198, 120)
inline constexpr int RollShift = 13;                   // white columns left of the rolled caption strip
inline constexpr int CaptionBarHeight = 20;

// Pixels of `picture` that equal its bottom left pixel become fully
// transparent: how the image controls draw their pictures.
QImage KeyedTransparent(const QImage &picture);

class StickerPictures
{
public:
    // The program's one set of pictures.
    static StickerPictures &instance();

    StickerPictures();

    // As drawn (yellow bodies, light blue caption buttons).
    QImage original(StickerPicture which) const;
    // Recoloured to (hue and 255); computed once per hue and picture, then
    // shared (QImage is implicitly shared: handing it out copies nothing).
    // Pictures of up to 256 shades come as 256-colour pictures that share
    // their pixels with every other hue (RecolourPlan::recolourShared).
    QImage recoloured(StickerPicture which, int hue);
    // Recoloured, with the background left out (normal look of an image control).
    QPixmap transparentPixmap(StickerPicture which, int hue);
    // Recoloured, background drawn (the pressed look of a caption button).
    QPixmap opaquePixmap(StickerPicture which, int hue);

    // The window shape of a sticker showing `image`: its pixels other than
    // pure white. For a picture handed out by original() or recoloured() it
    // is worked out once and shared; any other image is measured on its own.
    QRegion shapeOf(const QImage &image);

    // Fills the cache with what a new sticker needs: the full body at
    // bodyHue (when recoloured at all) and the seven buttons at buttonHue.
    void prepareSticker(int bodyHue, int buttonHue);

    int cachedHues() const { return static_cast<int>(m_byHue.size()); }
    void clearCache();
    // Most hues kept; older ones are dropped (stickers keep their own copies).
    static constexpr int CacheLimit = 64;

private:
    struct HueSet
    {
        std::array<QImage, StickerPictureCount> images;
        std::array<QPixmap, StickerPictureCount> transparent;
        std::array<QPixmap, StickerPictureCount> opaque;
        std::array<QRegion, StickerPictureCount> shapes;
    };
    HueSet &setFor(int hue);

    std::array<QImage, StickerPictureCount> m_originals;
    std::array<QRegion, StickerPictureCount> m_originalShapes;
    std::array<RecolourPlan, StickerPictureCount> m_plans;
    QHash<int, HueSet> m_byHue;
    std::list<int> m_recent; // most recently used hue first
};

// Scheme of a sticker showing the full picture: recoloured to colorIndex when
// multi-colour stickers are on; otherwise the picture's own yellow with
// ColorIndex 0, as a sticker made with multi-colour off has.
StickerScheme StickerSchemeFor(int colorIndex, bool multiColor = true);

// Tray icons (the main form's ImageList1): 0 is the normal icon, the others
// are the frames the icon cycles through while an alarm blinks.
int TrayIconCount();
QIcon TrayIcon(int index);
// The application's icon (the normal tray icon).
QIcon ApplicationIcon();
// The application's icon in the sizes a sticker window hands the window
// manager: 16 and 32 pixels (larger views scale them).
QIcon StickerWindowIcon();

// The main form's menu image list (tray menu, manager tool bar and menus), by
// index; an index without a picture gives a null icon.
int MenuImageCount();
QIcon MenuImage(int index);
// The sticker menu's images, by the indexes that menu uses (0 Slide, 1 Top
// Screen, 2 Close, 3 Normal, 4 On Top, 5 Edit, 6 Alarm, 7 Hide, 8 Roll,
// 9 Next Note, 10 Show Attachments, 11 Send).
int StickerMenuImageCount();
QIcon StickerMenuImage(int index);

// Pictures of the other windows, by name (docs/pictures.md lists them):
// "window/attach_sys" (14 x 14, white background), "window/alarm_bell"
// (16 x 16, white background), "window/host_16", "window/host_blocked_16"
// (and _32), "window/about_banner", "window/about_title",
// "window/send_banner". A null image for an unknown name.
QImage NamedPicture(const QString &name);
// Makes the ":/pictures/..." resources reachable; idempotent. Every function
// of this file calls it; code reading the resource paths itself calls it first.
void InitPictureResources();

} // namespace pv
