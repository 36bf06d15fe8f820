#include "sticker/StickForm.h"

#include "common/ProgramCursor.h"
#include "common/WindowUtils.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/StickerLayout.h"
#include "core/Utils.h"
#include "sticker/StickForm_p.h"
#include "sticker/StickerHost.h"
#include "sticker/WindowEffects.h"

#include <QAccessible>
#include <QDir>
#include <QScopedValueRollback>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <optional>

using pv::StickerPicture;
using pv::StickerPictures;
using pv::stick_form::kIconSize;

namespace pv {

// ---- StickImage -------------------------------------------------------------

StickImage::StickImage(QWidget *parent, const QString &name)
    : QWidget(parent)
{
    setObjectName(name);
    setCursor(Qt::ArrowCursor);
}

void StickImage::Show(const QPixmap &picture)
{
    m_shown = picture;
    update();
}

void StickImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_shown);
    if (m_focusShown && hasFocus()) {
        // A dotted frame in both black and white shows on every note colour.
        const QRect frame = rect().adjusted(0, 0, -1, -1);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(frame);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(frame);
    }
}

void StickImage::MakePressable(const QString &name)
{
    m_pressable = true;
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(name);
}

void StickImage::Press()
{
    // The owner may close the note from any of these (see mouseReleaseEvent).
    const QPointer<StickImage> self(this);
    if (OnMouseDown)
        OnMouseDown();
    if (self && OnMouseUp)
        OnMouseUp();
    if (self && OnClick)
        OnClick();
}

void StickImage::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_pressable && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        Press();
        return;
    }
    event->ignore(); // the note's own keys go on to the window
}

void StickImage::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_focusShown = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void StickImage::focusOutEvent(QFocusEvent *event)
{
    m_focusShown = false;
    update();
    QWidget::focusOutEvent(event);
}

void StickImage::SetPictures(const QPixmap &transparent, const QPixmap &opaque)
{
    m_normal = transparent;
    m_opaque = opaque;
    m_opaqueSource.reset();
    Show(Picture());
}

void StickImage::SetPictures(StickerPicture which, int hue)
{
    m_normal = StickerPictures::instance().transparentPixmap(which, hue);
    m_opaque = QPixmap();
    m_opaqueSource = std::pair(which, hue);
    if (!m_transparent) {
        m_opaque = StickerPictures::instance().opaquePixmap(which, hue);
        m_opaqueSource.reset();
    }
    Show(Picture());
}

void StickImage::SetTransparent(bool transparent)
{
    if (!transparent && m_opaqueSource) {
        m_opaque = StickerPictures::instance().opaquePixmap(m_opaqueSource->first, m_opaqueSource->second);
        m_opaqueSource.reset();
    }
    if (m_transparent == transparent)
        return;
    m_transparent = transparent;
    Show(Picture());
}

void StickImage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (OnMouseDown)
        OnMouseDown();
}

void StickImage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The owner may close the note from any of these: keep nothing of this
    // control alive across the calls.
    const bool click = event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    const QPointer<StickImage> self(this);
    if (OnMouseUp)
        OnMouseUp();
    if (click && self && OnClick)
        OnClick();
}

// ---- StickMemo --------------------------------------------------------------

StickMemo::StickMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("Memo1"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setAccessibleName(tr("Note text"));
    document()->setDocumentMargin(2);
}

QString StickMemo::Text() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

int StickMemo::LineCount() const
{
    return toPlainText().isEmpty() ? 0 : document()->blockCount();
}

int StickMemo::SelStart() const
{
    return textCursor().selectionStart();
}

void StickMemo::SetSelStart(int position)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(qBound(0, position, document()->characterCount() - 1));
    setTextCursor(cursor);
}

void StickMemo::keyPressEvent(QKeyEvent *event)
{
    if (KeyDown && KeyDown(event))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

std::optional<QStringList> FolderFileNames(const QString &folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    const QDir dir(folder);
    if (!dir.exists())
        return std::nullopt;
    return dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace pv

namespace {

// The design pictures of the image controls, shared by every sticker.
const QPixmap &DesignPixmap(StickerPicture which, bool transparent)
{
    static QHash<int, QPixmap> cache;
    const int key = int(which) * 2 + (transparent ? 1 : 0);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QImage original = StickerPictures::instance().original(which);
        it = cache.insert(key, QPixmap::fromImage(transparent ? pv::KeyedTransparent(original) : original));
    }
    return *it;
}

// A label font of the small caption texts: every attribute set, so the note
// font of the window does not leak into it.
QFont FixedFont(const QStringList &families, int pixelSize, bool bold)
{
    pv::InstallFontSubstitutions();
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont SmallFont()
{
    return FixedFont({QStringLiteral("Small Fonts"), QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")}, 9,
                     false);
}

QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text, const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

// ---- TfrmStick: making the window object ---------------------------------------

TfrmStick::TfrmStick(pv::StickerContext &context, pv::StickerMode mode)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_context(context), m_mode(mode)
{
    setObjectName(QStringLiteral("frmStick"));
    // A closed sticker frees itself.
    setAttribute(Qt::WA_DeleteOnClose);
    // The program's icon in two small sizes: a window hands the window
    // manager every size of its icon, and the full set (about 100 KB) for
    // each of hundreds of notes was a tenth of their start-up.
    setWindowIcon(pv::StickerWindowIcon());
    pv::InstallStickerAccessibility();
    FormCreate();
    if (IsPreview())
        SetUpPreview();
}

TfrmStick::~TfrmStick()
{
    FormDestroy();
}

void TfrmStick::FormCreate()
{
    // Controls, lowest first: the caption band lies under everything else.
    const QFont small = SmallFont();
    lblCaption = MakeLabel(this, QStringLiteral("lblCaption"), QStringLiteral(" "), small);
    lblCaption->setAutoFillBackground(true);
    lblCaption->setToolTip(tr("Created"));
    lblCaption->setGeometry(2, 2, 154, 16);
    lblCaption->hide(); // shown while the sticker is the active window

    Label1 = new pv::NoteLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setFont(font());
    Label1->setAccessibleName(tr("Note text"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(12, 25, 203, 114);

    btnSys = new pv::StickImage(this, QStringLiteral("btnSys"));
    btnSys->move(3, 2);

    // lblNewNote would lie here; it is made when the note first shows while new.

    lblDateTime = MakeLabel(this, QStringLiteral("lblDateTime"), QString(), small);
    lblDateTime->setToolTip(tr("Created"));
    lblDateTime->move(22, 5);
    lblDateTime->hide();

    btnRoll = new pv::StickImage(this, QStringLiteral("btnRoll"));
    btnRoll->setToolTip(tr("Roll Up/Down"));
    btnTop = new pv::StickImage(this, QStringLiteral("btnTop"));
    btnTop->setToolTip(tr("Lift Up"));
    btnSlide = new pv::StickImage(this, QStringLiteral("btnSlide"));
    btnSlide->setToolTip(tr("Slide"));
    btnClose = new pv::StickImage(this, QStringLiteral("btnClose"));
    // The decorations few notes show (bell, alarm time, paper clip, tab,
    // sender) are made when first needed, each at its place in this order.

    for (pv::StickImage *button : {btnClose, btnSlide, btnTop, btnRoll}) {
        button->OnMouseDown = [this, button] { CaptionButtonDown(button); };
        button->OnMouseUp = [this, button] { CaptionButtonUp(button); };
    }
    btnRoll->OnClick = [this] { btnRollClick(); };
    btnTop->OnClick = [this] { btnTopClick(); };
    btnSlide->OnClick = [this] { btnSlideClick(); };
    btnClose->OnClick = [this] { btnCloseClick(); };
    btnSys->OnMouseDown = [this] { PopupMenuAtButton(); };
    // The tool tips stay as they are; these names say what each button does.
    btnSys->MakePressable(tr("Note menu"));
    btnRoll->MakePressable(tr("Roll up/down"));
    btnTop->MakePressable(tr("Lift up"));
    btnSlide->MakePressable(tr("Slide"));
    btnClose->MakePressable(tr("Close note"));
    for (QLabel *label : {lblCaption, Label1, lblDateTime})
        label->installEventFilter(this);

    // 1. Translucent unless the system layers windows by hand.
    m_alphaBlend = !OsLayerByHand;
    m_alphaBlendValue = 220;
    // 2. "Next Note" is Alt+End (set in CreatePopupMenu).
    // 3. Layered by hand: the window keeps the design alpha.
    ApplyOpacity();
    // 4. The sticker's own copy of the full body picture.
    BodyBitmap = StickerPictures::instance().original(StickerPicture::FullBody);
    // 5.
    VisibleStatus = 0;
    AttachmentNames = QStringList();
    AttachViewStyle = 2;
    // 6.
    SetFormStatus(0);
    SetPosStatus(0);
    // 7.
    ExpIndex = 1;
    NoticesShown = 0;
    // 8. and 9. Size and shape from the body picture.
    resize(BodyBitmap.size());
    setMask(StickerPictures::instance().shapeOf(BodyBitmap));
    // 10. Near the top right corner.
    {
        const int a = pv::Random(100);
        const int b = pv::Random(100);
        move(pv::InitialStickerPosition(pv::ScreenSize(), size(), a, b));
        SavedLeft = x();
    }
    // 11.
    ID.clear();
    // 12. and 13. Image controls take their pictures' sizes.
    const std::pair<pv::StickImage *, StickerPicture> pictures[] = {
        {btnSys, StickerPicture::BtnSys},         {btnRoll, StickerPicture::BtnRoll},
        {btnTop, StickerPicture::BtnTop},         {btnSlide, StickerPicture::BtnSlide},
        {btnClose, StickerPicture::BtnClose},
    };
    for (const auto &[control, which] : pictures) {
        control->SetPictures(DesignPixmap(which, true), DesignPixmap(which, false));
        control->resize(control->Picture().size());
    }
    for (pv::StickImage *button : {btnRoll, btnTop, btnSlide, btnClose})
        button->move(button->x(), 2);
    // The icons sit on the bottom edge, the small labels beside them.
    m_places.alarmImage = QPoint(4, height() - kIconSize - 3);
    m_places.attachImage = QPoint(19, m_places.alarmImage.y());
    m_places.alarmTime = QPoint(38, 145);
    m_places.remoteIP = QPoint(148, 144);
    ArrangeCaptionButtons();
    // 14. The editor lies over the body above the icons; it keeps these
    // margins when the window resizes.
    m_memoMargins = QMargins(2, 20, 2, kIconSize + 5);
    // 15. and 16.
    SetPosStatus(1);
    AlarmWindow = nullptr;
    AttachWindow = nullptr;
    // 17.
    SetAlarmTime(0);
    // 18. The creation text is also the window caption.
    lblDateTime->setText(pv::CreationCaption(Now()));
    lblDateTime->adjustSize();
    setWindowTitle(lblDateTime->text());
    // 19.
    lblCaption->move(btnSys->x() - 1, lblCaption->y());
    lblCaption->resize(btnRoll->x() - 2, lblCaption->height());
    // 20. The configured note font.
    const TSettingsRec &settings = m_context.Host.StickerSettings();
    SetNoteFont(settings.Font, settings.FontColor);
    // 21.
    VerticalFont = FixedFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")},
                             9, false);
    // 22. The tab sits on the bottom edge.
    m_places.clipUp = QPoint(109, BodyBitmap.height() - DesignPixmap(StickerPicture::ClipUp, true).height());

    // The colours of the design picture until a hue is given.
    MC = pv::StickerSchemeFromBody(0, BodyBitmap);
    ApplyScheme();
    ApplyShadow();
}

pv::StickMemo *TfrmStick::MakeMemo()
{
    if (Memo1)
        return Memo1;
    Memo1 = new pv::StickMemo(this);
    Memo1->hide();
    Memo1->setGeometry(QRect(QPoint(0, 0), size()).marginsRemoved(m_memoMargins));
    // The note font and colour, and the body colour behind the text.
    Memo1->setFont(Label1->font());
    QPalette memo = Memo1->palette();
    memo.setColor(QPalette::Text, Label1->palette().color(QPalette::WindowText));
    memo.setColor(QPalette::Base, MC.body);
    memo.setColor(QPalette::Window, MC.body);
    Memo1->setPalette(memo);
    SetEditorText(m_memoText);
    m_memoText.clear();
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TfrmStick::Memo1Change);
    // The example's keys do nothing: no sticker commands for it.
    if (IsPreview())
        return Memo1;
    // The window sees every key before the editor does, except the editor's
    // standard editing keys: Ctrl+A selects the text, Ctrl+Del deletes a word.
    Memo1->KeyDown = [this](QKeyEvent *event) {
        bool handled = !pv::IsEditorStandardKey(event->key(), event->modifiers()) && FormKeyDown(event);
        Memo1KeyDown(event, handled);
        return handled;
    };
    return Memo1;
}

// ---- Decorations made when first needed -------------------------------------------

pv::StickImage *TfrmStick::MakeDecorationImage(const QString &name, StickerPicture which, QPoint place)
{
    auto *image = new pv::StickImage(this, name);
    // The design picture's size, whatever the hue.
    image->resize(DesignPixmap(which, true).size());
    image->move(place);
    if (m_pictureHue && which != StickerPicture::ClipUp) {
        image->SetPictures(which, *m_pictureHue);
    } else {
        image->SetPictures(DesignPixmap(which, true), DesignPixmap(which, false));
    }
    return image;
}

void TfrmStick::ColourSmallLabel(QLabel *label) const
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, MC.smallLabelColor);
    label->setPalette(p);
}

void TfrmStick::KeepStackingOrder(QWidget *made)
{
    // A child made late would lie on top of all the others: it goes back
    // under the next one in the order the window would have made them.
    QWidget *const order[] = {lblNewNote, lblDateTime, btnRoll,     btnTop,    btnSlide,    btnClose,
                              AlarmImage, lblAlarmTime, AttachImage, imgclipup, lblRemoteIP, Memo1};
    const auto *it = std::find(std::begin(order), std::end(order), made);
    if (it == std::end(order))
        return;
    for (++it; it != std::end(order); ++it) {
        if (*it) {
            made->stackUnder(*it);
            return;
        }
    }
}

pv::StickImage *TfrmStick::MakeAlarmImage()
{
    if (AlarmImage)
        return AlarmImage;
    AlarmImage = MakeDecorationImage(QStringLiteral("AlarmImage"), StickerPicture::AlarmImage, m_places.alarmImage);
    AlarmImage->OnClick = [this] { OpenAlarmWindow(); };
    AlarmImage->MakePressable(tr("Alarm"));
    lblAlarmTime = MakeLabel(this, QStringLiteral("lblAlarmTime"), pv::AlarmTimeCaption(AlarmTime), SmallFont());
    lblAlarmTime->setToolTip(tr("Alarm time"));
    lblAlarmTime->move(m_places.alarmTime);
    lblAlarmTime->adjustSize();
    ColourSmallLabel(lblAlarmTime);
    lblAlarmTime->installEventFilter(this);
    AlarmImage->setVisible(AlarmEnabled);
    lblAlarmTime->setVisible(AlarmEnabled);
    // The time first: the bell goes under it.
    KeepStackingOrder(lblAlarmTime);
    KeepStackingOrder(AlarmImage);
    return AlarmImage;
}

bool TfrmStick::AttachIconWanted() const
{
    return AttachmentNames && !AttachmentNames->isEmpty() && !AttachWindow;
}

pv::StickImage *TfrmStick::MakeAttachImage()
{
    if (AttachImage)
        return AttachImage;
    AttachImage = MakeDecorationImage(QStringLiteral("AttachImage"), StickerPicture::AttachImage, m_places.attachImage);
    AttachImage->OnClick = [this] { ShowAttachments(); };
    AttachImage->MakePressable(tr("Show attachments"));
    AttachImage->setVisible(AttachIconWanted());
    KeepStackingOrder(AttachImage);
    return AttachImage;
}

pv::StickImage *TfrmStick::MakeClipUp()
{
    if (imgclipup)
        return imgclipup;
    imgclipup = MakeDecorationImage(QStringLiteral("imgclipup"), StickerPicture::ClipUp, m_places.clipUp);
    imgclipup->setAccessibleName(tr("Attachments shown"));
    imgclipup->setVisible(bool(AttachWindow));
    KeepStackingOrder(imgclipup);
    return imgclipup;
}

QLabel *TfrmStick::MakeRemoteLabel()
{
    if (lblRemoteIP)
        return lblRemoteIP;
    lblRemoteIP = MakeLabel(this, QStringLiteral("lblRemoteIP"), m_remoteIP, SmallFont());
    lblRemoteIP->setToolTip(RemoteToolTip());
    lblRemoteIP->move(m_places.remoteIP);
    lblRemoteIP->adjustSize();
    ColourSmallLabel(lblRemoteIP);
    lblRemoteIP->installEventFilter(this);
    lblRemoteIP->setVisible(!m_remoteIP.isEmpty());
    KeepStackingOrder(lblRemoteIP);
    return lblRemoteIP;
}

QLabel *TfrmStick::MakeNewNoteLabel()
{
    if (lblNewNote)
        return lblNewNote;
    lblNewNote = MakeLabel(this, QStringLiteral("lblNewNote"), tr("New note:"),
                           FixedFont({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                                      QStringLiteral("Nimbus Sans")},
                                     11, true));
    lblNewNote->move(24, 4);
    lblNewNote->adjustSize();
    QPalette p = lblNewNote->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    lblNewNote->setPalette(p);
    lblNewNote->installEventFilter(this);
    lblNewNote->setVisible(m_newNoteShown);
    KeepStackingOrder(lblNewNote);
    return lblNewNote;
}

void TfrmStick::HideNewNoteLabel()
{
    m_newNoteShown = false;
    if (lblNewNote)
        lblNewNote->hide();
}

void TfrmStick::SetMemoText(const QString &text)
{
    if (Memo1)
        SetEditorText(text);
    else
        m_memoText = text;
}

void TfrmStick::SetEditorText(const QString &text)
{
    const QScopedValueRollback setting(m_settingMemoText, true);
    Memo1->setPlainText(text);
}

namespace {

// The example takes no keys, and a double click on it or its labels would
// start editing a note that goes nowhere.
class PreviewDeafness : public QObject
{
public:
    explicit PreviewDeafness(QWidget *sticker) : QObject(sticker), m_sticker(sticker) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            return watched == m_sticker;
        case QEvent::MouseButtonDblClick:
            return watched == m_sticker || watched->parent() == m_sticker;
        default:
            return false;
        }
    }

private:
    QWidget *m_sticker;
};

} // namespace

void TfrmStick::SetUpPreview()
{
    // The caption marks it as the example: it never joins the list of notes.
    setWindowTitle(pv::PreviewCaption);
    auto *deafness = new PreviewDeafness(this);
    installEventFilter(deafness);
    for (QLabel *label : findChildren<QLabel *>())
        label->installEventFilter(deafness);
    // Only the close button works; the system button shows greyed.
    btnSys->setEnabled(false);
    btnSys->move(4, btnSys->y());
    for (QWidget *button : std::initializer_list<QWidget *>{btnRoll, btnTop, btnSlide})
        button->hide();
    StickerPictures &pictures = StickerPictures::instance();
    btnClose->SetPictures(pictures.transparentPixmap(StickerPicture::BtnClose, 35),
                          pictures.opaquePixmap(StickerPicture::BtnClose, 35));
    MakeMemo();
}

void TfrmStick::FormDestroy()
{
    pv::StickerHost &host = m_context.Host;
    if (!IsPreview())
        host.StickerList().removeAll(this);
    // The hand cursor marks slid stickers: it goes with the last of them,
    // not only when one slides back.
    if (PosStatus == 2) {
        bool otherSlid = false;
        for (const TfrmStick *sticker : host.StickerList())
            otherSlid = otherSlid || (sticker != this && sticker->PosStatus == 2);
        if (!otherSlid)
            pv::SetHandCursor(false);
    }
    if (!SoundFile.isEmpty())
        host.StopSound();
    if (!IsPreview())
        host.StickersChanged();
}

// ---- Record fields ---------------------------------------------------------------

pv::NoteRecord TfrmStick::Record() const
{
    pv::NoteRecord r;
    r.Note = Note();
    r.FormStatus = FormStatus;
    r.PosStatus = PosStatus;
    r.VisibleStatus = VisibleStatus;
    r.Left = PosStatus == 2 ? SavedLeft : Left();
    r.Top = Top();
    r.Created = Created();
    r.ColorIndex = ColorIndex;
    r.ID = ID;
    r.AlphaBlend = AlphaBlend();
    r.Alarm.AlarmEnabled = AlarmEnabled;
    r.Alarm.AlarmTime = AlarmTime;
    r.Alarm.PlaySound = PlaySound;
    r.Alarm.SoundFile = SoundFile;
    r.Alarm.NoticeCount = NoticeCount;
    r.Alarm.ExpiredTime = ExpiredTime;
    r.Alarm.ScreenCenter = ScreenCenter;
    r.Alarm.BlinkIcon = BlinkIcon;
    r.ExpIndex = ExpIndex;
    r.RemoteIP = RemoteIP();
    // A note made here has no sender, whatever the hidden label's hint says.
    if (!r.RemoteIP.isEmpty())
        r.FromUser = FromUser();
    r.StayOnTop = StayOnTop();
    return r;
}

void TfrmStick::SetAlarm(const TAlarmRecord &alarm, int expIndex)
{
    SetAlarmEnabled(alarm.AlarmEnabled);
    SetAlarmTime(alarm.AlarmTime);
    ExpiredTime = alarm.ExpiredTime;
    NoticeCount = alarm.NoticeCount;
    ExpIndex = expIndex;
    ScreenCenter = alarm.ScreenCenter;
    BlinkIcon = alarm.BlinkIcon;
    SetSoundFile(alarm.SoundFile);
    PlaySound = alarm.PlaySound;
}

void TfrmStick::SetNote(const QString &note)
{
    m_note = note;
    m_textTop = 0;
    ShowNoteText();
    AccessibleNameChanged();
}

QString TfrmStick::AccessibleWindowName() const
{
    return pv::NoteWindowName(m_note, MC.body, Created());
}

void TfrmStick::AccessibleNameChanged()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString TfrmStick::ShownNote() const
{
    // The label shows line breaks as the platform draws them: LF only.
    if (!m_note.contains(QLatin1Char('\r')))
        return m_note;
    QString shown = m_note;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void TfrmStick::ShowNoteText()
{
    const QString shown = ShownNote();
    // Only what the label can show (a glyph is at least a pixel wide), with
    // a line to spare.
    const int lines = Label1->height() / std::max(1, QFontMetrics(Label1->font()).lineSpacing()) + 2;
    Label1->setText(pv::VisibleNoteText(m_textTop == 0 ? shown : shown.mid(m_textTop), lines, Label1->width() + 1));
    m_moreBelow.reset();
    update();
}

bool TfrmStick::NoteTextGoesOnBelow() const
{
    if (!m_moreBelow)
        m_moreBelow = pv::NoteTextGoesOnBelow(ShownNote(), m_textTop, Label1->font(), Label1->width(),
                                              Label1->height());
    return *m_moreBelow;
}

void TfrmStick::ScrollNoteText(int lines)
{
    const QString shown = ShownNote();
    const QFont font = Label1->font();
    const int width = Label1->width();
    int top = m_textTop;
    for (; lines > 0 && pv::NoteTextGoesOnBelow(shown, top, font, width, Label1->height()); --lines)
        top = pv::NextNoteLineStart(shown, top, font, width);
    for (; lines < 0 && top > 0; ++lines)
        top = pv::PreviousNoteLineStart(shown, top, font, width);
    if (top == m_textTop)
        return;
    m_textTop = top;
    ShowNoteText();
}

QString TfrmStick::Created() const
{
    return lblDateTime->text();
}

void TfrmStick::SetRemote(const QString &remoteIP, const QString &fromUser)
{
    m_remoteIP = remoteIP;
    m_fromUser = fromUser;
    if (remoteIP.isEmpty() && !lblRemoteIP)
        return;
    MakeRemoteLabel();
    lblRemoteIP->setText(remoteIP);
    lblRemoteIP->setToolTip(RemoteToolTip());
    lblRemoteIP->adjustSize();
    lblRemoteIP->setVisible(!remoteIP.isEmpty());
}

void TfrmStick::SetRemoteTrust(const QString &line)
{
    m_remoteTrust = line;
    if (lblRemoteIP)
        lblRemoteIP->setToolTip(RemoteToolTip());
}

QString TfrmStick::RemoteToolTip() const
{
    return pv::PlainToolTip(m_remoteTrust.isEmpty() ? m_fromUser : m_fromUser + QLatin1Char('\n') + m_remoteTrust);
}

void TfrmStick::SetAlphaBlend(bool on)
{
    m_alphaBlend = on;
    ApplyOpacity();
}

void TfrmStick::SetAlphaBlendValue(int value)
{
    m_alphaBlendValue = value & 0xFF;
    ApplyOpacity();
}

void TfrmStick::ApplyOpacity()
{
    setWindowOpacity(m_alphaBlend || OsLayerByHand ? m_alphaBlendValue / 255.0 : 1.0);
}

void TfrmStick::SetAlarmEnabled(bool flag)
{
    AlarmEnabled = flag;
    if (flag)
        MakeAlarmImage();
    if (AlarmImage) {
        AlarmImage->setVisible(flag);
        lblAlarmTime->setVisible(flag);
    }
    update();
}

void TfrmStick::SetAlarmTime(TDateTime t)
{
    AlarmTime = t;
    if (!lblAlarmTime)
        return; // made with the time's text
    lblAlarmTime->setText(pv::AlarmTimeCaption(t));
    lblAlarmTime->adjustSize();
}

void TfrmStick::SetSoundFile(const QString &path)
{
    SoundFile = path;
}


// ---- Pictures and colours ------------------------------------------------------------

void TfrmStick::SetBodyBitmap(const QImage &body)
{
    BodyBitmap = body;
    setMask(StickerPictures::instance().shapeOf(BodyBitmap));
    resize(BodyBitmap.size());
    update();
}

void TfrmStick::SetColorIndex(int hue)
{
    ColorIndex = hue;
    MC = pv::StickerSchemeFromBody(hue, BodyBitmap);
    ApplyScheme();
    AccessibleNameChanged();
}

void TfrmStick::ApplyScheme()
{
    QPalette window = palette();
    window.setColor(QPalette::Window, MC.body);
    setPalette(window);

    if (Memo1) {
        QPalette memo = Memo1->palette();
        memo.setColor(QPalette::Base, MC.body);
        memo.setColor(QPalette::Window, MC.body);
        Memo1->setPalette(memo);
    }

    QPalette band = lblCaption->palette();
    band.setColor(QPalette::Window, MC.captionColor);
    lblCaption->setPalette(band);

    for (QLabel *label : {lblDateTime, lblAlarmTime, lblRemoteIP})
        if (label)
            ColourSmallLabel(label);

    // The menu takes the colours when it next opens (style sheets are costly).
    m_menuStyled = false;
}

void TfrmStick::RecolourButtons(int hue)
{
    ButtonHue = hue;
    m_pictureHue = hue;
    const std::pair<pv::StickImage *, StickerPicture> buttons[] = {
        {btnSys, StickerPicture::BtnSys},         {btnTop, StickerPicture::BtnTop},
        {btnSlide, StickerPicture::BtnSlide},     {btnClose, StickerPicture::BtnClose},
        {btnRoll, StickerPicture::BtnRoll},       {AlarmImage, StickerPicture::AlarmImage},
        {AttachImage, StickerPicture::AttachImage},
    };
    for (const auto &[control, which] : buttons)
        if (control)
            control->SetPictures(which, hue);
}

void TfrmStick::SetNoteFont(const QFont &font, const QColor &colour)
{
    setFont(font);
    Label1->setFont(font);
    // A smaller font shows more lines.
    SetNote(m_note);
    QPalette label = Label1->palette();
    label.setColor(QPalette::WindowText, colour);
    Label1->setPalette(label);
    // An editor made later takes both from Label1.
    if (Memo1) {
        Memo1->setFont(font);
        QPalette memo = Memo1->palette();
        memo.setColor(QPalette::Text, colour);
        Memo1->setPalette(memo);
    }
}

void TfrmStick::ApplyShadow()
{
    if (m_context.Shadow)
        pv::RequestDropShadow(this, true);
}

void TfrmStick::CaptionButtonDown(pv::StickImage *button)
{
    button->SetTransparent(false);
}

void TfrmStick::CaptionButtonUp(pv::StickImage *button)
{
    button->SetTransparent(true);
}

void TfrmStick::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Drawn from the picture itself: a recoloured body is a 256-colour
    // picture shared by every hue, turned into screen pixels only here.
    if (!BodyBitmap.isNull()) {
        for (int y = 0; y < height(); y += BodyBitmap.height())
            for (int x = 0; x < width(); x += BodyBitmap.width())
                painter.drawImage(x, y, BodyBitmap);
    }
    if (PosStatus != 2) {
        PaintScrollMarks(painter);
        return;
    }
    if (FormStatus == 2)
        return;
    // A slid sticker writes its text upwards along the strip.
    const QString text = pv::StripText(Label1->text());
    if (text.isEmpty())
        return;
    const int y = height() - (AlarmImage && AlarmImage->isVisibleTo(this) ? 19 : 6);
    painter.setFont(VerticalFont);
    painter.setPen(MC.smallLabelColor);
    painter.translate(2, y);
    painter.rotate(-90);
    painter.drawText(QPointF(0, QFontMetricsF(VerticalFont).ascent()), text);
}

void TfrmStick::PaintScrollMarks(QPainter &painter)
{
    if (!Label1->isVisibleTo(this) || (Memo1 && Memo1->isVisibleTo(this)))
        return;
    const bool above = m_textTop > 0;
    const bool below = NoteTextGoesOnBelow();
    if (!above && !below)
        return;
    // Small arrows in the margin right of the text, in the colour of the
    // caption texts: up while text lies above, down while more follows.
    const QRect text = Label1->geometry();
    const int x = text.right() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(MC.smallLabelColor);
    if (above) {
        const QPoint up[] = {{x, text.top() + 6}, {x + 7, text.top() + 6}, {x + 3, text.top() + 2}};
        painter.drawPolygon(up, 3);
    }
    if (below) {
        const QPoint down[] = {{x, text.bottom() - 6}, {x + 7, text.bottom() - 6}, {x + 3, text.bottom() - 2}};
        painter.drawPolygon(down, 3);
    }
}

namespace pv {

QString StripText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 32)
            out.append(c);
    return out;
}

} // namespace pv
