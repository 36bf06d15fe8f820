// The about box: its texts, links, single instance and placement.
#include "support/AccessibleWalk.h"
#include "common/AboutBox.h"

#include "BuildInfo.h"
#include "common/GradientLabel.h"
#include "common/LinkLabel.h"
#include "common/OsInfo.h"
#include "common/VersionInfo.h"
#include "core/Globals.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <vector>

// Takes the place of the desktop's browser and mail program.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Kept in the order of opening; the link test relies on the home page coming before the mail.
    std::vector<QUrl> opened;

public slots:
    // Must be a slot, because setUrlHandler finds it by its name "open" through the meta-object.
    // That is also why the class has Q_OBJECT and the moc output is included further down.
    void open(const QUrl &url) { opened.push_back(url); }
};

namespace {

// The box the tests open, as the main form holds its own.
QPointer<TfrmAbout> openBox;

// May be called at any time: deleting null does nothing, and the QPointer turns null by itself
// once the box is gone, whoever destroyed it.
void DestroyAboutBox()
{
    delete openBox.data();
}

// Clears what the tests share: the open box and the two placement hooks, which outlast a single
// test.
class AboutBoxTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        DestroyAboutBox();
        // An empty function removes the hook. A hook may capture a test's local variable by
        // reference, so it must not stay installed after that test.
        pv::SetAboutBoxTrayGeometrySource({});
        pv::SetAboutBoxManagerOpenQuery({});
    }
};

TEST(AboutVersionText, ShowsTheProductVersionWhole)
{
    // The "%1" case shows that a percent sign in the version is not taken as a QString::arg
    // marker. An empty version gives an empty text, not a lone "Version".
    const struct {
        const char *version;
        const char *expected;
    } cases[] = {
        {"1.0.0", "Version 1.0.0"},
        {"1.2.3.7", "Version 1.2.3.7"},
        {"2.0", "Version 2.0"},
        {"1.0%1", "Version 1.0%1"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pv::AboutVersionText(QString::fromLatin1(c.version)), QString::fromLatin1(c.expected)) << c.version;
}

TEST_F(AboutBoxTest, ShowsTheProgramsTexts)
{
    // Returns with the box still open, since it is not modal, and leaves the box in the pointer
    // passed in.
    ShowAboutBox(openBox);
    ASSERT_NE(openBox.data(), nullptr);
    TfrmAbout &box = *openBox.data();
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(box.isModal());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About..."));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Finds a label by its object name. A missing one is reported under that name and read as
    // empty text, so the remaining checks still run.
    auto text = [&box](const char *name) {
        auto *label = box.findChild<QLabel *>(QLatin1String(name));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text() : QString();
    };
    // One version: the project's, as "sticker --version" prints it.
    EXPECT_EQ(text("lblVersion"), QStringLiteral("Version " PV_VERSION));
    // Ties the version string to its three numbers, so that one cannot be changed without the
    // other.
    EXPECT_EQ(QStringLiteral(PV_VERSION), QStringLiteral("%1.%2.%3")
                                              .arg(PV_VERSION_MAJOR)
                                              .arg(PV_VERSION_MINOR)
                                              .arg(PV_VERSION_PATCH));
    EXPECT_EQ(text("lblCopyright"), QString::fromUtf8(PV_LEGAL_COPYRIGHT));
    EXPECT_EQ(text("Label1"), QStringLiteral("For the latest updates and information refer to:"));
    EXPECT_EQ(text("Label2"), QStringLiteral("Questions? Comments? Suggestions? Bug reports? Please take "
                                             "a minute of your time to give us feedback."));
    EXPECT_EQ(text("LinkLabel1"), QStringLiteral(PV_HOME_PAGE));
    EXPECT_EQ(text("LinkLabel2"), QStringLiteral("Email: " PV_SUPPORT_ADDRESS));
    EXPECT_EQ(text("OS"), OsDescription());
    EXPECT_TRUE(text("OS").startsWith(QStringLiteral("Linux ")));

    auto *ok = box.findChild<QPushButton *>(QStringLiteral("Button1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->geometry().size(), QSize(70, 23));
    EXPECT_NE(box.findChild<TGradientLabel *>(QStringLiteral("RzSeparator1")), nullptr);
}

TEST_F(AboutBoxTest, LayoutAndLook)
{
    ShowAboutBox(openBox);
    ASSERT_NE(openBox.data(), nullptr);
    TfrmAbout &box = *openBox.data();

    // The client height is the banner's; the width is fixed.
    EXPECT_EQ(box.width(), 382);
    EXPECT_EQ(box.Image1->pixmap().height(), box.height());
    EXPECT_EQ(box.Image1->pos(), QPoint(0, 0));
    EXPECT_GE(box.height(), 285);
    EXPECT_LE(box.Button1->geometry().bottom(), box.height());
    EXPECT_EQ(box.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(box.IcoImage->geometry(), QRect(337, 10, 32, 32));

    // Text lines start at the design's left edge and keep their order
    // without overlapping.
    const std::vector<QWidget *> column = {box.Image2,     box.lblVersion, box.lblCopyright,
                                           box.Label1,     box.LinkLabel1, box.Label2,
                                           box.LinkLabel2, box.OS};
    for (size_t i = 0; i < column.size(); ++i) {
        SCOPED_TRACE(column[i]->objectName().toStdString());
        EXPECT_EQ(column[i]->x(), 116);
        EXPECT_LE(column[i]->geometry().right(), box.width());
        // QRect::bottom() is the last row inside the rectangle, so "greater than" lets two lines
        // touch but not overlap. The first widget has nothing above it.
        if (i > 0) {
            EXPECT_GT(column[i]->y(), column[i - 1]->geometry().bottom());
        }
    }
    // The system description has room for all of its lines.
    EXPECT_GE(box.OS->height(), box.OS->heightForWidth(box.OS->width()));
    EXPECT_GT(box.OS->y(), box.RzSeparator1->y());
    EXPECT_GT(box.Button1->y(), box.OS->geometry().bottom());

    // Links: navy, underlined and orange only under the mouse.
    EXPECT_EQ(box.LinkLabel1->FontColor(), QColor(0, 0, 128));
    EXPECT_FALSE(box.LinkLabel1->font().underline());
    // Sent straight to the label, so the hover look does not depend on where the real mouse
    // pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(box.LinkLabel2, &enter);
    EXPECT_TRUE(box.LinkLabel2->font().underline());
    EXPECT_EQ(box.LinkLabel2->FontColor(), QColor(255, 128, 0));
}

TEST_F(AboutBoxTest, MissingVersionStringsLeaveTheLinesEmpty)
{
    ShowAboutBox(openBox);
    ASSERT_NE(openBox.data(), nullptr);
    // Reads its strings from a name that is not the program's, so there are none to find.
    // ShowVersion must then clear the lines that the box filled when it opened.
    TVersionInfo other;
    other.SetFileName(QStringLiteral("not-the-program"));
    openBox.data()->ShowVersion(other);
    EXPECT_TRUE(openBox.data()->lblVersion->text().isEmpty());
    EXPECT_TRUE(openBox.data()->lblCopyright->text().isEmpty());
}

TEST_F(AboutBoxTest, ShowsTheApplicationIcon)
{
    // A plain red picture lets one pixel from the middle prove where the shown icon came from.
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(picture));
    ShowAboutBox(openBox);
    // The application icon is global, so it is reset before the first assertion that could leave
    // the test early.
    QApplication::setWindowIcon(QIcon());
    ASSERT_NE(openBox.data(), nullptr);
    const QPixmap shown = openBox.data()->IcoImage->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.toImage().pixelColor(16, 16), QColor(Qt::red));
}

TEST_F(AboutBoxTest, LinksOpenTheHomePageAndAMailToSupport)
{
    UrlCatcher catcher;
    // Covers the web, mail and file schemes, so a click reaches the catcher instead of starting a
    // program on the desktop.
    for (const char *scheme : {"http", "https", "mailto", "file"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");

    ShowAboutBox(openBox);
    ASSERT_NE(openBox.data(), nullptr);
    EXPECT_EQ(openBox.data()->LinkLabel1->Link(), QStringLiteral(PV_HOME_PAGE));
    EXPECT_EQ(openBox.data()->LinkLabel2->Link(), QStringLiteral(PV_SUPPORT_ADDRESS));
    QTest::mouseClick(openBox.data()->LinkLabel1, Qt::LeftButton);
    QTest::mouseClick(openBox.data()->LinkLabel2, Qt::LeftButton);

    // Removed before the results are checked, since a failed ASSERT returns at once and the
    // handlers point to a local object.
    for (const char *scheme : {"http", "https", "mailto", "file"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));

    ASSERT_EQ(catcher.opened.size(), 2u);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral(PV_HOME_PAGE)));
    const QUrl mail = catcher.opened[1];
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral(PV_SUPPORT_ADDRESS));
    // Fully decoded, so a title whose characters are percent-encoded in the link compares as plain
    // text.
    EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), ProductTitle());
}

TEST_F(AboutBoxTest, SecondShowBringsTheSameBoxForward)
{
    ShowAboutBox(openBox);
    // A QPointer, so if the second call replaced the box this would turn null and the comparison
    // would fail without touching a deleted object.
    QPointer<TfrmAbout> first = openBox.data();
    ASSERT_TRUE(first);
    // Minimized first, to show that the second call also restores the window.
    first->showMinimized();
    ShowAboutBox(openBox);
    EXPECT_EQ(openBox.data(), first.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isMinimized());
    int boxes = 0;
    // Counts among all top-level widgets, because a second box that openBox does not hold would go
    // unnoticed otherwise.
    for (QWidget *window : QApplication::topLevelWidgets())
        boxes += qobject_cast<TfrmAbout *>(window) != nullptr;
    EXPECT_EQ(boxes, 1);
}

TEST_F(AboutBoxTest, ClosingDestroysTheBox)
{
    const struct {
        const char *name;
        std::function<void(TfrmAbout &)> close;
    } cases[] = {
        {"OK", [](TfrmAbout &box) { QTest::mouseClick(box.Button1, Qt::LeftButton); }},
        {"Esc", [](TfrmAbout &box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"window closed", [](TfrmAbout &box) { box.close(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShowAboutBox(openBox);
        QPointer<TfrmAbout> box = openBox.data();
        ASSERT_TRUE(box);
        c.close(*box);
        // No event loop runs here to carry out deferred deletions, so they are delivered by hand
        // before the box is expected to be gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull());
        EXPECT_EQ(openBox.data(), nullptr);
        // Does nothing when the case passed; after a failure it removes the leftover box, so the
        // next case starts with a new one.
        DestroyAboutBox();
    }
}

// The arithmetic of the placement, on a 1920 x 1080 screen unless the case
// says otherwise, for a 382 x 285 box.
TEST(AboutBoxPosition, NextToTheTrayIconOrCentred)
{
    const QRect fullHd(0, 0, 1920, 1080);
    const QSize box(382, 285);
    // (1920 - 382) / 2 is 769 and (1080 - 285) / 2 is 397.5, rounded down to 397.
    const QPoint centre(769, 397);
    // An icon at x 900, 24 wide, spans 900 to 923, so its centre rounds down to 911; less half the
    // box width, 191, that gives 720. Above the icon, y is 1052 - 285 = 767, or 1040 - 285 = 755
    // when the work area ends at 1040. For the icon at x 1800 the same sum gives 1620, which is
    // pulled back to 1920 - 382 = 1538 to stay on the screen. Beside a right panel the roles swap:
    // x is 1890 - 382 = 1508 and y is 911 - 142 = 769.
    const struct {
        const char *name;
        QRect screen;
        // Empty when no panel area is known; the box is then kept off the icon alone.
        QRect workArea;
        // Empty when the icon's place is unknown. An icon less than 10 pixels high or off the
        // screen leads to the centre as well.
        QRect icon;
        // Overrides a usable icon: with the manager open, the box goes to the centre.
        bool managerOpen;
        QSize box;
        QPoint expected;
    } cases[] = {
        {"icon unknown", fullHd, {}, {}, false, box, centre},
        {"manager open", fullHd, {}, QRect(1800, 1052, 24, 24), true, box, centre},
        {"hidden panel: icon under 10 pixels high", fullHd, {}, QRect(1800, 1075, 24, 5), false, box, centre},
        {"icon off the screen", fullHd, {}, QRect(2500, 1052, 24, 24), false, box, centre},
        {"centre of a second screen", QRect(1920, 0, 1280, 1024), {}, {}, false, box, QPoint(2369, 369)},
        {"bottom panel, icon in the corner: kept on the screen", fullHd, {}, QRect(1800, 1052, 24, 24), false,
         box, QPoint(1538, 767)},
        {"bottom panel, icon in the middle: centred above it", fullHd, {}, QRect(900, 1052, 24, 24), false,
         box, QPoint(720, 767)},
        {"bottom panel taller than the icon: kept off the panel", fullHd, QRect(0, 0, 1920, 1040),
         QRect(900, 1052, 24, 24), false, box, QPoint(720, 755)},
        {"top panel: below the icon, off the panel", fullHd, QRect(0, 28, 1920, 1052), QRect(1700, 4, 20, 20),
         false, box, QPoint(1518, 28)},
        {"top panel without work area: just below the icon", fullHd, {}, QRect(1700, 4, 20, 20), false, box,
         QPoint(1518, 24)},
        {"right panel: left of the icon", fullHd, {}, QRect(1890, 900, 24, 24), false, box, QPoint(1508, 769)},
        {"right panel, icon at the top: kept on the screen", fullHd, {}, QRect(1890, 20, 24, 24), false, box,
         QPoint(1508, 0)},
        {"left panel: right of the icon", fullHd, {}, QRect(6, 300, 24, 24), false, box, QPoint(30, 169)},
        {"corner tie between top and left goes to the top", fullHd, {}, QRect(2, 2, 24, 24), false, box,
         QPoint(0, 26)},
        {"corner tie between bottom and right goes to the bottom", fullHd, {}, QRect(1894, 1054, 24, 24),
         false, box, QPoint(1538, 769)},
        {"second screen, bottom panel", QRect(1920, 0, 1280, 1024), {}, QRect(3150, 1000, 22, 22), false, box,
         QPoint(2818, 715)},
        {"box larger than the screen keeps its corner visible", QRect(0, 0, 800, 600), {},
         QRect(770, 575, 22, 22), false, QSize(1000, 700), QPoint(0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pv::AboutBoxPlacement placement;
        placement.screen = c.screen;
        placement.workArea = c.workArea;
        placement.trayIcon = c.icon;
        placement.managerOpen = c.managerOpen;
        placement.box = c.box;
        const QPoint position = pv::AboutBoxPosition(placement);
        // The position is printed as well, so a failing case shows the computed numbers.
        EXPECT_EQ(position, c.expected) << position.x() << ", " << position.y();
    }
}

TEST_F(AboutBoxTest, PlacedFromTheTrayIconAndTheManagersState)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    // Measured back from the corner of the real screen, so the icon lies inside its bottom right
    // corner at any resolution.
    const QRect icon(area.right() - 30, area.bottom() - 24, 22, 22);
    pv::SetAboutBoxTrayGeometrySource([icon] { return icon; });
    bool managerOpen = false;
    // Captured by reference, so changing managerOpen further down changes the answer for the
    // second box.
    pv::SetAboutBoxManagerOpenQuery([&managerOpen] { return managerOpen; });

    ShowAboutBox(openBox);
    ASSERT_NE(openBox.data(), nullptr);
    // Worked out with the same function the case table covers, so this test is about the values
    // the box collects, not the arithmetic.
    pv::AboutBoxPlacement expected;
    expected.screen = area;
    expected.workArea = screen->availableGeometry();
    expected.trayIcon = icon;
    expected.box = openBox.data()->size();
    EXPECT_EQ(openBox.data()->pos(), pv::AboutBoxPosition(expected));
    // Guards the check above, which would prove nothing if the icon's position and the centre
    // happened to agree.
    EXPECT_NE(openBox.data()->pos(), pv::AboutBoxPosition({area, {}, {}, false, openBox.data()->size()}))
        << "placed as if no tray icon were known";
    // A box that is still open would only be brought forward, so it has to go before the next call
    // can place a new one.
    DestroyAboutBox();

    managerOpen = true;
    ShowAboutBox(openBox);
    ASSERT_NE(openBox.data(), nullptr);
    // With an empty icon the result is the centre of the screen, the same place an open manager
    // leads to.
    EXPECT_EQ(openBox.data()->pos(), pv::AboutBoxPosition({area, {}, {}, false, openBox.data()->size()}));
}

TEST_F(AboutBoxTest, AnOpenManagerWindowIsFoundByItsName)
{
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    // A usable icon is needed here, because without one the box would be centred whether or not
    // the manager was found.
    pv::SetAboutBoxTrayGeometrySource([area] { return QRect(area.right() - 30, area.bottom() - 24, 22, 22); });
    // No manager query is installed, so the visible widget with this object name is the only sign
    // that the manager is open.
    QWidget manager;
    manager.setObjectName(QStringLiteral("frmManager"));
    manager.show();

    ShowAboutBox(openBox);
    ASSERT_NE(openBox.data(), nullptr);
    EXPECT_EQ(openBox.data()->pos(), pv::AboutBoxPosition({area, {}, {}, false, openBox.data()->size()}));
}

} // namespace

#include "AboutBoxTest.moc"

// Stands outside the unnamed namespace, whose fixture and openBox are still visible in the rest of
// the source.
TEST_F(AboutBoxTest, LinksAreLinksTabReachesThemAndEnterFollowsOne)
{
    ShowAboutBox(openBox);
    ASSERT_NE(openBox.data(), nullptr);
    TfrmAbout &box = *openBox.data();
    box.activateWindow();
    // Keyboard focus belongs to the active window, so the focus checks below have to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    for (TLinkLabel *link : {box.LinkLabel1, box.LinkLabel2}) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(link);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Link);
        EXPECT_EQ(iface->text(QAccessible::Name), link->text());
        ASSERT_NE(iface->actionInterface(), nullptr);
        EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    // Gives the walk with Tab a starting point if activation left no widget focused.
    if (!QApplication::focusWidget())
        box.LinkLabel1->setFocus(Qt::TabFocusReason);
    pv::test::ExpectNamedAndTabRound(&box);

    // Through the keyboard and through the accessible press action (counted
    // here instead of starting the mail program).
    int clicks = 0;
    // Cuts just the connections from this link to the box. The label still emits clicked, which
    // the counter below receives instead.
    box.LinkLabel2->disconnect(&box);
    QObject::connect(box.LinkLabel2, &TLinkLabel::clicked, &box, [&clicks] { ++clicks; });
    box.LinkLabel2->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box.LinkLabel2, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    QAccessible::queryAccessibleInterface(box.LinkLabel2)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // Lets a press that is delivered through the event loop arrive before the count is read.
    QCoreApplication::processEvents();
    // The count adds up: one click from the Return key and one from the accessible action.
    EXPECT_EQ(clicks, 2);
}
