/*
 * Builds the About box, a fixed-size window with a painted banner on the left and text, links and
 * "OK" on the right. FormCreate makes the controls, fills in version and system texts, lets
 * LayOutControls settle the size and then asks AboutBoxPosition for a place by the tray icon. That
 * order matters, since the size depends on the texts and the place on the size. The tray geometry
 * and the manager state come from replaceable callbacks, with searches through the top-level
 * windows as defaults.
 */
#include "common/SingleWindow.h"
#include "common/AboutBox.h"

#include "BuildInfo.h"
#include "common/GradientLabel.h"
#include "common/LinkLabel.h"
#include "common/OsInfo.h"
#include "common/VersionInfo.h"
#include "core/Globals.h"
#include "core/Utils.h"

#include <QCoreApplication>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <utility>


namespace {

constexpr int kClientWidth = 382;
constexpr int kBannerWidth = 94;
// Text may run from 116 to 372, which is 256 pixels, the same width the OS text wraps at.
constexpr int kTextLeft = 116;
constexpr int kTextRight = 372;
// The banner is drawn at least this tall; "OK" ends at 276.
constexpr int kMinimumHeight = 285;
constexpr int kBottomMargin = 9;
constexpr int kIconSize = 32;

const QColor kLinkColour(0, 0, 128);        // navy
const QColor kLinkHoverColour(255, 128, 0); // orange
const QColor kBannerTop(0x3a, 0x1f, 0x6e);
const QColor kBannerBottom(0x7a, 0x4f, 0xb8);
const QColor kTitleColour(0x3a, 0x1f, 0x6e);
const QColor kNoteColour(0xff, 0xe0, 0x4d);
const QColor kNoteFold(0xd9, 0xb4, 0x00);
const QColor kNoteEdge(0x8a, 0x6d, 0x00);
const QColor kNoteInk(0x49, 0x00, 0x82);

// While these are empty, FormCreate uses DefaultTrayGeometry and DefaultManagerOpen. It reads them
// once per box, so set them before the box is made.
std::function<QRect()> g_traySource;
std::function<bool()> g_managerQuery;

void DrawNote(QPainter &painter, const QRectF &note, qreal angle)
{
    painter.save();
    // The origin moves to the note's centre so that the rotation tilts it in place. A 54 by 46
    // note then spans -27..27 by -23..23, and its fold is 13.5.
    painter.translate(note.center());
    painter.rotate(angle);
    const QRectF body(-note.width() / 2, -note.height() / 2, note.width(), note.height());
    const qreal fold = body.width() / 4;

    // A soft shadow under the note.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRect(body.translated(3, 3));

    // Five corners instead of four: the bottom right one is cut off along a slant, for a 54 by 46
    // note from (27, 9.5) to (13.5, 23).
    QPainterPath sheet;
    sheet.moveTo(body.topLeft());
    sheet.lineTo(body.topRight());
    sheet.lineTo(body.right(), body.bottom() - fold);
    sheet.lineTo(body.right() - fold, body.bottom());
    sheet.lineTo(body.bottomLeft());
    sheet.closeSubpath();
    painter.setPen(QPen(kNoteEdge, 1));
    painter.setBrush(kNoteColour);
    painter.drawPath(sheet);

    // Shares the slanted edge with the sheet and has its right angle inside it, at (13.5, 9.5) in
    // the same example, which looks like paper turned over.
    QPainterPath corner;
    corner.moveTo(body.right(), body.bottom() - fold);
    corner.lineTo(body.right() - fold, body.bottom() - fold);
    corner.lineTo(body.right() - fold, body.bottom());
    corner.closeSubpath();
    painter.setBrush(kNoteFold);
    painter.drawPath(corner);

    painter.setPen(QPen(kNoteInk, 1.5));
    for (int line = 1; line <= 3; ++line) {
        // Dividing by 4.5 keeps the three lines above the fold: for a height of 46 they lie near
        // -12.8, -2.6 and 7.7, and the fold starts at 9.5. The last line is 12 shorter.
        const qreal y = body.top() + body.height() * line / 4.5;
        painter.drawLine(QPointF(body.left() + 7, y), QPointF(body.right() - 7 - (line == 3) * 12, y));
    }
    painter.restore();
}

// The tall picture on the left: the product's colours, a few notes and the
// title running up the side.
QPixmap Banner(int height)
{
    QPixmap banner(kBannerWidth, height);
    QPainter painter(&banner);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, kBannerTop);
    fill.setColorAt(1, kBannerBottom);
    painter.fillRect(banner.rect(), fill);

    // The notes are placed from the bottom edge, so a taller banner moves them down: at height 285
    // their tops are 135, 181 and 223.
    DrawNote(painter, QRectF(14, height - 150, 54, 46), -8);
    DrawNote(painter, QRectF(26, height - 104, 54, 46), 6);
    DrawNote(painter, QRectF(12, height - 62, 54, 46), -3);

    QFont title(QStringLiteral("Sans Serif"));
    title.setPixelSize(26);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(255, 255, 255, 230));
    // After the turn by -90 degrees the text runs upwards and its letters lie left of the
    // baseline. The extra 10 pixels bring them back towards the middle of the banner.
    painter.translate(kBannerWidth / 2 + 10, height - 160);
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), ProductTitle());
    // The painter must let go of the pixmap before it is handed out.
    painter.end();
    return banner;
}

// The small title picture beside the banner.
QPixmap TitlePicture()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(17);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QString text = ProductTitle();
    // The text is drawn from x = 1, so the two extra pixels leave one free on either side.
    QPixmap picture(std::max(1, metrics.horizontalAdvance(text) + 2), metrics.height());
    // A new pixmap has undefined content, so it is cleared before the text goes on.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(kTitleColour);
    painter.drawText(QPointF(1, metrics.ascent()), text);
    painter.end();
    return picture;
}

// The program's icon: the application's, else the main window's, else the
// tray picture when the pictures are linked in.
QIcon ApplicationIcon()
{
    QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("frmStickerMain") && !window->windowIcon().isNull())
            return window->windowIcon();
    }
    const QString tray = QStringLiteral(":/pictures/tray/tray_normal_32.png");
    // A QIcon made from a missing file is not null, so the file is checked first; otherwise
    // FormCreate's isNull test would accept an icon without a picture.
    if (QFile::exists(tray))
        return QIcon(tray);
    return {};
}

QRect DefaultTrayGeometry()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Finds only tray icons that are descendants of a top-level window. With none visible the
        // rectangle is empty, and the box ends up centred.
        for (QSystemTrayIcon *icon : window->findChildren<QSystemTrayIcon *>()) {
            if (icon->isVisible())
                return icon->geometry();
        }
    }
    return {};
}

bool DefaultManagerOpen()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // The window is recognised by its object name alone, so renaming it there means changing
        // it here too.
        if (window->objectName() == QLatin1String("frmManager") && window->isVisible())
            return true;
    }
    return false;
}

QLabel *NewLabel(QWidget *parent, const char *name, const QString &text, const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

TLinkLabel *NewLink(QWidget *parent, const char *name, const QString &caption, const QString &link,
                    const QFont &font)
{
    auto *label = new TLinkLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->SetLink(link);
    // Both fonts come from the same one and differ only in the underline, so hovering does not
    // change the size of the text.
    QFont normal = font;
    normal.setUnderline(false);
    label->setFont(normal);
    label->SetFontColor(kLinkColour);
    QFont hover = font;
    hover.setUnderline(true);
    label->SetActiveFont(hover);
    label->SetActiveFontColor(kLinkHoverColour);
    return label;
}

} // namespace

namespace pv {

QString AboutVersionText(const QString &productVersion)
{
    // An unknown version leaves the label empty instead of showing "Version" with nothing after
    // it.
    if (productVersion.isEmpty())
        return QString();
    return QCoreApplication::translate("TfrmAbout", "Version %1").arg(productVersion);
}

QPoint AboutBoxPosition(const AboutBoxPlacement &placement)
{
    const QRect &screen = placement.screen;
    const QSize &box = placement.box;
    // A 382 by 285 box on a 1920 by 1080 screen at the origin gets (769, 397).
    const QPoint centre(screen.left() + (screen.width() - box.width()) / 2,
                        screen.top() + (screen.height() - box.height()) / 2);
    const QRect &icon = placement.trayIcon;
    // A hidden panel reports a sliver of a few pixels: no place to stand next to.
    if (placement.managerOpen || icon.isEmpty() || icon.height() < 10 || !screen.contains(icon.center()))
        return centre;

    enum Edge { Bottom, Right, Top, Left };
    // The entries must stay in the order of Edge, because the index of the smallest one is cast to
    // it. On a tie the first wins, so Bottom comes before Right, Top and Left.
    const int distance[] = {
        screen.bottom() - icon.bottom(),
        screen.right() - icon.right(),
        icon.top() - screen.top(),
        icon.left() - screen.left(),
    };
    const Edge edge = static_cast<Edge>(std::min_element(std::begin(distance), std::end(distance))
                                        - std::begin(distance));

    QPoint position;
    // Example: a 24 by 24 icon at (1800, 1050) on a 1920 by 1080 screen is 6 pixels from the
    // bottom and 96 from the right, so Bottom is chosen. A 382 by 285 box gets x = 1811 - 191 =
    // 1620 and y = 1050 - 285 = 765.
    switch (edge) {
    case Bottom:
        position = {icon.center().x() - box.width() / 2, icon.top() - box.height()};
        break;
    case Top:
        // QRect's bottom() and right() name the last pixel inside, so the first free one is one
        // further.
        position = {icon.center().x() - box.width() / 2, icon.bottom() + 1};
        break;
    case Right:
        position = {icon.left() - box.width(), icon.center().y() - box.height() / 2};
        break;
    case Left:
        position = {icon.right() + 1, icon.center().y() - box.height() / 2};
        break;
    }

    // Off the panels and inside the screen; a box larger than the area keeps
    // its top-left corner visible.
    const QRect area = placement.workArea.isEmpty() ? screen : placement.workArea;
    // The upper limit is applied first and the lower one last, so the top-left corner wins when
    // the box does not fit. With a work area of 1920 by 1040, the position (1620, 765) from the
    // example above becomes (1538, 755).
    position.setX(std::max(area.left(), std::min(position.x(), area.right() + 1 - box.width())));
    position.setY(std::max(area.top(), std::min(position.y(), area.bottom() + 1 - box.height())));
    return position;
}

void SetAboutBoxTrayGeometrySource(std::function<QRect()> source)
{
    // Passing an empty function brings the default search back.
    g_traySource = std::move(source);
}

void SetAboutBoxManagerOpenQuery(std::function<bool()> query)
{
    g_managerQuery = std::move(query);
}

} // namespace pv

TfrmAbout::TfrmAbout(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    FormCreate();
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::FormCreate()
{
    setWindowTitle(tr("About..."));
    QPalette colours = palette();
    // Background and text colour are set together, since the light text of a dark theme would
    // vanish on white.
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);

    QFont normal = font();
    normal.setPointSize(8);
    QFont small(QStringLiteral("Small Fonts"));
    small.setPointSize(7);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    // Must be set before LayOutControls, which takes this label's size from its pixmap.
    Image2->setPixmap(TitlePicture());
    IcoImage = new QLabel(this);
    IcoImage->setObjectName(QStringLiteral("IcoImage"));
    IcoImage->setAlignment(Qt::AlignCenter);
    const QIcon icon = ApplicationIcon();
    if (!icon.isNull())
        IcoImage->setPixmap(icon.pixmap(kIconSize, kIconSize));

    lblVersion = NewLabel(this, "lblVersion", QString(), normal);
    lblCopyright = NewLabel(this, "lblCopyright", QString(), normal);
    Label1 = NewLabel(this, "Label1",
                      tr("For the latest updates and information refer to:"), small);
    LinkLabel1 = NewLink(this, "LinkLabel1", QStringLiteral(PV_HOME_PAGE),
                         QStringLiteral(PV_HOME_PAGE), normal);
    Label2 = NewLabel(this, "Label2",
                      tr("Questions? Comments? Suggestions? Bug reports? Please take a "
                         "minute of your time to give us feedback."),
                      small);
    Label2->setWordWrap(true);
    LinkLabel2 = NewLink(this, "LinkLabel2",
                         tr("Email: %1").arg(QStringLiteral(PV_SUPPORT_ADDRESS)),
                         QStringLiteral(PV_SUPPORT_ADDRESS), normal);
    RzSeparator1 = new TGradientLabel(this);
    RzSeparator1->setObjectName(QStringLiteral("RzSeparator1"));
    RzSeparator1->SetBeginColor(QColor(0x80, 0x80, 0x80));
    RzSeparator1->SetEndColor(Qt::white);
    OS = NewLabel(this, "OS", QString(), normal);
    OS->setWordWrap(true);
    OS->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Button1 = new QPushButton(tr("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);

    connect(LinkLabel1, &TLinkLabel::clicked, this, &TfrmAbout::LinkLabel1Click);
    connect(LinkLabel2, &TLinkLabel::clicked, this, &TfrmAbout::LinkLabel2Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmAbout::Button1Click);

    TVersionInfo versionInfo;
    versionInfo.SetFileName(QCoreApplication::applicationFilePath());
    // Image1 has no pixmap yet, so ShowVersion only sets the texts here; the single layout follows
    // once the OS text is in as well.
    ShowVersion(versionInfo);
    OS->setText(OsDescription());

    LayOutControls();

    // Next to the tray icon, on the screen the icon is on.
    pv::AboutBoxPlacement placement;
    placement.trayIcon = g_traySource ? g_traySource() : DefaultTrayGeometry();
    placement.managerOpen = g_managerQuery ? g_managerQuery() : DefaultManagerOpen();
    // The icon may also lie on no known screen, in which case screenAt gives null and the primary
    // screen is used.
    QScreen *screen = placement.trayIcon.isEmpty()
                          ? nullptr
                          : QGuiApplication::screenAt(placement.trayIcon.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // The whole screen serves to find the edge nearest to the icon, the available part to keep
        // the box off the panels.
        placement.screen = screen->geometry();
        placement.workArea = screen->availableGeometry();
    }
    // Valid only now, after LayOutControls has fixed the size.
    placement.box = size();
    move(pv::AboutBoxPosition(placement));
    Button1->setFocus();
}

void TfrmAbout::ShowVersion(const TVersionInfo &info)
{
    // The same version as "sticker --version": the project's, as CMake has it.
    lblVersion->setText(pv::AboutVersionText(info.ProductVersion()));
    lblCopyright->setText(info.LegalCopyright());
    // A pixmap on Image1 shows that the box has been laid out before, so new texts need a new
    // layout.
    if (!Image1->pixmap().isNull())
        LayOutControls();
}

// The places of the original layout; a line that needs more room than it had
// there (a wider local font, a long system name) pushes the rest down, and the
// banner is drawn as tall as the content needs.
void TfrmAbout::LayOutControls()
{
    // Sums up how far the rows so far have outgrown their room. The helpers share it by reference,
    // so rows must be placed from top to bottom.
    int shift = 0;
    auto place = [&shift](QWidget *control, int left, int top, int width, int height) {
        control->setGeometry(left, top + shift, width, height);
    };
    auto placeLine = [&](QLabel *label, int top, int nextTop) {
        const QSize hint = label->sizeHint();
        place(label, kTextLeft, top, std::min(hint.width(), kTextRight - kTextLeft), hint.height());
        // A row pushes the rest down only when its text plus a gap of 2 exceeds its room, and
        // never pulls it up. The version line has 46 - 30 = 16: a height of 13 adds nothing, 18
        // adds 4.
        shift += std::max(0, hint.height() + 2 - (nextTop - top));
    };
    auto placeWrapped = [&](QLabel *label, int top, int width, int height, int nextTop) {
        // The given height is a minimum. Label2 has 29 pixels of room, so if it wraps to a height
        // of 40, everything below moves down by 13.
        const int needed = std::max(height, label->heightForWidth(width));
        place(label, kTextLeft, top, width, needed);
        shift += std::max(0, needed + 2 - (nextTop - top));
    };

    place(Image2, kTextLeft, 8, Image2->pixmap().width(), Image2->pixmap().height());
    // The title picture has 22 pixels of room: one 20 high fits, one 25 high moves the rest down
    // by 5.
    shift += std::max(0, Image2->pixmap().height() + 2 - (30 - 8));
    placeLine(lblVersion, 30, 46);
    placeLine(lblCopyright, 46, 66);
    placeLine(Label1, 66, 80);
    placeLine(LinkLabel1, 80, 102);
    placeWrapped(Label2, 102, 250, 22, 131);
    placeLine(LinkLabel2, 131, 180);
    place(RzSeparator1, kBannerWidth, 180, kClientWidth - kBannerWidth + 1, 1);
    placeWrapped(OS, 185, 256, 29, 253);
    place(Button1, 303, 253, 70, 23);

    // The icon stays in the top right corner whatever moved below it.
    IcoImage->setGeometry(337, 10, kIconSize, kIconSize);

    // Without any shift "OK" ends at 253 + 23 = 276, and the margin of 9 gives exactly the minimum
    // of 285. A shift of 10 makes the box 295 high.
    const int height = std::max(kMinimumHeight, Button1->geometry().bottom() + 1 + kBottomMargin);
    // The banner is painted anew for the final height, so the gradient spans all of it and is not
    // stretched.
    Image1->setPixmap(Banner(height));
    Image1->setGeometry(0, 0, kBannerWidth, height);
    Image1->lower();
    // The client height is the banner's.
    setFixedSize(kClientWidth, height);
}

void TfrmAbout::LinkLabel1Click()
{
    ShellOpen(LinkLabel1->Link());
}

void TfrmAbout::LinkLabel2Click()
{
    // Link() holds the bare address, without the "Email:" that the caption shows.
    OpenMailTo(LinkLabel2->Link(), ProductTitle());
}

void TfrmAbout::Button1Click()
{
    // For a box from ShowAboutBox closing also deletes it, so nothing may use its pointer
    // afterwards.
    close();
}

TfrmAbout *ShowAboutBox(QPointer<TfrmAbout> &open)
{
    // The caller keeps the QPointer between calls; it turns null by itself when the closed box is
    // deleted.
    return pv::OpenOrRaise(open, [] {
        auto *box = new TfrmAbout();
        box->setAttribute(Qt::WA_DeleteOnClose);
        return box;
    });
}
