// The alarm settings window on a stand-in sticker: opening values, enabling
// by clicks, the OK checks and what OK writes, closing without saving,
// placement at the sticker's side, following, dragging and the sound chooser.
#include "alarm/AlarmWindow.h"

#include "common/GradientLabel.h"
#include "common/Help.h"
#include "sticker/StickerPictures.h"
#include "support/AccessibleWalk.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <ostream>
#include <string>
#include <vector>

using namespace pv;

namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    // The trailing parts default to zero, so At(2030, 9, 1) is midnight at the start of 1
    // September.
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Day counts compared as wall-clock moments to the millisecond.
QString Text(TDateTime value)
{
    // Zero stands for "no time" in the tables below, so it keeps a text of its own and cannot be
    // mistaken for a calendar date.
    if (value == 0)
        return QStringLiteral("0");
    return DateTimeToQDateTime(value).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// The clock every test runs at.
const TDateTime kNow = At(2030, 6, 15, 10, 20, 37, 500);
// The tests compare this path as text only; no file is created for it.
const QString kDefaultWav = QStringLiteral("/sounds/default.wav");

// Carries out pending deleteLater() calls at once. The alarm window frees itself that way, so a
// test has to call this before it checks that a QPointer has become null, or that a window which
// should stay is still there.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A sticker as far as its alarm window is concerned: a window, its alarm
// fields, and a log of every call the alarm window makes on it.
struct FakeSticker
{
    // The default position leaves room on the left for the 219 pixel wide alarm window, which then
    // stands at 400 - 219 = 181 without being held at the screen's edge.
    explicit FakeSticker(QPoint pos = {400, 300})
        : window(std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint))
    {
        window->setGeometry(QRect(pos, QSize(225, 160)));
        window->show();
    }

    // Builds the callbacks the alarm window uses to read and change its sticker. They capture this
    // object's address, so the FakeSticker must stay where it is for as long as they may be
    // called.
    AlarmStickerLink Link()
    {
        AlarmStickerLink link;
        link.Window = window.get();
        link.RolledUp = [this] { return rolled; };
        link.Scheme = scheme;
        link.ButtonHue = buttonHue;
        // Reading is not logged, so an empty `calls` means that nothing was written, however often
        // the fields were read.
        link.ReadAlarm = [this] { return fields; };
        link.SetAlarmEnabled = [this](bool on) {
            calls.push_back("SetAlarmEnabled");
            fields.AlarmEnabled = on;
        };
        link.SetAlarmTime = [this](TDateTime t) {
            calls.push_back("SetAlarmTime");
            fields.AlarmTime = t;
        };
        link.SetSoundFile = [this](const QString &file) {
            calls.push_back("SetSoundFile");
            fields.SoundFile = file;
        };
        // Copies only the fields that have no setter of their own. If the window passed the
        // enabled flag, time or sound file here without calling their setters, the old values
        // would remain and the comparison would show it.
        link.StoreAlarmFields = [this](const AlarmFields &f) {
            calls.push_back("StoreAlarmFields");
            fields.PlaySound = f.PlaySound;
            fields.ScreenCenter = f.ScreenCenter;
            fields.BlinkIcon = f.BlinkIcon;
            fields.ExpIndex = f.ExpIndex;
            fields.End = f.End;
        };
        // Counted rather than flagged, so a window that reports its closing twice is noticed.
        link.Closed = [this] { ++closedCount; };
        return link;
    }

    TfrmAlarm *Open(const AlarmWindowServices &services)
    {
        alarm = ShowAlarmSettings(Link(), services);
        return alarm;
    }

    // Held by pointer so that a test can destroy the sticker's window alone and still read the log
    // afterwards.
    std::unique_ptr<QWidget> window;
    AlarmFields fields;
    bool rolled = false;
    // The same hue as buttonHue below; the tests that compare the close button's picture ask for
    // hue 85 by number.
    StickerScheme scheme = StickerSchemeFor(85);
    int buttonHue = 85;
    std::vector<std::string> calls;
    int closedCount = 0;
    // Becomes null when the window is freed, which is how the tests tell a closed window from a
    // hidden one.
    QPointer<TfrmAlarm> alarm;
};

// Gives each test a set of services that record instead of act: sounds, file dialogs, problem
// messages and manager refreshes end up in the members below. No test waits for a real dialog or
// depends on the real clock.
class AlarmWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AlarmWindowServices &s = services;
        s.DefaultWAV = [] { return kDefaultWav; };
        s.PlaySoundFile = [this](const QString &file) { played.push_back(file); };
        s.ChooseFile = [this](QWidget *parent, const QString &title, const QString &filter) {
            // The on-top flag is read during the call because the window changes it for the dialog
            // and restores it afterwards.
            dialogs.push_back({parent, title, filter, parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint)});
            // Runs at the moment a real dialog would be open, so a test can look at the state then
            // or close the window underneath it.
            if (onDialog)
                onDialog();
            return chosenFile;
        };
        s.RefreshManager = [this] { ++managerRefreshes; };
        s.ShowProblem = [this](QWidget *, const QString &message) { problems.push_back(message); };
        // A fixed clock keeps "has this time passed?" independent of the day on which the tests
        // run.
        s.CurrentTime = [this] { return now; };
    }

    // Closes alarm windows a test has left open and frees them before the fixture goes, because
    // the service callbacks point into the fixture.
    void TearDown() override
    {
        // topLevelWidgets() returns a list of its own, so closing windows inside the loop does not
        // disturb it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *alarm = qobject_cast<TfrmAlarm *>(w))
                alarm->close();
        FlushDeletes();
    }

    // The alarm window of the fake sticker, with this test's services.
    TfrmAlarm *Open(FakeSticker &sticker) { return sticker.Open(services); }

    struct DialogCall
    {
        QWidget *parent;
        QString title;
        QString filter;
        bool parentOnTop;
    };

    AlarmWindowServices services;
    TDateTime now = kNow;
    // Messages in the order shown; the tests compare the whole list, so an extra message fails
    // them as much as a missing one.
    std::vector<QString> problems;
    int managerRefreshes = 0;
    std::vector<QString> played;
    std::vector<DialogCall> dialogs;
    std::function<void()> onDialog;
    // Empty stands for a cancelled dialog.
    QString chosenFile;
};

// Names of the controls whose enabling changes, and of those that are enabled now.
const char *const kSwitchable[] = {"cbAlarmEnabled", "dtp1", "Label1", "dtp2", "cbSound", "edSoundFile",
                                   "btnSelectSound", "btnTest", "Label2", "cbExpList", "cbScreenCenter",
                                   "cbBlink", "btnOk", "bntCancel"};

// Joins the names of the enabled controls with spaces, in the order of kSwitchable. Expected texts
// have to follow that order, and a control that cannot be found is left out as if it were
// disabled.
std::string EnabledControls(const TfrmAlarm &w)
{
    std::string names;
    for (const char *name : kSwitchable) {
        const QWidget *control = w.findChild<QWidget *>(QLatin1String(name));
        if (control && control->isEnabled())
            names += std::string(names.empty() ? "" : " ") + name;
    }
    return names;
}

// A click where a check box reacts: on its indicator, at the left.
void ClickCheckBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Sends one mouse event straight to a widget. The global point is worked out from where the widget
// is at that moment, so during a drag the same local point means another place once the window has
// moved. A move names no button of its own; the held ones come in `buttons`.
void SendMouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// ---------------------------------------------------------------------------
// The window before and when it opens

TEST_F(AlarmWindowTest, DesignHasEveryControlWithItsText)
{
    // Made without a sticker, so these are the values the window has before any alarm is read into
    // it.
    auto *w = new TfrmAlarm();
    QPointer<TfrmAlarm> guard(w);

    EXPECT_EQ(w->size(), QSize(219, 226));
    EXPECT_EQ(w->windowTitle(), "Alarm Settings");
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::Tool)); // no taskbar button

    EXPECT_EQ(w->GradientLabel1->Caption(), " Alarm Settings");
    EXPECT_EQ(w->GradientLabel1->geometry().topLeft(), QPoint(0, 1));
    EXPECT_EQ(w->GradientLabel1->width(), 218);
    EXPECT_EQ(w->GradientLabel1->Margine(), 19);
    EXPECT_EQ(w->GradientLabel1->Direction(), fdLeftToRight);
    EXPECT_EQ(w->GradientLabel1->Layout(), tlCenter);
    EXPECT_TRUE(w->GradientLabel1->font().bold());
    EXPECT_EQ(w->GradientLabel1->font().pixelSize(), 11);
    EXPECT_EQ(w->btnClose->size(), QSize(16, 16));
    // mapTo() gives the place within the window whatever the button's direct parent is: 219 - 16 -
    // 3 = 200, which leaves three pixels free on the right.
    EXPECT_EQ(w->btnClose->mapTo(w, QPoint(0, 0)).x(), 219 - 16 - 3);
    EXPECT_EQ(w->AlarmImage->size(), QSize(16, 16));
    EXPECT_FALSE(w->AlarmImage->pixmap().isNull());
    EXPECT_EQ(w->AlarmImage->property("Hint").toString(), ".");

    const struct { QWidget *control; const char *name; QString text; } controls[] = {
        {w->cbAlarmEnabled, "cbAlarmEnabled", w->cbAlarmEnabled->text()},
        {w->dtp1, "dtp1", {}},
        {w->Label1, "Label1", w->Label1->text()},
        {w->dtp2, "dtp2", {}},
        {w->cbSound, "cbSound", w->cbSound->text()},
        {w->edSoundFile, "edSoundFile", {}},
        {w->btnSelectSound, "btnSelectSound", w->btnSelectSound->text()},
        {w->btnTest, "btnTest", {}},
        {w->Label2, "Label2", w->Label2->text()},
        {w->cbExpList, "cbExpList", {}},
        {w->cbScreenCenter, "cbScreenCenter", w->cbScreenCenter->text()},
        {w->cbBlink, "cbBlink", w->cbBlink->text()},
        {w->btnOk, "btnOk", w->btnOk->text()},
        {w->bntCancel, "bntCancel", w->bntCancel->text()},
    };
    // Object names are checked against the members because EnabledControls() and the click tables
    // find the controls by name.
    for (const auto &c : controls) {
        ASSERT_NE(c.control, nullptr) << c.name;
        EXPECT_EQ(c.control->objectName(), c.name);
        EXPECT_EQ(w->findChild<QWidget *>(QLatin1String(c.name)), c.control) << c.name;
        EXPECT_TRUE(QRect(0, 0, 219, 226).contains(c.control->geometry())) << c.name;
    }
    EXPECT_EQ(w->cbAlarmEnabled->text(), "Enabled");
    EXPECT_EQ(w->Label1->text(), "Time:");
    EXPECT_EQ(w->cbSound->text(), "Play a sound:");
    EXPECT_EQ(w->btnSelectSound->text(), "...");
    EXPECT_FALSE(w->btnTest->icon().isNull());
    EXPECT_EQ(w->Label2->text(), "Expired after:");
    EXPECT_EQ(w->cbScreenCenter->text(), "Place to screen center");
    EXPECT_EQ(w->cbBlink->text(), "Blink Tray Icon");
    EXPECT_EQ(w->btnOk->text(), "OK");
    EXPECT_EQ(w->bntCancel->text(), "Cancel");
    EXPECT_EQ(w->dtp2->displayFormat(), "HH:mm");
    EXPECT_EQ(w->dtp2->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    EXPECT_TRUE(w->dtp1->calendarPopup());
    EXPECT_FALSE(w->cbExpList->isEditable());
    // The order matters as much as the wording: the stored ExpIndex is the position in this list,
    // from 0 for "1 notice" to 6 for "Never", with 3 to 5 as the time limits.
    QStringList items;
    for (int i = 0; i < w->cbExpList->count(); ++i)
        items << w->cbExpList->itemText(i);
    EXPECT_EQ(items, QStringList({"1 notice", "5 notices", "10 notices", "5 minutes", "10 minutes", "One hour",
                                  "Never"}));

    // Everything below the time picker but OK and Cancel starts disabled.
    EXPECT_EQ(EnabledControls(*w), "cbAlarmEnabled dtp1 Label1 dtp2 btnOk bntCancel");
    // Deleting through the guard does nothing if the window has already gone.
    delete guard.data();
}

TEST_F(AlarmWindowTest, TabOrderRunsTopToBottom)
{
    FakeSticker sticker;
    // An armed alarm with sound and a file enables every control; Tab passes over disabled ones,
    // and the round would come out shorter.
    sticker.fields = {true, At(2030, 7, 1, 8, 0), true, "/s/a.wav", true, true, 1, {}};
    TfrmAlarm *w = Open(sticker);
    // Keyboard focus needs an active window; without one focusWidget() returns null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->cbAlarmEnabled->setFocus();
    std::vector<std::string> order{"cbAlarmEnabled"};
    // Twelve controls take the focus, the fourteen switchable ones less the two labels, so the
    // twelfth Tab has to arrive at the start again. The list therefore has thirteen entries.
    for (int i = 0; i < 12; ++i) {
        // The key goes to whichever widget has the focus now, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The pickers' inner editors stand for their pickers.
        while (focus->parentWidget() && focus->parentWidget() != w)
            focus = focus->parentWidget();
        order.push_back(focus->objectName().toStdString());
    }
    // The sound's "..." and test buttons are reached too; the round comes back to the start.
    EXPECT_EQ(order, (std::vector<std::string>{"cbAlarmEnabled", "dtp1", "dtp2", "cbSound", "edSoundFile",
                                               "btnSelectSound", "btnTest", "cbExpList", "cbScreenCenter", "cbBlink",
                                               "btnOk", "bntCancel", "cbAlarmEnabled"}));
}

TEST_F(AlarmWindowTest, AssistiveTechnologyFindsEveryControlNamedAndEscCloses)
{
    FakeSticker sticker;
    sticker.fields = {true, At(2030, 7, 1, 8, 0), true, "/s/a.wav", true, true, 1, {}};
    // Guarded because Escape at the end may free the window before the last check.
    QPointer<TfrmAlarm> w = Open(sticker);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(test::UnnamedControls(w), QStringList());
    const std::pair<QWidget *, QString> names[] = {
        {w->dtp1, "Alarm date"},          {w->dtp2, "Alarm time"},        {w->edSoundFile, "Sound file"},
        {w->btnSelectSound, "Choose sound file"}, {w->btnTest, "Play sound"},
    };
    for (const auto &[control, name] : names) {
        // The names are read through the accessibility interface, as a screen reader gets them;
        // these controls show no text of their own that would say what they are for.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), name);
    }
    // On Linux a combo box's name is its value; what it is comes from the
    // label that names it, "Expired after:".
    bool labelled = false;
    for (const auto &[label, relation] :
         QAccessible::queryAccessibleInterface(w->cbExpList)->relations(QAccessible::Label))
        labelled = labelled || label->object() == w->Label2;
    EXPECT_TRUE(labelled);
    EXPECT_EQ(test::RoleOf(w->btnTest), QAccessible::Button);
    EXPECT_EQ(test::RoleOf(w->dtp2), QAccessible::SpinBox);

    w->cbExpList->setFocus(Qt::TabFocusReason);
    // Sent to the combo box and not to the window, to show that a control with the focus does not
    // keep Escape to itself.
    QTest::keyClick(w->cbExpList, Qt::Key_Escape);
    FlushDeletes();
    // Hidden or already freed both count as closed; the order matters, since a null pointer must
    // not be asked for its visibility.
    EXPECT_TRUE(w.isNull() || !w->isVisible());
}

// The painted close picture is a push button to assistive technology, and
// its press action closes the window as a click does.
TEST_F(AlarmWindowTest, TheClosePictureIsAPushButtonWhosePressCloses)
{
    FakeSticker sticker;
    QPointer<TfrmAlarm> w = Open(sticker);
    QAccessibleInterface *close = QAccessible::queryAccessibleInterface(w->btnClose);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->role(), QAccessible::Button);
    EXPECT_EQ(close->text(QAccessible::Name), "Close");
    ASSERT_NE(close->actionInterface(), nullptr);
    // The action is triggered through the interface without any mouse event, as assistive
    // technology does it.
    close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The window is expected to be still open right after the action and to close once the event
    // loop runs, which qWaitFor() below sees to.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&w] { return w.isNull() || !w->isVisible(); }));
}

// One row of the opening table: the alarm stored in the sticker and what the window has to show
// for it.
struct OpeningCase
{
    const char *name;
    AlarmFields fields;
    // Expected
    bool limitedToToday;
    // Dates are kept as text so that a failed row can be read at a glance.
    QString date; // dtp1, yyyy-MM-dd
    QString time; // dtp2, yyyy-MM-dd HH:mm:ss
    // Differs from the stored file when that is empty: the box then shows the default sound.
    QString soundText;
    // -1 when no item is selected.
    int listIndex;
    const char *enabled;
};

// googletest finds this overload by the argument's type and prints the row's name on failure
// instead of the bytes of the struct. The other case structs below have one for the same reason.
void PrintTo(const OpeningCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlarmWindowOpening : public AlarmWindowTest, public ::testing::WithParamInterface<OpeningCase>
{
};

TEST_P(AlarmWindowOpening, ShowsTheStickersAlarm)
{
    const OpeningCase &c = GetParam();
    FakeSticker sticker;
    sticker.fields = c.fields;
    TfrmAlarm *w = Open(sticker);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->StickerWindow(), sticker.window.get());

    EXPECT_EQ(w->cbAlarmEnabled->isChecked(), c.fields.AlarmEnabled);
    EXPECT_EQ(w->dtp1->date().toString(Qt::ISODate), c.date);
    EXPECT_EQ(w->dtp2->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), c.time);
    // Rows without a stored time expect the date picker to start at the clock's day. Rows with one
    // expect no such limit, otherwise a past alarm could not be shown as it is.
    if (c.limitedToToday)
        EXPECT_EQ(w->dtp1->minimumDate(), QDate(2030, 6, 15));
    else
        EXPECT_LT(w->dtp1->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(w->cbSound->isChecked(), c.fields.PlaySound);
    EXPECT_EQ(w->edSoundFile->text(), c.soundText);
    EXPECT_EQ(w->cbScreenCenter->isChecked(), c.fields.ScreenCenter);
    EXPECT_EQ(w->cbBlink->isChecked(), c.fields.BlinkIcon);
    // Compared with the row's own number rather than the stored one, because a stored 9 has no
    // item and has to come out as -1.
    EXPECT_EQ(w->cbExpList->currentIndex(), c.listIndex);
    EXPECT_EQ(EnabledControls(*w), c.enabled);
    // Opening reads; it writes nothing.
    EXPECT_TRUE(sticker.calls.empty());
}

// The names in kSwitchable order, as EnabledControls() lists them when nothing is disabled.
const char *const kAllEnabled = "cbAlarmEnabled dtp1 Label1 dtp2 cbSound edSoundFile btnSelectSound btnTest Label2 "
                                "cbExpList cbScreenCenter cbBlink btnOk bntCancel";

INSTANTIATE_TEST_SUITE_P(
    Table, AlarmWindowOpening,
    ::testing::Values(
        // A new sticker: today at the current minute, "5 notices", the default sound.
        OpeningCase{"NewSticker", AlarmFields{}, true, "2030-06-15", "2030-06-15 10:20:00", kDefaultWav, 1,
                    "cbAlarmEnabled btnOk bntCancel"},
        // Restored without an alarm: "1 notice".
        OpeningCase{"RestoredWithoutAlarm", AlarmFields{false, 0, false, "", false, false, 0, {}}, true,
                    "2030-06-15", "2030-06-15 10:20:00", kDefaultWav, 0, "cbAlarmEnabled btnOk bntCancel"},
        // A stored index outside the list selects nothing.
        OpeningCase{"IndexOutsideList", AlarmFields{false, 0, false, "", false, false, 9, {}}, true,
                    "2030-06-15", "2030-06-15 10:20:00", kDefaultWav, -1, "cbAlarmEnabled btnOk bntCancel"},
        // An armed alarm with everything on.
        OpeningCase{"ArmedWithSound",
                    AlarmFields{true, At(2030, 7, 1, 8, 5, 30), true, "/s/own.wav", true, true, 5, {0, 0, 0}},
                    false, "2030-07-01", "2030-07-01 08:05:30", "/s/own.wav", 5, kAllEnabled},
        // Armed without sound: the sound box and its buttons wait for "Play a sound:".
        OpeningCase{"ArmedWithoutSound",
                    AlarmFields{true, At(2030, 7, 1, 8, 5), false, "", false, false, 2, {}}, false, "2030-07-01",
                    "2030-07-01 08:05:00", kDefaultWav, 2,
                    "cbAlarmEnabled dtp1 Label1 dtp2 cbSound Label2 cbExpList cbScreenCenter cbBlink btnOk "
                    "bntCancel"},
        // An alarm in the past is shown as it is, without the today limit.
        OpeningCase{"PastAlarm", AlarmFields{false, At(2029, 1, 2, 3, 4), false, "/s/x.wav", false, false, 6, {}},
                    false, "2029-01-02", "2029-01-02 03:04:00", "/s/x.wav", 6, "cbAlarmEnabled btnOk bntCancel"},
        // Disarmed with sound: the sound box's own handler follows only
        // "Play a sound:", so the box and its buttons are left enabled.
        OpeningCase{"DisarmedWithSound", AlarmFields{false, At(2030, 7, 1, 8, 5), true, "/s/a.wav", false, false, 1, {}},
                    false, "2030-07-01", "2030-07-01 08:05:00", "/s/a.wav", 1,
                    "cbAlarmEnabled edSoundFile btnSelectSound btnTest btnOk bntCancel"},
        // Disarmed with "Blink Tray Icon": its handler follows "Enabled", which is off.
        OpeningCase{"DisarmedWithBlink", AlarmFields{false, 0, false, "", false, true, 1, {}}, true, "2030-06-15",
                    "2030-06-15 10:20:00", kDefaultWav, 1, "cbAlarmEnabled btnOk bntCancel"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AlarmWindowTest, TakesTheStickersColoursAndCloseButton)
{
    FakeSticker sticker;
    TfrmAlarm *w = Open(sticker);
    const StickerScheme &scheme = sticker.scheme;
    EXPECT_EQ(w->palette().color(QPalette::Window), scheme.menuColor);
    // The title's gradient starts in the frame colour and ends in the window's own, so it fades
    // into the background on the right.
    EXPECT_EQ(w->GradientLabel1->BeginColor(), scheme.selectionFrameColor);
    EXPECT_EQ(w->GradientLabel1->EndColor(), scheme.menuColor);
    EXPECT_EQ(w->GradientLabel1->palette().color(QPalette::WindowText), ShiftColour(scheme.body, 30, 0));
    EXPECT_EQ(w->btnClose->pixmap().toImage(),
              StickerPictures::instance().transparentPixmap(StickerPicture::BtnClose, 85).toImage());

    // The frame around the window is drawn in the title's begin colour.
    const QImage shot = w->grab().toImage();
    const QColor frame = scheme.selectionFrameColor;
    // The window is 219 x 226, so x 218 is the last column and y 225 the last row. The points lie
    // on the right, bottom and left edges and in the top right corner.
    for (const QPoint p : {QPoint(218, 100), QPoint(100, 225), QPoint(0, 100), QPoint(218, 0)})
        EXPECT_EQ(QColor(shot.pixel(p)), frame) << p.x() << "," << p.y();
    // Inside, the window colour.
    EXPECT_EQ(QColor(shot.pixel(215, 223)), scheme.menuColor);
}

// ---------------------------------------------------------------------------
// Enabling by the user's clicks

struct ClickCase
{
    const char *name;
    AlarmFields start;
    // The step "type" enters a path key by key into the sound box; every other word is the object
    // name of a check box.
    std::vector<const char *> clicks; // check boxes clicked in order; "clear" empties the sound box
    const char *enabled;
};

void PrintTo(const ClickCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlarmWindowClicks : public AlarmWindowTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(AlarmWindowClicks, ControlsFollowTheBoxes)
{
    const ClickCase &c = GetParam();
    FakeSticker sticker;
    sticker.fields = c.start;
    TfrmAlarm *w = Open(sticker);
    // The steps run in order on one window, since later ones may need what earlier ones enabled:
    // "cbSound" can be clicked in a disarmed window only after "cbAlarmEnabled".
    for (const char *click : c.clicks) {
        if (std::string(click) == "clear") {
            // clear() changes the text from the program, typing changes it as a user does; the
            // test button has to follow both.
            w->edSoundFile->clear();
            continue;
        }
        if (std::string(click) == "type") {
            QTest::keyClicks(w->edSoundFile, "/s/typed.wav");
            continue;
        }
        auto *box = w->findChild<QCheckBox *>(QLatin1String(click));
        ASSERT_NE(box, nullptr) << click;
        // Qt does not pass clicks on to a disabled box. Stopping here names the step that went
        // wrong instead of failing later on the list of controls.
        ASSERT_TRUE(box->isEnabled()) << click;
        const bool before = box->isChecked();
        ClickCheckBox(box);
        // Proves that the click landed on the indicator; a miss would leave the box as it was, and
        // the row could pass without testing anything.
        ASSERT_NE(box->isChecked(), before) << click;
    }
    EXPECT_EQ(EnabledControls(*w), c.enabled);
}

// Start states shared by several tables. The two armed ones lie at 2030-07-01 08:00, after the
// tests' clock, so OK accepts them unless a test changes the time.
const AlarmFields kDisarmed{false, 0, false, "", false, false, 1, {}};
const AlarmFields kArmedNoSound{true, At(2030, 7, 1, 8, 0), false, "", false, false, 1, {}};
const AlarmFields kArmedSound{true, At(2030, 7, 1, 8, 0), true, "/s/a.wav", false, false, 1, {}};

// Where a box is clicked twice it ends as it began, and the row checks what else has changed on
// the way. RearmingRestoresTheSoundBox gets the sound controls back because "Play a sound:" stays
// ticked while disarmed; QuirkSettlesOnClick loses them because the last click disarms.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmWindowClicks,
    ::testing::Values(
        ClickCase{"ArmingEnablesTheAlarmControls", kDisarmed, {"cbAlarmEnabled"},
                  "cbAlarmEnabled dtp1 Label1 dtp2 cbSound Label2 cbExpList cbScreenCenter cbBlink btnOk bntCancel"},
        ClickCase{"SoundEnablesTheSoundBox", kDisarmed, {"cbAlarmEnabled", "cbSound"}, kAllEnabled},
        ClickCase{"DisarmingDisablesAll", kArmedSound, {"cbAlarmEnabled"}, "cbAlarmEnabled btnOk bntCancel"},
        ClickCase{"RearmingRestoresTheSoundBox", kArmedSound, {"cbAlarmEnabled", "cbAlarmEnabled"}, kAllEnabled},
        ClickCase{"SoundOffDisablesTheSoundBox", kArmedSound, {"cbSound"},
                  "cbAlarmEnabled dtp1 Label1 dtp2 cbSound Label2 cbExpList cbScreenCenter cbBlink btnOk bntCancel"},
        ClickCase{"EmptySoundBoxDisablesTheTest", kArmedSound, {"clear"},
                  "cbAlarmEnabled dtp1 Label1 dtp2 cbSound edSoundFile btnSelectSound Label2 cbExpList "
                  "cbScreenCenter cbBlink btnOk bntCancel"},
        ClickCase{"TypingEnablesTheTest", kArmedSound, {"clear", "type"}, kAllEnabled},
        ClickCase{"EmptyBoxThenSoundOn", kArmedNoSound, {"clear", "cbSound"},
                  "cbAlarmEnabled dtp1 Label1 dtp2 cbSound edSoundFile btnSelectSound Label2 cbExpList "
                  "cbScreenCenter cbBlink btnOk bntCancel"},
        // The other two option boxes apply the same rule as "Enabled".
        ClickCase{"CenterBoxFollowsEnabled", kArmedSound, {"cbScreenCenter", "cbBlink"}, kAllEnabled},
        // The quirk of a disarmed alarm with sound: clicking "Enabled" twice
        // brings the sound box in line with "Enabled".
        ClickCase{"QuirkSettlesOnClick",
                  AlarmFields{false, At(2030, 7, 1, 8, 0), true, "/s/a.wav", false, false, 1, {}},
                  {"cbAlarmEnabled", "cbAlarmEnabled"}, "cbAlarmEnabled btnOk bntCancel"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AlarmWindowTest, TimePickerDateFollowsTheDatePicker)
{
    FakeSticker sticker;
    sticker.fields = kArmedNoSound; // 2030-07-01 08:00
    TfrmAlarm *w = Open(sticker);
    // A new date must reach the time picker without touching its 08:00.
    w->dtp1->setDate(QDate(2031, 2, 28));
    EXPECT_EQ(w->dtp2->dateTime(), QDateTime(QDate(2031, 2, 28), QTime(8, 0)));
    w->dtp2->setTime(QTime(21, 45));
    // AlarmPickerTime() has to join the date of the one picker with the time of the other.
    EXPECT_EQ(Text(w->AlarmPickerTime()), Text(At(2031, 2, 28, 21, 45)));
    // Whatever date the time picker holds, the date picker's counts.
    w->dtp2->setDateTime(QDateTime(QDate(2035, 1, 1), QTime(6, 30)));
    EXPECT_EQ(Text(w->AlarmPickerTime()), Text(At(2031, 2, 28, 6, 30)));
    // Changing the date again replaces the stray 2035 in the time picker and keeps its 06:30.
    w->dtp1->setDate(QDate(2031, 3, 1));
    EXPECT_EQ(w->dtp2->dateTime(), QDateTime(QDate(2031, 3, 1), QTime(6, 30)));
}

// ---------------------------------------------------------------------------
// OK refused

struct RefusedCase
{
    const char *name;
    AlarmFields start;
    QDateTime picked; // date and time set in the pickers; invalid = as opened
    bool clearSound;
    // Object name of the control that must have the focus afterwards, so that the user can correct
    // the value at once.
    const char *focus;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlarmWindowOkRefused : public AlarmWindowTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(AlarmWindowOkRefused, SaysWhyFocusesAndStaysOpen)
{
    const RefusedCase &c = GetParam();
    FakeSticker sticker;
    sticker.fields = c.start;
    // A copy taken before the window opens, to show at the end that no field has changed.
    const AlarmFields before = sticker.fields;
    TfrmAlarm *w = Open(sticker);
    // An invalid date leaves the pickers as they opened; such rows test the stored time itself.
    if (c.picked.isValid()) {
        w->dtp1->setDate(c.picked.date());
        w->dtp2->setTime(c.picked.time());
    }
    if (c.clearSound)
        w->edSoundFile->clear();
    QTest::mouseClick(w->btnOk, Qt::LeftButton);
    // Without this a window that had closed by mistake would still exist here, and the checks
    // below would not notice.
    FlushDeletes();

    ASSERT_FALSE(sticker.alarm.isNull());
    EXPECT_TRUE(w->isVisible());
    // Exactly one message is expected, also in the row that has both a past time and an empty
    // sound box.
    EXPECT_EQ(problems, std::vector<QString>{pv::AlarmTimePassedMessage()});
    ASSERT_NE(w->focusWidget(), nullptr);
    EXPECT_EQ(w->focusWidget()->objectName(), c.focus);
    EXPECT_TRUE(sticker.calls.empty());
    EXPECT_EQ(sticker.fields, before);
    EXPECT_EQ(sticker.closedCount, 0);
    EXPECT_EQ(managerRefreshes, 0);
}

// The clock stands at 10:20:37.500 on 2030-06-15. 09:59 that day has passed; a time of 0 opens at
// 10:20:00, which is 37.5 seconds gone; addYears(-1) turns 2030-07-01 into 2029-07-01.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmWindowOkRefused,
    ::testing::Values(
        RefusedCase{"TimeInThePast", kArmedNoSound, QDateTime(QDate(2030, 6, 15), QTime(9, 59)), false, "dtp2"},
        RefusedCase{"StoredAlarmInThePast",
                    AlarmFields{true, At(2030, 6, 1, 12, 0), false, "", false, false, 1, {}}, {}, false, "dtp2"},
        // The picker shows minutes: the current minute has already begun.
        RefusedCase{"CurrentMinute", AlarmFields{true, 0, false, "", false, false, 1, {}}, {}, false, "dtp2"},
        // The time is checked first.
        RefusedCase{"PastTimeAndNoFile", kArmedSound, QDateTime(QDate(2030, 7, 1), QTime(0, 0)).addYears(-1), true,
                    "dtp2"}),
    [](const auto &info) { return std::string(info.param.name); });

// An armed alarm with "Play a sound:" ticked and an empty box is accepted. The empty name is
// stored as it is, not replaced by the path of the default sound.
TEST_F(AlarmWindowTest, SoundWithoutAFileIsSavedForTheDefaultSound)
{
    FakeSticker sticker;
    sticker.fields = kArmedSound;
    TfrmAlarm *w = Open(sticker);
    EXPECT_FALSE(w->edSoundFile->placeholderText().isEmpty()) << "the empty box says what plays";
    w->edSoundFile->clear();
    // Emptying the box must not untick the sound option, otherwise the test would pass for an
    // alarm without sound.
    ASSERT_TRUE(w->cbSound->isChecked());
    QTest::mouseClick(w->btnOk, Qt::LeftButton);
    FlushDeletes();

    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(sticker.alarm.isNull()) << "saved and closed";
    EXPECT_TRUE(sticker.fields.PlaySound);
    EXPECT_TRUE(sticker.fields.SoundFile.isEmpty());
}

// The case differs from the refused table in starting disarmed: a user who ticks "Enabled" and
// changes nothing else gets the message, because the opening time is the start of a minute already
// running.
TEST_F(AlarmWindowTest, OkRefusedForNewStickerNeedsEnabledTicked)
{
    // A new sticker opens at the current minute; ticking "Enabled" and OK is refused.
    FakeSticker sticker;
    TfrmAlarm *w = Open(sticker);
    ClickCheckBox(w->cbAlarmEnabled);
    w->btnOk->click();
    EXPECT_EQ(problems, std::vector<QString>{pv::AlarmTimePassedMessage()});
    EXPECT_EQ(w->focusWidget(), w->dtp2);
    EXPECT_FALSE(sticker.alarm.isNull());
}

// ---------------------------------------------------------------------------
// OK saved

struct SavedCase
{
    const char *name;
    AlarmFields start;       // the sticker before; its AlarmTime is what the pickers show
    AlarmWindowValues typed; // what the user sets (Time: date and time for the pickers)
    // Holds the end condition too, which the user does not type; it has to follow from the chosen
    // list item and the alarm time.
    AlarmFields expected;
};

void PrintTo(const SavedCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlarmWindowOkSaved : public AlarmWindowTest, public ::testing::WithParamInterface<SavedCase>
{
};

TEST_P(AlarmWindowOkSaved, WritesEveryFieldAndCloses)
{
    const SavedCase &c = GetParam();
    FakeSticker sticker;
    sticker.fields = c.start;
    TfrmAlarm *w = Open(sticker);

    // The controls are set from the program, which works on disabled ones as well; a disarmed row
    // can thus still fill in its sound file.
    w->cbAlarmEnabled->setChecked(c.typed.Enabled);
    const QDateTime picked = DateTimeToQDateTime(c.typed.Time);
    // The pickers are left alone when the time is to stay as stored. The row with 23:59:30.250
    // thereby tests that opening and saving lose neither seconds nor milliseconds, although the
    // time picker shows only hours and minutes.
    if (c.typed.Time != c.start.AlarmTime) {
        w->dtp1->setDate(picked.date());
        w->dtp2->setTime(picked.time());
    }
    w->cbSound->setChecked(c.typed.PlaySound);
    w->edSoundFile->setText(c.typed.SoundFile);
    w->cbScreenCenter->setChecked(c.typed.ScreenCenter);
    w->cbBlink->setChecked(c.typed.BlinkIcon);
    w->cbExpList->setCurrentIndex(c.typed.ExpIndex);
    QTest::mouseClick(w->btnOk, Qt::LeftButton);
    FlushDeletes();

    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(sticker.alarm.isNull()) << "the window closes and frees itself";
    EXPECT_EQ(sticker.closedCount, 1);
    EXPECT_EQ(managerRefreshes, 1);
    // Both the set of writes and their order are fixed: enabled flag, time and sound file first,
    // then the remaining fields together, each once.
    EXPECT_EQ(sticker.calls,
              (std::vector<std::string>{"SetAlarmEnabled", "SetAlarmTime", "SetSoundFile", "StoreAlarmFields"}));
    const AlarmFields &got = sticker.fields;
    EXPECT_EQ(got.AlarmEnabled, c.expected.AlarmEnabled);
    // Compared as text to the millisecond, so rounding in the last digits of a day count does not
    // fail a row.
    EXPECT_EQ(Text(got.AlarmTime), Text(c.expected.AlarmTime));
    EXPECT_EQ(got.PlaySound, c.expected.PlaySound);
    EXPECT_EQ(got.SoundFile, c.expected.SoundFile);
    EXPECT_EQ(got.ScreenCenter, c.expected.ScreenCenter);
    EXPECT_EQ(got.BlinkIcon, c.expected.BlinkIcon);
    EXPECT_EQ(got.ExpIndex, c.expected.ExpIndex);
    EXPECT_EQ(got.End.NoticeCount, c.expected.End.NoticeCount);
    EXPECT_EQ(Text(got.End.ExpiredTime), Text(c.expected.End.ExpiredTime));
    EXPECT_EQ(got.End.NoticesShown, c.expected.End.NoticesShown);
}

// An alarm that already gave notices and had a time limit.
const AlarmEndCondition kUsed{3, At(2030, 1, 1, 9, 0), 4};

// The end condition reads notice limit, time limit, notices shown. One hour after 23:30 on 31
// December gives 00:30 on 1 January 2031, with the limit cleared and the 4 shown kept; ten minutes
// after 23:59:30.250 gives 00:09:30.250. "5 notices" gives 5, no time and a count starting at 0,
// while "Never" clears both limits and keeps the 4.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmWindowOkSaved,
    ::testing::Values(
        SavedCase{"OneHourIntoNextYear",
                  AlarmFields{false, At(2030, 7, 1, 8, 0), false, "", false, false, 1, kUsed},
                  AlarmWindowValues{true, At(2030, 12, 31, 23, 30), true, "/s/ring.wav", true, false, 5},
                  AlarmFields{true, At(2030, 12, 31, 23, 30), true, "/s/ring.wav", true, false, 5,
                              {0, At(2031, 1, 1, 0, 30), 4}}},
        SavedCase{"FiveMinutesIntoNextDay",
                  AlarmFields{false, At(2030, 7, 1, 8, 0), false, "", false, false, 1, {}},
                  AlarmWindowValues{true, At(2030, 8, 31, 23, 55), false, "", false, true, 3},
                  AlarmFields{true, At(2030, 8, 31, 23, 55), false, "", false, true, 3, {0, At(2030, 9, 1), 0}}},
        // Seconds and milliseconds of a stored alarm time survive the pickers
        // and the expiry addition.
        SavedCase{"KeepsSecondsOfTheAlarm",
                  AlarmFields{true, At(2030, 12, 31, 23, 59, 30, 250), false, "", false, false, 4, {}},
                  AlarmWindowValues{true, At(2030, 12, 31, 23, 59, 30, 250), false, "", false, false, 4},
                  AlarmFields{true, At(2030, 12, 31, 23, 59, 30, 250), false, "", false, false, 4,
                              {0, At(2031, 1, 1, 0, 9, 30, 250), 0}}},
        SavedCase{"FiveNoticesCountsAgain",
                  AlarmFields{true, At(2030, 7, 1, 8, 0), false, "", false, false, 1, kUsed},
                  AlarmWindowValues{true, At(2030, 7, 1, 8, 0), false, "", false, false, 1},
                  AlarmFields{true, At(2030, 7, 1, 8, 0), false, "", false, false, 1, {5, 0, 0}}},
        SavedCase{"TenNotices", AlarmFields{true, At(2030, 7, 1, 8, 0), false, "", false, false, 1, kUsed},
                  AlarmWindowValues{true, At(2030, 7, 1, 8, 0), false, "", false, false, 2},
                  AlarmFields{true, At(2030, 7, 1, 8, 0), false, "", false, false, 2, {10, 0, 0}}},
        SavedCase{"Never", AlarmFields{true, At(2030, 7, 1, 8, 0), false, "", false, false, 1, kUsed},
                  AlarmWindowValues{true, At(2030, 7, 1, 8, 0), false, "", false, false, 6},
                  AlarmFields{true, At(2030, 7, 1, 8, 0), false, "", false, false, 6, {0, 0, 4}}},
        // No item: the time limit and the count go, the notice limit stays.
        SavedCase{"NothingSelected", AlarmFields{true, At(2030, 7, 1, 8, 0), false, "", false, false, 9, kUsed},
                  AlarmWindowValues{true, At(2030, 7, 1, 8, 0), false, "", false, false, -1},
                  AlarmFields{true, At(2030, 7, 1, 8, 0), false, "", false, false, -1, {3, 0, 0}}},
        // Disarmed: saved as shown, a past time and a missing file are not checked.
        SavedCase{"DisarmedSavedWithoutChecks",
                  AlarmFields{true, At(2029, 3, 3, 3, 3), true, "/s/old.wav", false, false, 1, {}},
                  AlarmWindowValues{false, At(2029, 3, 3, 3, 3), true, "", true, true, 0},
                  AlarmFields{false, At(2029, 3, 3, 3, 3), true, "", true, true, 0, {1, 0, 0}}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Closing without saving

TEST_F(AlarmWindowTest, CancelEscAndCloseImageSaveNothing)
{
    // Each route closes the window in its own way; Escape is tried in a text box, in a picker and
    // on the window because each widget sees the key first and could keep it.
    const struct { const char *name; std::function<void(TfrmAlarm *)> close; } routes[] = {
        {"Cancel", [](TfrmAlarm *w) { QTest::mouseClick(w->bntCancel, Qt::LeftButton); }},
        {"EscInAControl", [](TfrmAlarm *w) { QTest::keyClick(w->edSoundFile, Qt::Key_Escape); }},
        {"EscInAPicker", [](TfrmAlarm *w) { QTest::keyClick(w->dtp2, Qt::Key_Escape); }},
        {"EscOnTheWindow", [](TfrmAlarm *w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"CloseImage", [](TfrmAlarm *w) { QTest::mouseClick(w->btnClose, Qt::LeftButton, {}, QPoint(8, 8)); }},
        {"StickerClosesIt", [](TfrmAlarm *w) { w->close(); }},
    };
    for (const auto &route : routes) {
        SCOPED_TRACE(route.name);
        // A new sticker for each route, so the log and the closing count start at zero.
        FakeSticker sticker;
        sticker.fields = kArmedSound;
        // A used end condition is put in so that a reset of its limits or its count would show in
        // the comparison.
        sticker.fields.End = kUsed;
        const AlarmFields before = sticker.fields;
        TfrmAlarm *w = Open(sticker);
        // Change everything first.
        ClickCheckBox(w->cbAlarmEnabled);
        // These edits go in although the click above has just disarmed the window; with every kind
        // of value changed, a partial save cannot go unnoticed.
        w->cbSound->setChecked(false);
        w->edSoundFile->setText("/s/other.wav");
        w->cbExpList->setCurrentIndex(6);
        w->dtp1->setDate(QDate(2032, 1, 1));
        route.close(w);
        FlushDeletes();
        EXPECT_TRUE(sticker.alarm.isNull());
        EXPECT_TRUE(sticker.calls.empty());
        EXPECT_EQ(sticker.fields, before);
        // The sticker is told about the closing even though nothing was saved, and once only.
        EXPECT_EQ(sticker.closedCount, 1);
        // The manager's list is refreshed after a save, not after a plain close.
        EXPECT_EQ(managerRefreshes, 0);
        EXPECT_TRUE(problems.empty());
    }
}

TEST_F(AlarmWindowTest, EnterPressesTheFocusedButton)
{
    FakeSticker sticker;
    sticker.fields = kArmedNoSound;
    TfrmAlarm *w = Open(sticker);
    // The key goes to the OK button itself, so this covers Enter on a focused button and not in
    // the other controls.
    QTest::keyClick(w->btnOk, Qt::Key_Return);
    FlushDeletes();
    EXPECT_TRUE(sticker.alarm.isNull());
    // The four writes of a save, the same ones the saved table lists by name.
    EXPECT_EQ(sticker.calls.size(), 4u);
}

TEST_F(AlarmWindowTest, CloseImageShowsThePressedLook)
{
    FakeSticker sticker;
    TfrmAlarm *w = Open(sticker);
    // The two looks differ in the background around the picture: left out in the normal one, drawn
    // in the pressed one. Both come from the shared pictures at the sticker's button hue.
    const QImage normal = StickerPictures::instance().transparentPixmap(StickerPicture::BtnClose, 85).toImage();
    const QImage pressed = StickerPictures::instance().opaquePixmap(StickerPicture::BtnClose, 85).toImage();
    // (8, 8) is the middle of the 16 x 16 button.
    QTest::mousePress(w->btnClose, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(w->btnClose->pixmap().toImage(), pressed);
    // Released outside: the normal look again, and the window stays.
    QTest::mouseRelease(w->btnClose, Qt::LeftButton, {}, QPoint(40, 8));
    EXPECT_EQ(w->btnClose->pixmap().toImage(), normal);
    FlushDeletes();
    EXPECT_FALSE(sticker.alarm.isNull());
    EXPECT_EQ(sticker.closedCount, 0);
}

TEST_F(AlarmWindowTest, StickerDestroyedClosesTheWindowUnsaved)
{
    FakeSticker sticker;
    Open(sticker);
    // Destroys the sticker's window but not the FakeSticker, whose log and closing count have to
    // be read afterwards.
    sticker.window.reset();
    FlushDeletes();
    EXPECT_TRUE(sticker.alarm.isNull());
    EXPECT_EQ(sticker.closedCount, 0); // nobody is left to be told
    EXPECT_TRUE(sticker.calls.empty());
}

// ---------------------------------------------------------------------------
// Placement, following and dragging

TEST_F(AlarmWindowTest, OpensAtTheStickersLeftSide)
{
    // The window stands its own width to the left: 400 - 219 = 181. A rolled sticker has 13 white
    // columns before its caption strip, so it moves right by that much: 181 + 13 = 194. At 100 the
    // result would be -119, or -106 rolled, and is held at 0.
    const struct { QPoint sticker; bool rolled; QPoint expected; } cases[] = {
        {{400, 300}, false, {181, 300}},
        {{400, 300}, true, {194, 300}}, // rolled: in line with the caption bar
        {{300, 10}, false, {81, 10}},
        {{300, 10}, true, {94, 10}},
        {{219, 0}, false, {0, 0}},
        {{100, 50}, false, {0, 50}}, // never left of the screen
        {{100, 50}, true, {0, 50}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sticker.x() << "," << c.sticker.y() << " rolled " << c.rolled);
        FakeSticker sticker(c.sticker);
        sticker.rolled = c.rolled;
        TfrmAlarm *w = Open(sticker);
        EXPECT_EQ(w->pos(), c.expected);
        // Closed and freed before the next case, so that a window of an earlier sticker does not
        // remain on the screen.
        w->close();
        FlushDeletes();
    }
}

TEST_F(AlarmWindowTest, FollowsItsStickerButDragsAlone)
{
    FakeSticker sticker({400, 300});
    TfrmAlarm *w = Open(sticker);
    ASSERT_EQ(w->pos(), QPoint(181, 300));

    // Moving the sticker moves the window along, unclamped.
    sticker.window->move(500, 120);
    EXPECT_EQ(w->pos(), QPoint(281, 120));
    sticker.window->move(100, 40);
    // 100 - 219 = -119: the hold at the screen's edge applies when the window opens, not while it
    // follows.
    EXPECT_EQ(w->pos(), QPoint(-119, 40));
    sticker.rolled = true;
    sticker.window->move(300, 40);
    // 300 - 219 + 13 = 94. The rolled state is asked for on each move, so a change since opening
    // counts.
    EXPECT_EQ(w->pos(), QPoint(94, 40));

    // Dragging the title moves the window alone.
    const QPoint sticky = sticker.window->pos();
    SendMouse(w->GradientLabel1, QEvent::MouseButtonPress, QPoint(60, 10), Qt::LeftButton);
    // From (60, 10) to (90, 30) is a shift of 30 and 20, which takes the window from (94, 40) to
    // (124, 60).
    SendMouse(w->GradientLabel1, QEvent::MouseMove, QPoint(90, 30), Qt::LeftButton);
    // The window has moved by now, so this local point lies a further 30 and 20 away on the
    // screen. The position must not follow it: a release ends the drag without moving anything.
    SendMouse(w->GradientLabel1, QEvent::MouseButtonRelease, QPoint(90, 30), Qt::NoButton);
    EXPECT_EQ(w->pos(), QPoint(124, 60));
    EXPECT_EQ(sticker.window->pos(), sticky);
    // The bell lies on the title and drags too.
    SendMouse(w->AlarmImage, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    // From (5, 5) to (0, 15) is -5 and +10, so (124, 60) becomes (119, 70).
    SendMouse(w->AlarmImage, QEvent::MouseMove, QPoint(0, 15), Qt::LeftButton);
    SendMouse(w->AlarmImage, QEvent::MouseButtonRelease, QPoint(0, 15), Qt::NoButton);
    EXPECT_EQ(w->pos(), QPoint(119, 70));
    // Elsewhere a press does not drag.
    SendMouse(w, QEvent::MouseButtonPress, QPoint(100, 215), Qt::LeftButton);
    SendMouse(w, QEvent::MouseMove, QPoint(150, 225), Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, QPoint(150, 225), Qt::NoButton);
    EXPECT_EQ(w->pos(), QPoint(119, 70));

    // The sticker's move handler puts it back at the side.
    w->FollowSticker();
    // The place reached by dragging is not remembered as an offset; following starts again from
    // the sticker's side.
    EXPECT_EQ(w->pos(), QPoint(94, 40));

    // A hidden window does not follow.
    w->hide();
    sticker.window->move(600, 40);
    // Hidden, the window has to ignore the sticker's own move as well as this direct call.
    w->FollowSticker();
    EXPECT_EQ(w->pos(), QPoint(94, 40));
}

TEST_F(AlarmWindowTest, FollowingUsesTheMoveHandlersArithmetic)
{
    FakeSticker sticker({400, 300});
    TfrmAlarm *w = Open(sticker);
    for (const bool rolled : {false, true}) {
        sticker.rolled = rolled;
        // Each point differs from the one before, also across the change of `rolled`, so each move
        // really sends a move event. The last point lies off the screen to cover negative
        // positions.
        for (const QPoint p : {QPoint(0, 0), QPoint(219, 5), QPoint(1000, 700), QPoint(-50, -10)}) {
            sticker.window->move(p);
            // The expected place comes from AlarmWindowLeft() with the window's width of 219, so
            // this ties the following to that function, while the test above holds the worked
            // numbers.
            EXPECT_EQ(w->pos(), QPoint(AlarmWindowLeft(p.x(), 219, rolled), p.y())) << p.x() << rolled;
        }
    }
}

// ---------------------------------------------------------------------------
// Sound chooser and test button

TEST_F(AlarmWindowTest, ChosenSoundGoesIntoTheWindowWhoseButtonWasPressed)
{
    // Two stickers with the same start values, so a path that went to the wrong window would be
    // seen.
    FakeSticker first({400, 100});
    FakeSticker second({800, 400});
    first.fields = kArmedSound;
    second.fields = kArmedSound;
    TfrmAlarm *w1 = Open(first);
    TfrmAlarm *w2 = Open(second);

    // Starts as true, so the false expected below can only come from the look taken during the
    // dialog.
    bool stickerOnTopDuringDialog = true;
    onDialog = [&] { stickerOnTopDuringDialog = second.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    chosenFile = "/s/chosen.wav";
    QTest::mouseClick(w2->btnSelectSound, Qt::LeftButton);

    ASSERT_EQ(dialogs.size(), 1u);
    // The pressed window has to be the dialog's parent, which also shows whose button was handled.
    EXPECT_EQ(dialogs[0].parent, w2);
    EXPECT_EQ(dialogs[0].title, "Open Sound File");
    EXPECT_EQ(dialogs[0].filter, "WAV files (*.wav)");
    // Neither the window nor its sticker stays on top over the dialog...
    EXPECT_FALSE(dialogs[0].parentOnTop);
    EXPECT_FALSE(stickerOnTopDuringDialog);
    // ...and both are back on top, visible and in place afterwards.
    EXPECT_TRUE(w2->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(second.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing window flags hides a window in Qt, so coming back visible and at 800 - 219 = 581
    // has to be checked and not taken for granted.
    EXPECT_TRUE(w2->isVisible());
    EXPECT_TRUE(second.window->isVisible());
    EXPECT_EQ(w2->pos(), QPoint(581, 400));
    // The other sticker was not part of the dialog and keeps its flag.
    EXPECT_TRUE(first.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    EXPECT_EQ(w2->edSoundFile->text(), "/s/chosen.wav");
    EXPECT_EQ(w1->edSoundFile->text(), "/s/a.wav");

    // Cancelling the dialog leaves the box as it was.
    chosenFile.clear();
    QTest::mouseClick(w1->btnSelectSound, Qt::LeftButton);
    // Shows that the second dialog really came up, so the unchanged text is due to the cancelling.
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(w1->edSoundFile->text(), "/s/a.wav");
}

TEST_F(AlarmWindowTest, ChooserUsesTheStickersOwnStyleSwitch)
{
    FakeSticker sticker;
    sticker.fields = kArmedSound;
    // Starts from the usual link and adds the two style callbacks that Link() leaves unset;
    // without them the other tests see the flag of the sticker's window itself change.
    AlarmStickerLink link = sticker.Link();
    bool onTop = true;
    std::vector<bool> switches;
    link.StayOnTop = [&] { return onTop; };
    link.SetStayOnTop = [&](bool on) {
        switches.push_back(on);
        onTop = on;
    };
    // Opened directly because Open() would build a fresh link without the added callbacks.
    // sticker.alarm therefore stays null in this test.
    TfrmAlarm *w = ShowAlarmSettings(std::move(link), services);
    chosenFile = "/s/b.wav";
    w->btnSelectSound->click();
    // Off for the dialog, then back to what StayOnTop reported before it.
    EXPECT_EQ(switches, (std::vector<bool>{false, true}));

    // A sticker that is a normal window stays normal.
    onTop = false;
    switches.clear();
    w->btnSelectSound->click();
    // The second call restores the earlier value, which was false here; putting back a fixed true
    // would turn a normal sticker into one on top.
    EXPECT_EQ(switches, (std::vector<bool>{false, false}));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(AlarmWindowTest, StickerStyleComesBackWhenTheWindowClosesDuringTheDialog)
{
    FakeSticker sticker;
    sticker.fields = kArmedSound;
    TfrmAlarm *w = Open(sticker);
    // The sticker closes its alarm window while the dialog is open (a roll
    // down by the alarm scheduler, for one), and the window is freed.
    onDialog = [&] {
        w->close();
        // Frees the window while its own button handler is still waiting for the dialog, so
        // whatever runs after the dialog has to manage without the window.
        FlushDeletes();
    };
    chosenFile = "/s/late.wav";
    w->btnSelectSound->click();
    EXPECT_TRUE(sticker.alarm.isNull());
    EXPECT_EQ(sticker.closedCount, 1);
    // The sticker's style was changed for the dialog and has to be restored even though the window
    // that changed it is gone.
    EXPECT_TRUE(sticker.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(sticker.window->isVisible());
    // The path chosen too late has nowhere to go: nothing is written to the sticker.
    EXPECT_TRUE(sticker.calls.empty());
}

TEST_F(AlarmWindowTest, TestButtonPlaysOnlyAnExistingFileAndSaysWhenItIsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wav = dir.filePath("ring.wav");
    {
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content does not matter, since the recording service does not open the file; it only
        // has to exist.
        f.write("RIFF");
    }
    FakeSticker sticker;
    sticker.fields = kArmedSound;
    TfrmAlarm *w = Open(sticker);

    w->edSoundFile->setText(wav);
    // Guards the click below, which a disabled button would ignore.
    ASSERT_TRUE(w->btnTest->isEnabled());
    QTest::mouseClick(w->btnTest, Qt::LeftButton);
    EXPECT_EQ(played, std::vector<QString>{wav});

    EXPECT_TRUE(problems.empty());
    w->edSoundFile->setText(dir.filePath("missing.wav"));
    QTest::mouseClick(w->btnTest, Qt::LeftButton);
    w->edSoundFile->setText(dir.path()); // a folder is not a sound
    QTest::mouseClick(w->btnTest, Qt::LeftButton);
    // One message for each failed try, naming the path that was in the box at the time.
    EXPECT_EQ(problems, (std::vector<QString>{SoundFileMissingMessage(dir.filePath("missing.wav")),
                                              SoundFileMissingMessage(dir.path())}));
    // Still the one sound from the first click; neither the missing file nor the folder reached
    // the player.
    EXPECT_EQ(played.size(), 1u);
    EXPECT_FALSE(sticker.alarm.isNull());
}

// ---------------------------------------------------------------------------
// Help

TEST_F(AlarmWindowTest, F1OpensItsHelpTopic)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The other pages are there so that opening the wrong topic or the start page gives a
    // different file name and is noticed.
    for (const char *page : {"topic-70.html", "topic-10.html", "index.html"}) {
        QFile f(dir.filePath(QLatin1String(page)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body>page</body></html>");
    }
    // This path is program-wide, so the end of the test sets it back for the tests that follow.
    SetHelpFilePath(dir.path());
    FakeSticker sticker;
    TfrmAlarm *w = Open(sticker);
    // Pressed in a control rather than on the window, as a user would have the focus there.
    QTest::keyClick(w->cbAlarmEnabled, Qt::Key_F1);
    ASSERT_NE(pv::HelpViewer(), nullptr);
    EXPECT_TRUE(pv::HelpViewer()->CurrentPage().toString().endsWith("topic-70.html"));
    // Asking for help leaves the alarm window open.
    EXPECT_FALSE(sticker.alarm.isNull());
    // The viewer is reached through a global function and does not belong to the alarm window, so
    // TearDown() would not close it.
    pv::CloseHelpViewer();
    SetHelpFilePath({});
}
