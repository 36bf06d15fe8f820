/*
 * Loads the sticker pictures and icons from the program's resources and keeps what is derived from
 * them. StickerPictures loads the originals and a recolouring plan for each at construction, then
 * fills in images, pixmaps and window shapes per hue when they are first asked for. Those results
 * live in one HueSet per hue, and setFor() drops the least recently used set when the limit is
 * reached. The icon functions build their icons from numbered files of several sizes and give a
 * null icon for an index out of range.
 */
#include "sticker/StickerPictures.h"

#include "common/WindowUtils.h"

#include <QFile>

#include <algorithm>

// Resources of a static library must be registered by hand.
static void InitStickerPictureResources()
{
    // The macro declares a function of the global namespace, so it cannot be used inside pv; this
    // wrapper therefore stands before the namespace opens.
    Q_INIT_RESOURCE(StickerPictures);
}

namespace pv {

namespace {

// The order has to match enum StickerPicture, whose values index this table as well as each
// per-picture array.
const char *const kPictureFiles[StickerPictureCount] = {
    ":/pictures/sticker/full_body.png", ":/pictures/sticker/roll_body.png",
    ":/pictures/sticker/btn_close.png", ":/pictures/sticker/btn_slide.png",
    ":/pictures/sticker/btn_top.png",   ":/pictures/sticker/btn_roll.png",
    ":/pictures/sticker/btn_sys.png",   ":/pictures/sticker/alarm.png",
    ":/pictures/sticker/attach.png",    ":/pictures/sticker/clip_up.png",
};

void EnsureResources()
{
    InitPictureResources();
}

int Index(StickerPicture which)
{
    // A value outside the enum is moved to the nearest valid picture, so 12 gives 9, and array
    // access stays in range.
    return std::clamp(static_cast<int>(which), 0, StickerPictureCount - 1);
}

QImage LoadPicture(const char *path)
{
    QImage img(QString::fromLatin1(path));
    if (img.isNull())
        return img;
    // 24-bit pictures are kept as 32-bit pixels without alpha; the palette
    // picture keeps its palette.
    if (img.format() != QImage::Format_Indexed8)
        img = img.convertToFormat(QImage::Format_RGB32);
    return img;
}

QIcon IconFromFiles(const QString &stem, std::initializer_list<int> sizes)
{
    EnsureResources();
    QIcon icon;
    for (int size : sizes) {
        // A stem "x" and size 16 give "x_16.png". Sizes without a file are left out, and with no
        // file at all the icon stays null.
        const QString path = stem + QStringLiteral("_%1.png").arg(size);
        if (QFile::exists(path))
            icon.addFile(path, QSize(size, size));
    }
    return icon;
}

QString TwoDigits(int n)
{
    // Pads to two places with zeros, as in the file names: 7 becomes "07" and 12 stays "12".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

void InitPictureResources()
{
    // The initialiser of a static local runs once, so later calls register nothing again.
    static const bool done = [] {
        InitStickerPictureResources();
        return true;
    }();
    (void)done;
}

QImage NamedPicture(const QString &name)
{
    EnsureResources();
    // A name with ".." could lead out of the pictures folder, so it gets the null image of an
    // unknown name.
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return {};
    return QImage(QStringLiteral(":/pictures/") + name + QStringLiteral(".png"));
}

QImage KeyedTransparent(const QImage &picture)
{
    if (picture.isNull())
        return {};
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // The alpha byte is masked off here and in the comparison below, so pixels match by colour
    // alone.
    const QRgb key = out.pixel(0, out.height() - 1) & 0x00FFFFFFu;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == key)
                line[x] = 0;
    }
    return out;
}

StickerPictures &StickerPictures::instance()
{
    static StickerPictures pictures;
    return pictures;
}

StickerPictures::StickerPictures()
{
    // The resources have to be registered before the first load, otherwise the pictures would come
    // back null.
    EnsureResources();
    for (int i = 0; i < StickerPictureCount; ++i) {
        m_originals[i] = LoadPicture(kPictureFiles[i]);
        // The plan depends on the original only, so it is made once and applied again for each
        // hue.
        m_plans[i] = RecolourPlan(m_originals[i]);
    }
}

QImage StickerPictures::original(StickerPicture which) const
{
    return m_originals[Index(which)];
}

// Finds or creates the set for a hue and marks it as most recently used. The reference holds only
// until the next call with another hue, which may drop this set or move the entries of the hash.
StickerPictures::HueSet &StickerPictures::setFor(int hue)
{
    // Hues wrap to 0..255 before the lookup, so 256 shares the set of 0 and -1 that of 255.
    hue &= 0xFF;
    auto it = m_byHue.find(hue);
    if (it != m_byHue.end()) {
        if (m_recent.front() != hue) {
            // The old place is taken out before the hue goes to the front, so a hue stands in the
            // list once and the list stays as long as the hash.
            m_recent.remove(hue);
            m_recent.push_front(hue);
        }
        return it.value();
    }
    // Room is made before the insertion: with 64 hues held, the last one goes first and the count
    // is 64 again afterwards.
    while (static_cast<int>(m_recent.size()) >= CacheLimit) {
        m_byHue.remove(m_recent.back());
        m_recent.pop_back();
    }
    m_recent.push_front(hue);
    return m_byHue[hue];
}

QImage StickerPictures::recoloured(StickerPicture which, int hue)
{
    const int i = Index(which);
    HueSet &set = setFor(hue);
    // A null image marks a picture not yet worked out for this hue.
    if (set.images[i].isNull())
        set.images[i] = m_plans[i].recolourShared(hue);
    return set.images[i];
}

QPixmap StickerPictures::transparentPixmap(StickerPicture which, int hue)
{
    const int i = Index(which);
    const QImage img = recoloured(which, hue);
    // Fetched after recoloured(), which has already created the set and put the hue in front, so
    // this call finds it and drops nothing.
    HueSet &set = setFor(hue);
    if (set.transparent[i].isNull() && !img.isNull())
        set.transparent[i] = QPixmap::fromImage(KeyedTransparent(img));
    return set.transparent[i];
}

QPixmap StickerPictures::opaquePixmap(StickerPicture which, int hue)
{
    const int i = Index(which);
    const QImage img = recoloured(which, hue);
    HueSet &set = setFor(hue);
    if (set.opaque[i].isNull() && !img.isNull())
        set.opaque[i] = QPixmap::fromImage(img);
    return set.opaque[i];
}

QRegion StickerPictures::shapeOf(const QImage &image)
{
    if (image.isNull())
        return {};
    constexpr QRgb white = qRgb(255, 255, 255);
    // Equal cache keys mean the same pixels: a changed copy gets its own key.
    const qint64 key = image.cacheKey();
    for (int i = 0; i < StickerPictureCount; ++i) {
        if (m_originals[i].cacheKey() == key) {
            // An empty region means "not measured yet". A picture of nothing but white would have
            // an empty shape and be measured on each call.
            if (m_originalShapes[i].isEmpty())
                m_originalShapes[i] = RegionFromBitmap(m_originals[i], white);
            return m_originalShapes[i];
        }
    }
    for (HueSet &set : m_byHue) {
        for (int i = 0; i < StickerPictureCount; ++i) {
            // Slots not filled yet hold null images, whose cache key is 0, so they do not match
            // the picture asked about.
            if (set.images[i].cacheKey() == key) {
                if (set.shapes[i].isEmpty())
                    set.shapes[i] = RegionFromBitmap(set.images[i], white);
                return set.shapes[i];
            }
        }
    }
    return RegionFromBitmap(image, white);
}

void StickerPictures::prepareSticker(int bodyHue, int buttonHue)
{
    (void)recoloured(StickerPicture::FullBody, bodyHue);
    for (StickerPicture p : StickerButtonPictures)
        (void)recoloured(p, buttonHue);
}

void StickerPictures::clearCache()
{
    // The hash and the order list have to be emptied together, because setFor() relies on a hue
    // found in one being in the other. The originals and their plans stay, so the cache refills on
    // demand.
    m_byHue.clear();
    m_recent.clear();
    m_originalShapes = {};
}

StickerScheme StickerSchemeFor(int colorIndex, bool multiColor)
{
    StickerPictures &pictures = StickerPictures::instance();
    if (!multiColor)
        return StickerSchemeFromBody(0, pictures.original(StickerPicture::FullBody));
    return StickerSchemeFromBody(colorIndex, pictures.recoloured(StickerPicture::FullBody, colorIndex));
}

int TrayIconCount()
{
    return 2;
}

QIcon TrayIcon(int index)
{
    // The table needs one name for each index below TrayIconCount(), as that bound is the only
    // check before the access.
    static const char *const names[] = {"normal", "alarm"};
    if (index < 0 || index >= TrayIconCount())
        return {};
    return IconFromFiles(QStringLiteral(":/pictures/tray/tray_%1").arg(QLatin1String(names[index])),
                         {16, 22, 32, 48, 64, 128});
}

QIcon ApplicationIcon()
{
    return TrayIcon(0);
}

QIcon StickerWindowIcon()
{
    static const QIcon icon = IconFromFiles(QStringLiteral(":/pictures/tray/tray_normal"), {16, 32});
    return icon;
}

int MenuImageCount()
{
    return 29;
}

QIcon MenuImage(int index)
{
    if (index < 0 || index >= MenuImageCount())
        return {};
    return IconFromFiles(QStringLiteral(":/pictures/menu/menu_") + TwoDigits(index), {16, 32});
}

int StickerMenuImageCount()
{
    return 12;
}

QIcon StickerMenuImage(int index)
{
    if (index < 0 || index >= StickerMenuImageCount())
        return {};
    return IconFromFiles(QStringLiteral(":/pictures/menu/sticker_") + TwoDigits(index), {16, 32});
}

} // namespace pv
