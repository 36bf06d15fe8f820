/*
 * Shows a small borderless window that edits one sticker's alarm and stays beside it as it moves.
 * OpenFor takes a link of callbacks, colours the window from it and fills the controls; the click
 * and change handlers then update m_controls, and ApplyEnabling carries that state to the widgets.
 * The alarm itself is written back through the link only when OK passes its check, after which the
 * window closes. Sound, dialogs and clock come through replaceable services with built-in
 * defaults. The sticker may close this window while a dialog is open, so code that goes on
 * afterwards tests a guarded pointer first.
 */
#include "alarm/AlarmWindow.h"

#include "common/Dialogs.h"
#include "common/GradientLabel.h"
#include "common/Help.h"
#include "common/PictureButton.h"
#include "common/WindowDragger.h"
#include "core/Configuration.h"
#include "platform/ProgramFolder.h"
#include "platform/Sound.h"
#include "sticker/StickerPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// ---- Services with their defaults ---------------------------------------------------

QString ServiceDefaultWAV(const pv::AlarmWindowServices &s)
{
    return s.DefaultWAV ? s.DefaultWAV() : QString();
}

void ServicePlaySoundFile(const pv::AlarmWindowServices &s, const QString &file)
{
    if (s.PlaySoundFile) {
        s.PlaySoundFile(file);
        return;
    }
    // One player for the whole program, freed with the application.
    static QPointer<pv::SoundPlayer> player;
    // The guarded pointer turns null when the application deletes the player, so a later call
    // makes a new one instead of using a dangling pointer.
    if (!player)
        player = new pv::SoundPlayer(qApp);
    player->Play(file);
}

QString ServiceChooseFile(const pv::AlarmWindowServices &s, QWidget *parent, const QString &title,
                          const QString &filter)
{
    // A copy: the window, and the services it holds, may go while the dialog is open.
    if (const auto choose = s.ChooseFile)
        return choose(parent, title, filter);
    return pv::ChooseOpenFile(parent, title, filter);
}

void ServiceRefreshManager(const pv::AlarmWindowServices &s)
{
    if (s.RefreshManager)
        s.RefreshManager();
}

// A DefaultSound service decides alone; without one the choice is made from the configured default
// wave and notify.wav in the program's data folder.
QString ServiceDefaultSound(const pv::AlarmWindowServices &s)
{
    if (s.DefaultSound)
        return s.DefaultSound();
    return pv::DefaultSoundFile(ServiceDefaultWAV(s), pv::ProgramDataPath(QStringLiteral("notify.wav")));
}

void ServiceShowProblem(const pv::AlarmWindowServices &s, QWidget *parent, const QString &message)
{
    // A copy: the window, and the services it holds, may go while the box is open.
    if (const auto show = s.ShowProblem)
        show(parent, message);
    else
        pv::ShowMessage(parent, QMessageBox::Warning, message);
}

// The opening values and the check on OK both take the time from here, so a CurrentTime service
// replaces the clock for both.
TDateTime ServiceNow(const pv::AlarmWindowServices &s)
{
    return s.CurrentTime ? s.CurrentTime() : Now();
}

// ---- Looks ------------------------------------------------------------------------------

constexpr int kTitleHeight = 20;
// The bell covers x 2 to 17 of the title (2 + 16 pixels), so a margin of 19 leaves it room.
constexpr int kTitleMargin = 19;
constexpr int kImageTop = 3;
constexpr int kImageSize = 16;

QFont WindowFont(bool bold)
{
    // Done before the font is built, so that the substitutions are in place when its families are
    // looked up.
    pv::InstallFontSubstitutions();
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")});
    // Sized in pixels, not points, because the controls have fixed pixel geometry that would not
    // grow with the screen's resolution.
    font.setPixelSize(11);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The test button's glyph: a loudspeaker with two sound waves.
QPixmap SpeakerPixmap(const QColor &ink)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(2, 6);
    body.lineTo(5, 6);
    body.lineTo(9, 2.5);
    body.lineTo(9, 13.5);
    body.lineTo(5, 10);
    body.lineTo(2, 10);
    body.closeSubpath();
    painter.setPen(QPen(ink, 1));
    painter.setBrush(ink);
    painter.drawPath(body);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree from three o'clock: a start of -50 and a span
    // of 100 degrees give a wave that opens evenly to the right.
    painter.drawArc(QRectF(7.5, 5, 4, 6), -50 * 16, 100 * 16);
    painter.drawArc(QRectF(7.5, 2.5, 7, 11), -55 * 16, 110 * 16);
    painter.end();
    return pixmap;
}

QIcon SpeakerGlyph()
{
    QIcon icon;
    icon.addPixmap(SpeakerPixmap(QColor(48, 48, 48)), QIcon::Normal);
    // The same ink at alpha 90 of 255, about a third opaque, greys the glyph while the button is
    // disabled.
    icon.addPixmap(SpeakerPixmap(QColor(48, 48, 48, 90)), QIcon::Disabled);
    return icon;
}

// The object name matters beyond styling: ApplyEnabling finds the controls by it, so renaming one
// here alone would leave it out of the enabling.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QCheckBox *MakeCheckBox(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    return box;
}

// Lets a window see the keys of its controls before they do.
class KeyPreview : public QObject
{
public:
    // The window is also the parent, so the filter is deleted with it and its callback cannot
    // outlive the window it captures.
    KeyPreview(QWidget *window, std::function<bool(QKeyEvent *)> keyDown)
        : QObject(window)
        , m_window(window)
        , m_keyDown(std::move(keyDown))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees events of all its objects and must pick
        // out this window's controls. The window itself is left out because keyPressEvent handles
        // its keys. Popups such as the calendar or the combo list have a different window(), so
        // Escape there closes the popup and not the whole form.
        if (event->type() != QEvent::KeyPress || watched == m_window || !watched->isWidgetType()
            || static_cast<QWidget *>(watched)->window() != m_window)
            return false;
        return m_keyDown(static_cast<QKeyEvent *>(event));
    }

private:
    QWidget *m_window;
    std::function<bool(QKeyEvent *)> m_keyDown;
};

// Tab leaves the pickers for the next control instead of walking through
// their day, month and year sections (the arrow keys still do that).
class DatePicker : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QAbstractSpinBox::focusNextPrevChild(next); }
};

class TimePicker : public QDateTimeEdit
{
public:
    using QDateTimeEdit::QDateTimeEdit;

protected:
    // Calls the spin box version directly, passing over the one in QDateTimeEdit that would stop
    // at the minutes after the hours.
    bool focusNextPrevChild(bool next) override { return QAbstractSpinBox::focusNextPrevChild(next); }
};

// Switches a window's stay-on-top hint; Qt makes a new native window for it,
// so a shown window is shown again (at the same place).
void SwitchStayOnTop(QWidget *window, bool onTop)
{
    // Returning when the hint already has the wanted value avoids a needless hide and show, which
    // would flicker and could cost the window its focus.
    if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Must be read before the flag changes, because setWindowFlag hides the window and isVisible
    // would then be false for a shown one.
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        window->show();
}

// The sticker's own setter comes first, so it can keep its state in step with the flag; the bare
// window flag is switched only for a link without that callback.
void SetStickerStayOnTop(const pv::AlarmStickerLink &sticker, bool onTop)
{
    if (!sticker.Window)
        return;
    if (sticker.SetStayOnTop)
        sticker.SetStayOnTop(onTop);
    else
        SwitchStayOnTop(sticker.Window, onTop);
}

} // namespace

// ---- Creation ---------------------------------------------------------------------------

TfrmAlarm::TfrmAlarm(pv::AlarmWindowServices services, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmAlarm"));
    // The window must be created with new. Closing schedules the deletion for the event loop, so
    // code running right after close() can still use the members.
    setAttribute(Qt::WA_DeleteOnClose);
    FormCreate();
    // The window sees every key before its controls.
    qApp->installEventFilter(new KeyPreview(this, [this](QKeyEvent *event) { return FormKeyDown(event); }));
}

TfrmAlarm::~TfrmAlarm()
{
    // The sticker usually outlives this window; when it went first, the link holds no window and
    // there is nothing to detach from.
    if (m_link.Window)
        m_link.Window->removeEventFilter(this);
}

void TfrmAlarm::FormCreate()
{
    setWindowTitle(tr("Alarm Settings"));
    // The size is fixed because each control below is placed by absolute coordinates and no layout
    // would move them.
    setFixedSize(ClientWidth, ClientHeight);
    setFont(WindowFont(false));
    setAutoFillBackground(true);
    // A neutral colour until the window takes its sticker's colours.
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Midlight));
    setPalette(p);

    GradientLabel1 = new TGradientLabel(tr(" Alarm Settings"), this);
    GradientLabel1->setObjectName(QStringLiteral("GradientLabel1"));
    GradientLabel1->SetDirection(fdLeftToRight);
    GradientLabel1->SetLayout(tlCenter);
    GradientLabel1->SetMargine(kTitleMargin);
    GradientLabel1->setFont(WindowFont(true));
    // The label starts one row down and ends one column short, leaving the top and right edges
    // free for the frame drawn in paintEvent. At its left end the gradient starts in the same
    // colour as that frame.
    GradientLabel1->setGeometry(0, 1, width() - 1, kTitleHeight);

    AlarmImage = new QLabel(GradientLabel1);
    AlarmImage->setObjectName(QStringLiteral("AlarmImage"));
    // The design's hint; the window shows no hints.
    AlarmImage->setProperty("Hint", QStringLiteral("."));
    AlarmImage->setAttribute(Qt::WA_TranslucentBackground);
    AlarmImage->setPixmap(QPixmap::fromImage(pv::KeyedTransparent(pv::NamedPicture(QStringLiteral("window/alarm_bell")))));
    // Coordinates are relative to the title label, which lies one pixel down, hence kImageTop - 1:
    // 2 in the label is 3 in the window.
    AlarmImage->setGeometry(2, kImageTop - 1, kImageSize, kImageSize);

    btnClose = new QLabel(GradientLabel1);
    pv::ExposeAsPushButton(btnClose);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAttribute(Qt::WA_TranslucentBackground);
    btnClose->setCursor(Qt::ArrowCursor);
    btnClose->setGeometry(width() - kImageSize - 3, kImageTop - 1, kImageSize, kImageSize);
    // The resting picture is transparent to let the title gradient show through, the pressed one
    // is opaque. Both use the plain hue until ApplyScheme replaces them with the sticker's.
    m_closeNormal = pv::StickerPictures::instance().transparentPixmap(pv::StickerPicture::BtnClose, pv::PlainButtonHue);
    m_closePressed = pv::StickerPictures::instance().opaquePixmap(pv::StickerPicture::BtnClose, pv::PlainButtonHue);
    btnClose->setPixmap(m_closeNormal);
    btnClose->setAccessibleName(tr("Close"));

    cbAlarmEnabled = MakeCheckBox(this, "cbAlarmEnabled", tr("Enabled"), QRect(10, 27, 120, 19));

    dtp1 = new DatePicker(this);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp1->setCalendarPopup(true);
    dtp1->setDisplayFormat(ShortDateFormat());
    dtp1->setGeometry(10, 50, 100, 22);
    dtp1->setAccessibleName(tr("Alarm date"));

    Label1 = MakeLabel(this, "Label1", tr("Time:"), QRect(118, 50, 32, 22));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    dtp2 = new TimePicker(this);
    dtp2->setObjectName(QStringLiteral("dtp2"));
    dtp2->setDisplayFormat(QStringLiteral("HH:mm"));
    dtp2->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    dtp2->setGeometry(153, 50, 56, 22);
    dtp2->setAccessibleName(tr("Alarm time"));
    Label1->setBuddy(dtp2);

    // Gives both pickers a valid value before their signals are connected. OpenFor relies on it:
    // when it gets no valid alarm time, these values stay.
    const QDateTime start = DateTimeToQDateTime(ServiceNow(m_services));
    dtp1->setDate(start.date());
    dtp2->setDateTime(start);

    cbSound = MakeCheckBox(this, "cbSound", tr("Play a sound:"), QRect(10, 79, 150, 19));

    edSoundFile = new QLineEdit(this);
    edSoundFile->setObjectName(QStringLiteral("edSoundFile"));
    edSoundFile->setGeometry(10, 100, 147, 22);
    // Left empty, the alarm plays the default sound.
    edSoundFile->setPlaceholderText(tr("Default sound"));
    edSoundFile->setAccessibleName(tr("Sound file"));

    btnSelectSound = new QToolButton(this);
    btnSelectSound->setObjectName(QStringLiteral("btnSelectSound"));
    btnSelectSound->setText(tr("..."));
    btnSelectSound->setAccessibleName(tr("Choose sound file"));
    btnSelectSound->setAutoRaise(false);
    btnSelectSound->setGeometry(160, 100, 23, 22);

    btnTest = new QToolButton(this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnTest->setIcon(SpeakerGlyph());
    btnTest->setIconSize(QSize(16, 16));
    btnTest->setAccessibleName(tr("Play sound"));
    btnTest->setGeometry(186, 100, 23, 22);

    Label2 = MakeLabel(this, "Label2", tr("Expired after:"), QRect(10, 130, 80, 22));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    cbExpList = new QComboBox(this);
    cbExpList->setObjectName(QStringLiteral("cbExpList"));
    cbExpList->addItems(pv::ExpiryItems());
    cbExpList->setGeometry(92, 130, 117, 22);
    cbExpList->setAccessibleName(tr("Expired after"));
    Label2->setBuddy(cbExpList);

    cbScreenCenter =
        MakeCheckBox(this, "cbScreenCenter", tr("Place to screen center"), QRect(10, 158, 199, 19));
    cbBlink = MakeCheckBox(this, "cbBlink", tr("Blink Tray Icon"), QRect(10, 178, 199, 19));

    btnOk = new QPushButton(tr("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(33, 199, 72, 23);
    bntCancel = new QPushButton(tr("Cancel"), this);
    bntCancel->setObjectName(QStringLiteral("bntCancel"));
    bntCancel->setGeometry(113, 199, 72, 23);
    // Enter presses the focused button, as in a dialog.
    btnOk->setAutoDefault(true);
    bntCancel->setAutoDefault(true);

    // Each call places its second widget right after its first, so the pairs have to form one
    // chain in this order. To add a control, split the pair around its place into two.
    setTabOrder(cbAlarmEnabled, dtp1);
    setTabOrder(dtp1, dtp2);
    setTabOrder(dtp2, cbSound);
    setTabOrder(cbSound, edSoundFile);
    setTabOrder(edSoundFile, btnSelectSound);
    setTabOrder(btnSelectSound, btnTest);
    setTabOrder(btnTest, cbExpList);
    setTabOrder(cbExpList, cbScreenCenter);
    setTabOrder(cbScreenCenter, cbBlink);
    setTabOrder(cbBlink, btnOk);
    setTabOrder(btnOk, bntCancel);

    // User changes only: the values set when the window opens are followed
    // by their own enabling (OpenAlarmControls), not by these handlers.
    connect(cbAlarmEnabled, &QCheckBox::clicked, this, &TfrmAlarm::cbAlarmEnabledClick);
    // These two boxes share the handler of "Enabled", which reads all three boxes before it works
    // out the new state.
    connect(cbScreenCenter, &QCheckBox::clicked, this, &TfrmAlarm::cbAlarmEnabledClick);
    connect(cbBlink, &QCheckBox::clicked, this, &TfrmAlarm::cbAlarmEnabledClick);
    connect(cbSound, &QCheckBox::clicked, this, &TfrmAlarm::cbSoundClick);
    // Typing and a file chosen with "..." alike.
    connect(edSoundFile, &QLineEdit::textChanged, this, &TfrmAlarm::edSoundFileChange);
    // The time picker shows no date, so only the date picker moves its date.
    // (Setting the time picker's date from its own change signal would run
    // into the day range it keeps for a time-only format.)
    connect(dtp1, &QDateEdit::dateChanged, this, &TfrmAlarm::dtpChange);
    connect(btnSelectSound, &QToolButton::clicked, this, &TfrmAlarm::btnSelectSoundClick);
    connect(btnTest, &QToolButton::clicked, this, &TfrmAlarm::btnTestClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmAlarm::btnOkClick);
    connect(bntCancel, &QPushButton::clicked, this, &TfrmAlarm::bntCancelClick);

    // The title (and the bell lying on it) is this borderless window's caption.
    new pv::WindowDragger(this, {GradientLabel1, AlarmImage});
    // A QLabel has no clicked signal, so the close picture gets its mouse handling from this
    // window's eventFilter.
    btnClose->installEventFilter(this);

    // Design state: everything below the time picker waits for "Enabled".
    m_controls = pv::AlarmControlsState{};
    // Comes last because it looks the controls up among the children, which must all exist by now.
    ApplyEnabling();
}

// ---- Opening for a sticker -------------------------------------------------------------

TfrmAlarm *ShowAlarmSettings(pv::AlarmStickerLink link, pv::AlarmWindowServices services)
{
    // Has no parent and needs no owner: the window deletes itself on closing, so a caller that
    // keeps the returned pointer must drop it when Closed is called.
    auto *window = new TfrmAlarm(std::move(services));
    window->OpenFor(std::move(link));
    return window;
}

void TfrmAlarm::OpenFor(pv::AlarmStickerLink link)
{
    // When the window is reused for another sticker, the old one must be detached before the link
    // is replaced, or its moves would keep arriving here.
    if (m_link.Window)
        m_link.Window->removeEventFilter(this);
    m_link = std::move(link);
    ApplyScheme();

    if (QWidget *sticker = m_link.Window) {
        const bool rolled = m_link.RolledUp && m_link.RolledUp();
        // Placed before the filter is installed and before show(), so the window appears at once
        // beside its sticker.
        move(pv::AlarmWindowOpenPos(sticker->pos(), width(), rolled));
        sticker->installEventFilter(this);
        // A sticker that goes away takes its alarm window with it, unsaved.
        connect(sticker, &QObject::destroyed, this, [this] {
            // Emptied first, so that closeEvent finds no window in the link and does not call back
            // into a sticker that is being destroyed.
            m_link = pv::AlarmStickerLink{};
            close();
        });
    }

    const pv::AlarmFields fields = m_link.ReadAlarm ? m_link.ReadAlarm() : pv::AlarmFields{};
    const TDateTime now = ServiceNow(m_services);
    // Worked out once, because the same text must go into the box and into the enabling below.
    const QString soundText = pv::InitialSoundFileText(fields.SoundFile, ServiceDefaultWAV(m_services));
    {
        // Without the blockers, dtpChange and edSoundFileChange would run while the controls are
        // only partly filled. The enabling is set as a whole after the block instead.
        const QSignalBlocker b1(cbAlarmEnabled), b2(dtp1), b3(dtp2), b4(cbSound), b5(edSoundFile),
            b6(cbScreenCenter), b7(cbBlink), b8(cbExpList);
        cbAlarmEnabled->setChecked(fields.AlarmEnabled);
        const QDateTime picked = DateTimeToQDateTime(pv::InitialPickerTime(fields.AlarmTime, now));
        if (picked.isValid()) {
            dtp1->setDate(picked.date());
            dtp2->setDateTime(picked);
        }
        // Set after the date itself: Qt moves a value that lies below a new minimum up to it, so
        // an earlier date would show as today.
        if (pv::PickerLimitedToToday(fields.AlarmTime))
            dtp1->setMinimumDate(DateTimeToQDateTime(DateOf(now)).date());
        cbSound->setChecked(fields.PlaySound);
        edSoundFile->setText(soundText);
        cbScreenCenter->setChecked(fields.ScreenCenter);
        cbBlink->setChecked(fields.BlinkIcon);
        cbExpList->setCurrentIndex(pv::ExpiryListIndex(fields.ExpIndex));
    }
    // Replaces the whole enabling state, so nothing is left over from the design state or from a
    // sticker shown before.
    m_controls = pv::OpenAlarmControls(fields.AlarmEnabled, fields.PlaySound, soundText, fields.ScreenCenter,
                                       fields.BlinkIcon);
    ApplyEnabling();

    show();
    raise();
    activateWindow();
}

void TfrmAlarm::ApplyScheme()
{
    const pv::StickerScheme &scheme = m_link.Scheme;
    QPalette p = palette();
    p.setColor(QPalette::Window, scheme.menuColor);
    // Buttons in the sticker's own paper colour, a shade deeper than the window.
    p.setColor(QPalette::Button, scheme.body);
    setPalette(p);

    // The label has a palette of its own for the caption; the window's palette set above is not
    // enough for it.
    QPalette title = GradientLabel1->palette();
    title.setColor(QPalette::WindowText, ShiftColour(scheme.body, +30, 0));
    GradientLabel1->setPalette(title);
    GradientLabel1->SetBeginColor(scheme.selectionFrameColor);
    GradientLabel1->SetEndColor(scheme.menuColor);

    // A copy of the sticker's close-button picture, in the sticker's button hue.
    pv::StickerPictures &pictures = pv::StickerPictures::instance();
    m_closeNormal = pictures.transparentPixmap(pv::StickerPicture::BtnClose, m_link.ButtonHue);
    m_closePressed = pictures.opaquePixmap(pv::StickerPicture::BtnClose, m_link.ButtonHue);
    btnClose->setPixmap(m_closeNormal);
    // The frame is painted in the title's begin colour, which has just changed, so the window
    // itself needs repainting too.
    update();
}

void TfrmAlarm::ApplyEnabling()
{
    // Looks only at direct children, so the bell and the close picture inside the title are never
    // touched. A name that matches no child is skipped.
    pv::ForEachAlarmControl(m_controls, [this](const char *name, bool on) {
        if (auto *w = findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            w->setEnabled(on);
    });
}

// ---- Following the sticker ---------------------------------------------------------------

void TfrmAlarm::FollowSticker()
{
    QWidget *sticker = m_link.Window;
    // A window that is not shown yet is placed by OpenFor, so moves of the sticker can be ignored
    // until then.
    if (!sticker || !isVisible())
        return;
    const bool rolled = m_link.RolledUp && m_link.RolledUp();
    // Only the left edge depends on the widths and on whether the sticker is rolled up; the top
    // edges stay level.
    move(pv::AlarmWindowLeft(sticker->x(), width(), rolled), sticker->y());
}

// ---- Handlers ------------------------------------------------------------------------------

void TfrmAlarm::cbAlarmEnabledClick()
{
    // Takes in the state of all three boxes, since any of them may have sent the click, before
    // AlarmOptionClicked updates the rest of m_controls.
    m_controls.Enabled = cbAlarmEnabled->isChecked();
    m_controls.ScreenCenter = cbScreenCenter->isChecked();
    m_controls.Blink = cbBlink->isChecked();
    pv::AlarmOptionClicked(m_controls);
    ApplyEnabling();
}

void TfrmAlarm::cbSoundClick()
{
    // The sound box has its own handler, so a click on it leaves the stored state of the other
    // three boxes as it was.
    m_controls.Sound = cbSound->isChecked();
    pv::AlarmSoundClicked(m_controls);
    ApplyEnabling();
}

void TfrmAlarm::edSoundFileChange()
{
    // Only whether the box is empty matters for the enabling; whether the file exists is checked
    // later, by the test button and by OK.
    pv::AlarmSoundFileChanged(m_controls, edSoundFile->text().isEmpty());
    ApplyEnabling();
}

void TfrmAlarm::dtpChange()
{
    // Setting a picker can send a change signal in turn; the flag stops such a nested call from
    // starting the update again.
    if (m_syncingPickers)
        return;
    m_syncingPickers = true;
    // The time picker's date follows the date picker.
    const TDateTime dateValue = EncodeDateTime(dtp1->date());
    const TDateTime combined = pv::CombinePickers(dateValue, QDateTimeToDateTime(dtp2->dateTime()));
    const QDateTime target = DateTimeToQDateTime(combined);
    if (target.isValid() && target != dtp2->dateTime())
        dtp2->setDateTime(target);
    m_syncingPickers = false;
}

// Joins the pickers in the same way as dtpChange, so the value that OK saves agrees with what they
// show.
TDateTime TfrmAlarm::AlarmPickerTime() const
{
    return pv::CombinePickers(EncodeDateTime(dtp1->date()), QDateTimeToDateTime(dtp2->dateTime()));
}

bool TfrmAlarm::StickerStayOnTop() const
{
    // The sticker's own answer counts first. Without that callback the window flag decides, and a
    // link without a window gives false.
    if (m_link.StayOnTop)
        return m_link.StayOnTop();
    return m_link.Window && m_link.Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TfrmAlarm::btnSelectSoundClick()
{
    // A stay-on-top window would hide the dialog: this window and its sticker
    // are normal windows while it is open and get their style back however
    // it ends, also when the sticker closed this window in the meantime.
    const QPointer<TfrmAlarm> self(this);
    // A copy, because m_link goes away with this window, while the sticker must still get its
    // style back afterwards.
    const pv::AlarmStickerLink sticker = m_link;
    const bool lowered = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // Remembers the sticker's setting before it is lowered. A sticker that was not on top gets
    // false back, so choosing a file never pins it.
    const bool stickerOnTop = lowered && StickerStayOnTop();
    // Set up before anything is lowered, so each way out of the function restores the windows. It
    // uses the locals declared above, which live longer than the guard, and touches this window
    // only if it still exists.
    const auto restore = qScopeGuard([&] {
        if (!lowered)
            return;
        SetStickerStayOnTop(sticker, stickerOnTop);
        if (self) {
            SwitchStayOnTop(self, true);
            self->raise();
            self->activateWindow();
        }
    });
    if (lowered) {
        SetStickerStayOnTop(sticker, false);
        SwitchStayOnTop(this, false);
    }

    // The dialog runs its own event loop, in which this window may be deleted; from here on its
    // members may be used only after testing self.
    const QString chosen = ServiceChooseFile(m_services, this, pv::SoundDialogTitle, pv::SoundDialogFilter);
    if (self && !chosen.isEmpty())
        edSoundFile->setText(chosen);
}

void TfrmAlarm::btnTestClick()
{
    const QString text = edSoundFile->text();
    // An empty box is the default sound; a name that leads nowhere is said.
    const QString file = text.isEmpty() ? ServiceDefaultSound(m_services) : text;
    // With an empty box and no playable default sound nothing happens at all, since there is no
    // file name to complain about.
    if (pv::CanTestSound(file))
        ServicePlaySoundFile(m_services, file);
    else if (!text.isEmpty())
        ServiceShowProblem(m_services, this, pv::SoundFileMissingMessage(text));
}

pv::AlarmWindowValues TfrmAlarm::Values() const
{
    // Filled by position, so the order must follow the members of AlarmWindowValues. Two
    // neighbouring flags swapped here would still compile.
    return {cbAlarmEnabled->isChecked(), AlarmPickerTime(),      cbSound->isChecked(),     edSoundFile->text(),
            cbScreenCenter->isChecked(), cbBlink->isChecked(),   cbExpList->currentIndex()};
}

void TfrmAlarm::btnOkClick()
{
    // Taken once, so the values that were checked are exactly the ones that are stored below.
    const pv::AlarmWindowValues values = Values();
    const pv::AlarmOkVerdict verdict = pv::CheckAlarmOk(values, ServiceNow(m_services));
    if (!verdict.Save) {
        // The window stays open and the sticker is left as it was.
        const QPointer<TfrmAlarm> self(this);
        // The message box may run an event loop in which the sticker closes this window, hence the
        // test of self before the focus is set.
        ServiceShowProblem(m_services, this, verdict.Message);
        if (!self)
            return;
        // The focus goes to the field that failed, so the user can correct it at once; other
        // verdicts leave it where it is.
        if (verdict.Focus == pv::AlarmOkFocus::TimePicker)
            dtp2->setFocus(Qt::OtherFocusReason);
        else if (verdict.Focus == pv::AlarmOkFocus::SoundFile)
            edSoundFile->setFocus(Qt::OtherFocusReason);
        return;
    }

    // Without a sticker there is nowhere to store the values, and OK merely closes the window.
    if (m_link.Window) {
        // Read again now, not kept from the opening, because the sticker's alarm may have changed
        // while this window was open.
        const pv::AlarmFields current = m_link.ReadAlarm ? m_link.ReadAlarm() : pv::AlarmFields{};
        const pv::AlarmFields fields = pv::ApplyAlarmOk(values, current);
        // The setters for single values run first and StoreAlarmFields last, so the complete
        // record has the final word. Each callback may be left out of the link.
        if (m_link.SetAlarmEnabled)
            m_link.SetAlarmEnabled(fields.AlarmEnabled);
        if (m_link.SetAlarmTime)
            m_link.SetAlarmTime(fields.AlarmTime);
        if (m_link.SetSoundFile)
            m_link.SetSoundFile(fields.SoundFile);
        if (m_link.StoreAlarmFields)
            m_link.StoreAlarmFields(fields);
        // Must follow the storing, or the manager would be refreshed with the old alarm.
        ServiceRefreshManager(m_services);
    }
    close();
}

void TfrmAlarm::bntCancelClick()
{
    close();
}

// ---- Window events ---------------------------------------------------------------------------

void TfrmAlarm::paintEvent(QPaintEvent *)
{
    // A one-pixel frame in the title's begin colour.
    QPainter painter(this);
    painter.setPen(GradientLabel1->BeginColor());
    const int w = width();
    const int h = height();
    // Pixels run from 0 to w - 1 and h - 1. The line ends at (0, 1), just below the corner where
    // it began, so that corner is not drawn twice.
    const QPoint frame[] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 1}};
    painter.drawPolyline(frame, 5);
}

void TfrmAlarm::closeEvent(QCloseEvent *event)
{
    event->accept();
    // A window can be closed more than once before its deferred deletion runs; the flag makes sure
    // the sticker is told a single time.
    if (!m_closedNotified) {
        m_closedNotified = true;
        if (m_link.Window && m_link.Closed)
            m_link.Closed();
    }
}

void TfrmAlarm::keyPressEvent(QKeyEvent *event)
{
    // Reached when the window itself has the focus, or when a control passed the key on; keys that
    // mean nothing here go to the base class.
    if (!FormKeyDown(event))
        QWidget::keyPressEvent(event);
}

bool TfrmAlarm::FormKeyDown(QKeyEvent *event)
{
    // Keys with Shift, Ctrl, Alt or Meta are left to the controls. The keypad flag is masked out
    // because it only tells where the key sits.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_F1:
        CallHtmlHelp(this, HelpFilePath(), HH_HELP_CONTEXT, pv::AlarmHelpTopic);
        return true;
    default:
        return false;
    }
}

bool TfrmAlarm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The sticker is only watched: returning false lets it handle its events as usual, the move
    // included.
    if (watched == m_link.Window.data()) {
        if (type == QEvent::Move)
            FollowSticker();
        return false;
    }
    if (watched == btnClose)
        return pv::PictureButtonEvent(btnClose, event, m_closeNormal, m_closePressed, [this] { close(); });
    return QWidget::eventFilter(watched, event);
}
