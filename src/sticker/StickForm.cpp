#include "sticker/StickForm.h"

#include "common/AttachmentPrompts.h"
#include "common/ConfirmDialog.h"
#include "common/Help.h"
#include "common/ProgramCursor.h"
#include "common/WindowUtils.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/StickerLayout.h"
#include "core/Utils.h"
#include "sticker/StickerHost.h"
#include "sticker/WindowEffects.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QWindow>

#include <algorithm>
#include <optional>

using pv::StickerPicture;
using pv::StickerPictures;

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

// Width and height of the bell and paper clip pictures.
constexpr int kIconSize = 14;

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

// The sticker menu's images, decoded once for all stickers.
QIcon MenuIcon(int index)
{
    static QHash<int, QIcon> icons;
    auto it = icons.find(index);
    if (it == icons.end())
        it = icons.insert(index, pv::StickerMenuImage(index));
    return *it;
}

Qt::KeyboardModifiers ModifierSet(const QKeyEvent *event)
{
    return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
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
    lblCaption->setToolTip(QStringLiteral("Created"));
    lblCaption->setGeometry(2, 2, 154, 16);
    lblCaption->hide(); // shown while the sticker is the active window

    Label1 = MakeLabel(this, QStringLiteral("Label1"), QString(), font());
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(12, 25, 203, 114);

    btnSys = new pv::StickImage(this, QStringLiteral("btnSys"));
    btnSys->move(3, 2);

    // lblNewNote would lie here; it is made when the note first shows while new.

    lblDateTime = MakeLabel(this, QStringLiteral("lblDateTime"), QString(), small);
    lblDateTime->setToolTip(QStringLiteral("Created"));
    lblDateTime->move(22, 5);
    lblDateTime->hide();

    btnRoll = new pv::StickImage(this, QStringLiteral("btnRoll"));
    btnRoll->setToolTip(QStringLiteral("Roll Up/Down"));
    btnTop = new pv::StickImage(this, QStringLiteral("btnTop"));
    btnTop->setToolTip(QStringLiteral("Lift Up"));
    btnSlide = new pv::StickImage(this, QStringLiteral("btnSlide"));
    btnSlide->setToolTip(QStringLiteral("Slide"));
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
    lblAlarmTime = MakeLabel(this, QStringLiteral("lblAlarmTime"), pv::AlarmTimeCaption(AlarmTime), SmallFont());
    lblAlarmTime->setToolTip(QStringLiteral("Alarm time"));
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
    AttachImage->setVisible(AttachIconWanted());
    KeepStackingOrder(AttachImage);
    return AttachImage;
}

pv::StickImage *TfrmStick::MakeClipUp()
{
    if (imgclipup)
        return imgclipup;
    imgclipup = MakeDecorationImage(QStringLiteral("imgclipup"), StickerPicture::ClipUp, m_places.clipUp);
    imgclipup->setVisible(bool(AttachWindow));
    KeepStackingOrder(imgclipup);
    return imgclipup;
}

QLabel *TfrmStick::MakeRemoteLabel()
{
    if (lblRemoteIP)
        return lblRemoteIP;
    lblRemoteIP = MakeLabel(this, QStringLiteral("lblRemoteIP"), m_remoteIP, SmallFont());
    lblRemoteIP->setToolTip(pv::PlainToolTip(m_fromUser));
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
    lblNewNote = MakeLabel(this, QStringLiteral("lblNewNote"), QStringLiteral("New note:"),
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

QMenu *TfrmStick::MakeMenu()
{
    if (!PopupMenu1)
        CreatePopupMenu();
    return PopupMenu1;
}

void TfrmStick::CreatePopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char *name, const QString &caption, const QString &shortcut, int image) {
        QAction *action = PopupMenu1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) {
            // Shown in the menu only: the window's key handler acts on the keys.
            action->setShortcut(QKeySequence(shortcut));
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        if (image >= 0)
            action->setIcon(MenuIcon(image));
        return action;
    };
    auto separator = [this](const char *name) { PopupMenu1->addSeparator()->setObjectName(QString::fromLatin1(name)); };

    miAlarm = add("miAlarm", QStringLiteral("Alarm..."), QStringLiteral("Ctrl+A"), 6);
    miSend = add("miSend", QStringLiteral("Send..."), QStringLiteral("F9"), 11);
    separator("N4");
    Attach1 = add("Attach1", QStringLiteral("Attach..."), QString(), -1);
    ShowAttachments1 = add("ShowAttachments1", QStringLiteral("Show Attachments"), QString(), 10);
    separator("N2");
    miEdit = add("miEdit", QStringLiteral("Edit"), QStringLiteral("Ctrl+E"), 5);
    Hide1 = add("Hide1", QStringLiteral("Hide"), QStringLiteral("Ctrl+H"), 7);
    miNext = add("miNext", QStringLiteral("Next Note"), QString(), 9);
    miNext->setShortcut(QKeySequence(QStringLiteral("Alt+End")));
    miNext->setShortcutContext(Qt::WidgetShortcut);
    miNext->setShortcutVisibleInContextMenu(true);
    miSlide = add("miSlide", QStringLiteral("Slide"), QStringLiteral("Ctrl+S"), 0);
    miRollUp = add("miRollUp", QStringLiteral("Roll up/Down"), QStringLiteral("Ctrl+R"), 8);
    opScreen1 = add("opScreen1", QStringLiteral("Top Screen"), QStringLiteral("Ctrl+T"), 1);
    miStick = add("miStick", QStringLiteral("Normal"), QString(), 3);
    miTransparent = add("miTransparent", QStringLiteral("Transparent"), QString(), -1);
    miTransparent->setCheckable(true);
    separator("N3");
    Help1 = add("Help1", QStringLiteral("Help..."), QStringLiteral("F1"), -1);
    separator("N1");
    Close1 = add("Close1", QStringLiteral("Close"), QStringLiteral("Ctrl+Del"), 2);

    connect(miAlarm, &QAction::triggered, this, &TfrmStick::OpenAlarmWindow);
    connect(miSend, &QAction::triggered, this, &TfrmStick::SendSticker);
    connect(Attach1, &QAction::triggered, this, &TfrmStick::Attach1Click);
    connect(ShowAttachments1, &QAction::triggered, this, &TfrmStick::ShowAttachments);
    connect(miNext, &QAction::triggered, this, [this] { m_context.Host.ShowNextNote(this); });
    connect(miEdit, &QAction::triggered, this, [this] {
        SetFormStatus(1);
        SetEditState(1);
    });
    connect(Hide1, &QAction::triggered, this, [this] { SetVisibleStatus(1); });
    connect(miSlide, &QAction::triggered, this, [this] { SetPosStatus(PosStatus == 2 ? 1 : 2); });
    connect(miRollUp, &QAction::triggered, this, [this] { SetFormStatus(FormStatus == 2 ? 1 : 2); });
    connect(opScreen1, &QAction::triggered, this, &TfrmStick::LiftUp);
    connect(miStick, &QAction::triggered, this, &TfrmStick::ToggleOnTop);
    connect(miTransparent, &QAction::triggered, this, &TfrmStick::ToggleTransparent);
    connect(Help1, &QAction::triggered, this, [this] { ShowHelpTopic(this, pv::kMainHelpTopic, true); });
    connect(Close1, &QAction::triggered, this, &QWidget::close);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmStick::PopupMenu1Popup);
}

void TfrmStick::StyleMenu()
{
    if (m_menuStyled)
        return;
    m_menuStyled = true;
    // The menu in the sticker's colours: background, selection gradient and frame.
    PopupMenu1->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %5; padding: 2px; }"
                       "QMenu::item { padding: 3px 22px 3px 26px; color: black; }"
                       "QMenu::item:disabled { color: #8c8c8c; }"
                       "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2,"
                       " stop:1 %3); border: 1px solid %4; }"
                       "QMenu::separator { height: 1px; background: %5; margin: 3px 4px 3px 26px; }"
                       "QMenu::icon { padding-left: 4px; }")
            .arg(MC.menuColor.name(), MC.selectionColorStart.name(), MC.selectionColorStop.name(),
                 MC.selectionFrameColor.name(), MC.iconBarColorStart.name()));
}

void TfrmStick::PopupMenu1Popup()
{
    MakeMenu();
    StyleMenu();
    pv::StickerHost &host = m_context.Host;
    const pv::StickerWindowOpeners &windows = m_context.Windows;
    pv::StickerMenuInputs in;
    in.slid = PosStatus == 2;
    in.editing = EditState == 1;
    in.stayOnTop = StayOnTop();
    in.alphaBlend = AlphaBlend();
    in.osShadowCapable = OsShadowCapable;
    in.stickerCount = int(host.StickerList().size());
    in.networkEnabled = host.StickerSettings().NetworkEnabled;
    in.sendAvailable = bool(windows.RunSendDialog);
    in.attachmentsAvailable = bool(windows.OpenAttachments);
    const pv::StickerMenuEnabling e = pv::StickerMenuEnablingFor(in);
    miEdit->setEnabled(e.edit);
    miStick->setText(e.stickCaption);
    miStick->setIcon(MenuIcon(e.stickImage));
    miTransparent->setEnabled(e.transparentEnabled);
    miTransparent->setChecked(e.transparentChecked);
    miNext->setEnabled(e.next);
    miSend->setEnabled(e.send);
    ShowAttachments1->setEnabled(e.showAttachments);
}

void TfrmStick::PopupMenuAtButton()
{
    if (IsPreview())
        return;
    MakeMenu()->popup(mapToGlobal(QPoint(btnSys->x() - 3, btnSys->geometry().bottom() + 1)));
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
    // The label shows line breaks as the platform draws them: LF only.
    QString shown = note;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Only what the label can show (a glyph is at least a pixel wide), with
    // a line to spare.
    const int lines = Label1->height() / std::max(1, QFontMetrics(Label1->font()).lineSpacing()) + 2;
    Label1->setText(pv::VisibleNoteText(shown, lines, Label1->width() + 1));
    update();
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
    lblRemoteIP->setToolTip(pv::PlainToolTip(fromUser));
    lblRemoteIP->adjustSize();
    lblRemoteIP->setVisible(!remoteIP.isEmpty());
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
    if (PosStatus != 2 || FormStatus == 2)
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

// ---- Showing, activation, closing -----------------------------------------------------

void TfrmStick::showEvent(QShowEvent *event)
{
    if (m_newNoteShown)
        MakeNewNoteLabel();
    QWidget::showEvent(event);
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        FormShow();
    }
}

void TfrmStick::FormShow()
{
    if (FormStatus == 0)
        SetEditState(1);
    if (!OsLayerByHand) {
        const TSettingsRec &settings = m_context.Host.StickerSettings();
        SetAlphaBlend(settings.Transparent && AlphaBlend());
        SetAlphaBlendValue(settings.TransparentValue);
    }
}

void TfrmStick::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        ActivateMessageHandler(isActiveWindow());
}

void TfrmStick::ActivateMessageHandler(bool active)
{
    if (IsPreview())
        return;
    if (!active) {
        lblCaption->hide();
        if (EditState == 1)
            SetEditState(0);
    } else {
        lblCaption->show();
    }
}

void TfrmStick::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TfrmStick::CloseChildWindows(bool alarm, bool attach)
{
    if (alarm && AlarmWindow)
        AlarmWindow->close();
    if (attach && AttachWindow)
        AttachWindow->close();
}

bool TfrmStick::FormClose()
{
    CloseChildWindows(true, true);
    pv::StickerHost &host = m_context.Host;
    if (!host.IsClosing()) {
        TSettingsRec &settings = host.StickerSettings();
        if (settings.CloseNoteWithAlarm && AlarmEnabled && Now() < AlarmTime) {
            const QString time = lblAlarmTime ? lblAlarmTime->text() : pv::AlarmTimeCaption(AlarmTime);
            const QString question = QStringLiteral("Alarm is active! ") + time + QStringLiteral(" Close anyway?");
            if (!pv::ConfirmSwitchable(question, settings.CloseNoteWithAlarm, [&host](bool ask) {
                    host.WriteConfigurationBool(QStringLiteral("CloseNoteWithAlarm"), ask);
                }))
                return false;
        }
        if (settings.CloseNoteWithAttach && AttachmentNames && !AttachmentNames->isEmpty()) {
            if (!pv::ConfirmSwitchable(QStringLiteral("All attachment files will be deleted! Close anyway?"),
                                       settings.CloseNoteWithAttach, [&host](bool ask) {
                                           host.WriteConfigurationBool(QStringLiteral("CloseNoteWithAttach"), ask);
                                       }))
                return false;
        }
        // Only a folder that is the sticker's own: an empty or odd ID names none.
        // Never a folder that another open note still names.
        const QString folder = pv::AttachmentFolder(ID);
        bool shared = false;
        for (const TfrmStick *other : host.StickerList())
            shared = shared || (other != this && other->ID == ID);
        if (!folder.isEmpty() && !shared && QFileInfo(folder).isDir())
            DeleteFolder(folder);
    }
    return true;
}

// ---- Mouse ----------------------------------------------------------------------------

bool TfrmStick::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        FormMouseDown(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseMove:
        FormMouseMove(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease:
        EndDrag();
        return true;
    case QEvent::MouseButtonDblClick:
        // The labels lie over the window: a double click on them is one on the window.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            FormDblClick();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void TfrmStick::mousePressEvent(QMouseEvent *event)
{
    FormMouseDown(event);
}

void TfrmStick::mouseMoveEvent(QMouseEvent *event)
{
    FormMouseMove(event);
}

void TfrmStick::mouseReleaseEvent(QMouseEvent *)
{
    EndDrag();
}

void TfrmStick::EndDrag()
{
    m_dragStart.reset();
    m_movingByHand = false;
}

void TfrmStick::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        FormDblClick();
}

void TfrmStick::FormMouseDown(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (!IsPreview())
            MakeMenu()->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (PosStatus == 2) {
        SetPosStatus(1);
        return;
    }
    // The drag starts once the mouse moves, so that a double click still arrives.
    m_dragStart = event->globalPosition().toPoint();
    m_dragOrigin = pos();
    m_movingByHand = false;
}

void TfrmStick::FormMouseMove(QMouseEvent *event)
{
    if (!m_dragStart || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint now = event->globalPosition().toPoint();
    if (!m_movingByHand) {
        if ((now - *m_dragStart).manhattanLength() < QApplication::startDragDistance())
            return;
        // The window manager moves the window when it can.
        if (windowHandle() && windowHandle()->startSystemMove()) {
            m_dragStart.reset();
            return;
        }
        m_movingByHand = true;
    }
    move(m_dragOrigin + (now - *m_dragStart));
}

void TfrmStick::FormDblClick()
{
    m_dragStart.reset();
    if (FormStatus == 2) {
        SetFormStatus(1);
        return;
    }
    SetFormStatus(1);
    SetEditState(1);
}

void TfrmStick::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    MoveMessageHandler();
}

void TfrmStick::MoveMessageHandler()
{
    if (auto *alarm = dynamic_cast<pv::StickerFollower *>(AlarmWindow.data()))
        alarm->FollowSticker();
    else if (AlarmWindow && AlarmWindow->isVisible())
        AlarmWindow->move(x() - AlarmWindow->width() + (FormStatus == 2 ? pv::RollShiftPixels : 0), y());
    // An attachments window that places itself (under the sticker, or above
    // it near the bottom of the screen) is left to do so.
    if (AttachWindow && AttachWindow->isVisible() && !AttachWindow->property(pv::PlacesItselfProperty).toBool())
        AttachWindow->move(x(), y() + height());
}

void TfrmStick::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Memo1 is anchored on all four sides.
    if (Memo1 && !m_memoMargins.isNull())
        Memo1->setGeometry(QRect(QPoint(0, 0), size()).marginsRemoved(m_memoMargins));
}

// ---- Keys -------------------------------------------------------------------------------

void TfrmStick::keyPressEvent(QKeyEvent *event)
{
    if (!FormKeyDown(event))
        QWidget::keyPressEvent(event);
}

bool TfrmStick::FormKeyDown(QKeyEvent *event)
{
    if (!isVisible())
        return false;
    using Command = pv::StickerKeyCommand;
    switch (pv::StickerKeyCommandFor(event->key(), event->modifiers())) {
    case Command::None:
        return false;
    case Command::Slide:
        SetPosStatus(PosStatus == 2 ? 1 : 2);
        return true;
    case Command::Alarm:
        OpenAlarmWindow();
        return true;
    case Command::RollUpDown:
        SetFormStatus(FormStatus == 2 ? 1 : 2);
        return true;
    case Command::Edit:
        if (PosStatus != 2) {
            SetFormStatus(1);
            SetEditState(1);
        }
        return true;
    case Command::Hide:
        SetVisibleStatus(1);
        return false; // the editor commits its text too
    case Command::LiftUp:
        LiftUp();
        return true;
    case Command::Close:
        close();
        return true;
    case Command::Menu:
        PopupMenuAtButton();
        return true;
    case Command::NextNote:
        m_context.Host.ShowNextNote(this);
        return true;
    case Command::Send:
        SendSticker();
        return true;
    case Command::Help:
        CallHtmlHelp(this, HelpFilePath(), HH_HELP_CONTEXT, pv::StickerHelpTopic);
        return true;
    }
    return false;
}

void TfrmStick::Memo1KeyDown(QKeyEvent *event, bool &handled)
{
    const Qt::KeyboardModifiers mods = ModifierSet(event);
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        handled = true;
        if (mods == Qt::ControlModifier) {
            // Ctrl+Enter is the one way to a new line.
            Memo1->textCursor().insertBlock();
            Memo1->ensureCursorVisible();
            return;
        }
        SetEditState(0);
        SetFormStatus(1);
        SetEditState(0);
        m_context.Host.RefreshManager();
        return;
    }
    if (key == Qt::Key_Escape) {
        handled = true;
        SetEditorText(Note());
        SetEditState(0);
        Memo1->hide();
        if (Note().isEmpty())
            close();
        else
            SetFormStatus(1);
        return;
    }
    if (mods.testFlag(Qt::ControlModifier) && key == Qt::Key_H) {
        handled = true;
        SetEditState(0);
        SetVisibleStatus(1);
    }
}

void TfrmStick::Memo1Change()
{
    if (!Memo1 || !RefuseTooLongText())
        return;
    const int selStart = Memo1->SelStart();
    const int lineHeight = QFontMetrics(font()).height();
    const bool wants = pv::MemoWantsScrollBar(lineHeight, Memo1->document()->blockCount(), Memo1->height());
    Memo1->setVerticalScrollBarPolicy(wants ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    Memo1->SetSelStart(selStart);
}

// A note the store could not keep whole is refused here, at the edit that
// makes it too long, rather than cut without a word at the next start.
bool TfrmStick::RefuseTooLongText()
{
    if (!Memo1)
        return true;
    const QString text = Memo1->toPlainText();
    // The program's own texts (a note being opened for editing, Esc's revert)
    // are never refused, and an edit that does not grow the text is kept, so
    // a note that came too long (from another computer) can be shortened.
    if (m_settingMemoText || pv::NoteFitsStore(text) || text.size() <= m_lastFittingText.size()) {
        m_lastFittingText = text;
        return true;
    }
    const int selStart = Memo1->SelStart();
    {
        const QSignalBlocker blocker(Memo1);
        Memo1->setPlainText(m_lastFittingText);
        Memo1->SetSelStart(std::min(selStart, int(m_lastFittingText.size())));
    }
    if (!m_tooLongBox) {
        m_tooLongBox = new QMessageBox(QMessageBox::Warning, ProductTitle(), pv::NoteTooLongMessage, QMessageBox::Ok,
                                       this);
        m_tooLongBox->setObjectName(QStringLiteral("NoteTooLongBox"));
        m_tooLongBox->setWindowFlag(Qt::WindowStaysOnTopHint); // over its note
        m_tooLongBox->setAttribute(Qt::WA_DeleteOnClose);
        m_tooLongBox->open();
    }
    return false;
}

// ---- Editing ----------------------------------------------------------------------------

void TfrmStick::SetEditState(int state)
{
    if (state == 0)
        EndEdit();
    else if (state == 1)
        BeginEdit();
    EditState = quint8(state);
}

void TfrmStick::BeginEdit()
{
    MakeMemo();
    Memo1->show();
    Memo1->raise();
    Memo1->clear();
    QString text = Note();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    SetEditorText(text);
    Memo1->SetSelStart(int(Memo1->toPlainText().size()));
    Memo1->setFocus(Qt::OtherFocusReason);
}

void TfrmStick::EndEdit()
{
    QString text = m_memoText;
    if (Memo1)
        text = Memo1->Text();
    else
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n")); // as the editor gives it
    if (text != pv::UneditedMarker)
        SetNote(text);
    m_lastFittingText.clear();
    if (Memo1)
        Memo1->hide();
    lblDateTime->show();
    HideNewNoteLabel();
}

// ---- States -----------------------------------------------------------------------------

void TfrmStick::SetFormStatus(int state)
{
    if (Memo1)
        Memo1->hide();
    if (state == 1) {
        RollDown();
    } else if (state == 2) {
        CloseChildWindows(false, true);
        RollUp();
    }
    CloseChildWindows(true, false);
    FormStatus = quint8(state);
}

void TfrmStick::RollUp()
{
    if (FormStatus == 2)
        return;
    const TSettingsRec &settings = m_context.Host.StickerSettings();
    StickerPictures &pictures = StickerPictures::instance();
    const QImage rolled = settings.MultiColor ? pictures.recoloured(StickerPicture::RollBody, ColorIndex)
                                              : pictures.original(StickerPicture::RollBody);
    BodyBitmap = rolled;
    setMask(StickerPictures::instance().shapeOf(BodyBitmap));
    Label1->hide();
    HideNewNoteLabel();
    lblDateTime->show();
    if (FormStatus != 0)
        move(x() - pv::RollShiftPixels, y());
    SetEditState(0);
    resize(BodyBitmap.size());
    ArrangeDecorations(Layout::Rolled);
    update();
}

void TfrmStick::RollDown()
{
    if (FormStatus == 2) {
        const TSettingsRec &settings = m_context.Host.StickerSettings();
        StickerPictures &pictures = StickerPictures::instance();
        BodyBitmap = settings.MultiColor ? pictures.recoloured(StickerPicture::FullBody, ColorIndex)
                                         : pictures.original(StickerPicture::FullBody);
            setMask(StickerPictures::instance().shapeOf(BodyBitmap));
        Label1->setVisible(PosStatus != 2);
        move(x() + pv::RollShiftPixels, y());
        resize(BodyBitmap.size());
        ArrangeDecorations(Layout::Full);
        update();
    }
    HideNewNoteLabel();
    lblDateTime->show();
}

void TfrmStick::ArrangeCaptionButtons()
{
    const pv::CaptionButtonLefts lefts = pv::ArrangeCaptionButtonLefts(width(), btnClose->width(), btnSlide->width(),
                                                                       btnTop->width(), btnRoll->width());
    btnClose->move(lefts.close, btnClose->y());
    btnSlide->move(lefts.slide, btnSlide->y());
    btnTop->move(lefts.top, btnTop->y());
    btnRoll->move(lefts.roll, btnRoll->y());
}

void TfrmStick::ArrangeDecorations(Layout layout)
{
    ArrangeCaptionButtons();
    Label1->resize(width() - Label1->x() - 5, Label1->height());
    // The places count for decorations not made yet too.
    DecorationPlaces &at = m_places;
    if (layout == Layout::Rolled) {
        btnSys->move(16, btnSys->y());
        const int top = btnRoll->y() + 2;
        at.attachImage = QPoint(btnRoll->x() - kIconSize - 2, top);
        at.alarmImage = QPoint(at.attachImage.x() - kIconSize - 2, top);
    } else {
        btnSys->move(3, btnSys->y());
        at.alarmImage = QPoint(4, height() - kIconSize - 3);
        at.attachImage = QPoint(at.alarmImage.x() + kIconSize + 1, at.alarmImage.y());
        at.alarmTime.setY(at.alarmImage.y() + 2);
        at.remoteIP.setY(at.alarmImage.y() + 2);
    }
    const std::pair<QWidget *, QPoint> placed[] = {
        {AlarmImage, at.alarmImage}, {AttachImage, at.attachImage}, {lblAlarmTime, at.alarmTime},
        {lblRemoteIP, at.remoteIP},
    };
    for (const auto &[widget, place] : placed)
        if (widget)
            widget->move(place);
    lblDateTime->move(btnSys->x() + btnSys->width() + 4, lblDateTime->y());
    lblCaption->move(btnSys->x() - 1, lblCaption->y());
    lblCaption->resize(btnRoll->x() - 2, lblCaption->height());
}

void TfrmStick::SetPosStatus(int state)
{
    if (Memo1)
        Memo1->hide();
    if (state == 1) {
        SlideBack();
    } else if (state == 2) {
        CloseChildWindows(true, true);
        SlideOut();
    }
    PosStatus = quint8(state);
}

void TfrmStick::MoveWindowTo(const QRect &r)
{
    setGeometry(r);
    if (isVisible())
        repaint();
}

void TfrmStick::SlideOut()
{
    if (PosStatus == 2)
        return;
    const bool blended = AlphaBlend();
    SetAlphaBlend(false);
    HideNewNoteLabel();
    lblDateTime->show();
    for (pv::StickImage *button : {btnSys, btnRoll, btnTop, btnSlide, btnClose})
        button->hide();
    // The hand cursor stays for the whole program until any sticker slides back.
    pv::SetHandCursor(true);
    SetEditState(0);
    SavedLeft = x();
    const int screenWidth = pv::ScreenSize().width();
    for (const QRect &step : pv::SlideOutSteps(geometry(), screenWidth))
        MoveWindowTo(step);
    btnSys->show();
    Label1->hide();
    MoveWindowTo(pv::SlidOutGeometry(y(), screenWidth, BodyBitmap.height()));
    if (blended)
        SetAlphaBlend(true);
}

void TfrmStick::SlideBack()
{
    if (PosStatus != 2)
        return;
    const bool blended = AlphaBlend();
    SetAlphaBlend(false);
    for (pv::StickImage *button : {btnRoll, btnTop, btnSlide, btnClose})
        button->show();
    for (const QRect &step : pv::SlideBackSteps(geometry(), SavedLeft, BodyBitmap.width()))
        MoveWindowTo(step);
    if (FormStatus != 2)
        Label1->show();
    pv::SetHandCursor(false);
    MoveWindowTo(pv::SlidBackGeometry(y(), SavedLeft, BodyBitmap.width(), height()));
    if (blended)
        SetAlphaBlend(true);
}

void TfrmStick::SetVisibleStatus(int state)
{
    // Hiding a shown note towards the tray already tells the host.
    bool told = false;
    if (state == 0) {
        show();
        raise();
    } else if (state == 1) {
        CloseChildWindows(true, true);
        told = isVisible();
        m_context.Host.HideNoteToTray(this);
    }
    const bool changed = VisibleStatus != quint8(state);
    VisibleStatus = quint8(state);
    // Whoever shows or hides a note (an alarm, the balloon, the tray), the
    // tray hint must count it right.
    if (changed && !told && !IsPreview() && m_context.Host.StickerList().contains(this))
        m_context.Host.StickerVisibilityChanged(this);
}

void TfrmStick::LiftUp()
{
    if (y() == 0)
        return;
    const bool blended = AlphaBlend();
    SetAlphaBlend(false);
    for (int top : pv::LiftUpSteps(y()))
        MoveWindowTo(QRect(QPoint(x(), top), size()));
    if (blended)
        SetAlphaBlend(true);
}

void TfrmStick::ToggleOnTop()
{
    const bool rolled = FormStatus == 2;
    if (rolled)
        SetFormStatus(0);
    SetStayOnTop(!StayOnTop());
    if (rolled)
        SetFormStatus(2);
}

bool TfrmStick::StayOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TfrmStick::SetStayOnTop(bool on)
{
    if (StayOnTop() == on)
        return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // A new native window: Qt puts the mask back; shadow, opacity and
    // visibility are set again here.
    ApplyShadow();
    ApplyOpacity();
    if (wasVisible)
        show();
}

void TfrmStick::ToggleTransparent()
{
    if (OsLayerByHand)
        return;
    SetAlphaBlend(!AlphaBlend());
    SetAlphaBlendValue(m_context.Host.StickerSettings().TransparentValue);
}

// ---- Commands -----------------------------------------------------------------------------

void TfrmStick::OpenAlarmWindow()
{
    if (AlarmWindow) {
        AlarmWindow->raise();
        AlarmWindow->activateWindow();
        return;
    }
    if (m_context.Windows.OpenAlarm)
        AlarmWindow = m_context.Windows.OpenAlarm(this);
}

void TfrmStick::ShowAttachments()
{
    const pv::StickerWindowOpeners &windows = m_context.Windows;
    if (!windows.OpenAttachments)
        return; // no attachments window in this program yet
    if (FormStatus == 2)
        SetFormStatus(1);
    if (!AttachWindow)
        AttachWindow = windows.OpenAttachments(this);
    else
        AttachWindow->show();
    if (!AttachWindow)
        return;
    AttachWindow->raise();
    MakeClipUp()->show();
    if (AttachImage)
        AttachImage->hide();
}

void TfrmStick::SendSticker()
{
    if (!m_context.Host.StickerSettings().NetworkEnabled)
        return;
    if (const auto &run = m_context.Windows.RunSendDialog)
        run(this);
}

void TfrmStick::Attach1Click()
{
    // A sticker without an identifier (the settings preview) has no folder.
    const QString folder = pv::AttachmentFolder(ID);
    if (folder.isEmpty())
        return;
    const QStringList files = m_context.Host.ChooseAttachFiles(this);
    if (files.isEmpty())
        return;
    if (!AttachmentNames)
        AttachmentNames = QStringList();
    QPointer<TfrmStick> self(this);
    for (const QString &file : files) {
        const pv::StickerAttachments store{folder, *AttachmentNames, [this] { UpdateAttachIcon(); }, this};
        const pv::AddResult result = pv::AttachFile(store, file, pv::CurrentAttachPrompts());
        // A question, an error box or the packing may have let the sticker
        // close meanwhile; a cancel ends the whole "Attach...".
        if (!self || result == pv::AddResult::Cancelled)
            return;
        const bool stored = result == pv::AddResult::Stored;
        const pv::StickerWindowOpeners &windows = m_context.Windows;
        if (stored && AttachWindow && windows.AttachmentAdded)
            windows.AttachmentAdded(AttachWindow, file);
    }
}

void TfrmStick::UpdateAttachIcon()
{
    if (AttachIconWanted())
        MakeAttachImage()->show();
    else if (AttachImage)
        AttachImage->hide();
}

// ---- Caption buttons ------------------------------------------------------------------

void TfrmStick::btnRollClick()
{
    SetFormStatus(FormStatus == 2 ? 1 : 2);
}

void TfrmStick::btnTopClick()
{
    LiftUp();
}

void TfrmStick::btnSlideClick()
{
    SetPosStatus(PosStatus == 2 ? 1 : 2);
    if (FormStatus != 2)
        SetFormStatus(1);
}

void TfrmStick::btnCloseClick()
{
    close();
}

// ---- Making stickers --------------------------------------------------------------------

namespace {

// Pictures in the sticker's hue: body (when multi-colour) and buttons.
int ApplyHue(TfrmStick *sticker, int colorIndex, bool multiColor)
{
    if (multiColor) {
        sticker->SetBodyBitmap(StickerPictures::instance().recoloured(StickerPicture::FullBody, colorIndex));
        sticker->SetColorIndex(colorIndex);
    } else {
        sticker->SetColorIndex(0);
    }
    const int hue = pv::ButtonHue(colorIndex, multiColor);
    sticker->RecolourButtons(hue);
    return hue;
}

// Taken: an open sticker has it, or a folder of that name exists (it may
// hold the attachments of a note that is not open).
bool StickerIDTaken(const QList<TfrmStick *> &stickers, const QString &id)
{
    for (const TfrmStick *other : stickers)
        if (other->ID == id)
            return true;
    const QString folder = pv::AttachmentFolder(id);
    return !folder.isEmpty() && QFileInfo::exists(folder);
}

bool OpenStickerHasID(const QList<TfrmStick *> &stickers, const QString &id)
{
    for (const TfrmStick *other : stickers)
        if (other->ID == id)
            return true;
    return false;
}

// A note whose stored ID another open note already has gets the next free
// ID and its own copy of the shared folder's files, so closing either one
// never removes the other's attachments.
QString SplitSharedID(const QList<TfrmStick *> &stickers, const QString &id)
{
    const QString fresh = pv::FirstFreeStickerID(id, [&stickers](const QString &taken) {
        return StickerIDTaken(stickers, taken);
    });
    const QString from = pv::AttachmentFolder(id);
    const QString to = pv::AttachmentFolder(fresh);
    if (!from.isEmpty() && !to.isEmpty() && QFileInfo(from).isDir()) {
        QDir().mkpath(to);
        const QDir source(from);
        for (const QString &name : source.entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::copy(source.filePath(name), QDir(to).filePath(name));
    }
    return fresh;
}

} // namespace

TfrmStick *NewSticker(pv::StickerContext &context, QPoint origin)
{
    pv::StickerHost &host = context.Host;
    const TSettingsRec &settings = host.StickerSettings();
    auto *sticker = new TfrmStick(context);
    const QPoint place = sticker->pos();
    sticker->SetNote(QString());
    pv::DrawAnimatedRects(QRect(origin, QSize(0, 0)), sticker->geometry());
    ApplyHue(sticker, settings.MultiColor ? 5 * pv::Random(52) : 0, settings.MultiColor);
    if (sticker->ID.isEmpty())
        sticker->ID = pv::FirstFreeStickerID(pv::MakeStickerID(sticker->ColorIndex, Now()), [&host](const QString &id) {
            return StickerIDTaken(host.StickerList(), id);
        });
    sticker->move(place);
    sticker->SetVisibleStatus(0);
    sticker->activateWindow();
    host.StickerList().append(sticker);
    host.StickersChanged();
    return sticker;
}

TfrmStick *RestoreSticker(pv::StickerContext &context, const pv::NoteRecord &note)
{
    pv::StickerHost &host = context.Host;
    const TSettingsRec &settings = host.StickerSettings();
    auto *sticker = new TfrmStick(context);

    int hue = note.ColorIndex;
    if (settings.MultiColor && hue == -1)
        hue = pv::Random(255);
    ApplyHue(sticker, hue, settings.MultiColor);

    if (note.ID.isEmpty())
        sticker->ID = pv::FirstFreeStickerID(pv::MakeStickerID(sticker->ColorIndex, Now()), [&host](const QString &id) {
            return StickerIDTaken(host.StickerList(), id);
        });
    else
        sticker->ID = OpenStickerHasID(host.StickerList(), note.ID) ? SplitSharedID(host.StickerList(), note.ID) : note.ID;
    if (!note.RemoteIP.isEmpty())
        sticker->SetRemote(note.RemoteIP, note.FromUser);

    sticker->AttachmentNames = pv::FolderFileNames(pv::AttachmentFolder(sticker->ID));
    sticker->UpdateAttachIcon();

    // Stored states outside their value sets read as the ordinary ones.
    const int formStatus = note.FormStatus >= 0 && note.FormStatus <= 2 ? note.FormStatus : 1;
    const int posStatus = note.PosStatus == 2 ? 2 : 1;
    const int visibleStatus = note.VisibleStatus == 1 ? 1 : 0;
    sticker->SetFormStatus(formStatus);
    sticker->SetPosStatus(posStatus);

    sticker->SetNote(note.Note);
    sticker->SetMemoText(pv::UneditedMarker);
    sticker->SavedLeft = note.Left;

    const QSize screen = pv::ScreenSize();
    sticker->move(sticker->x(), pv::RestoredEdge(note.Top, screen.height(), sticker->height()));
    if (posStatus != 2)
        sticker->move(pv::RestoredEdge(note.Left, screen.width(), sticker->width()), sticker->y());

    sticker->HideNewNoteLabel();
    if (!note.Created.isEmpty()) {
        sticker->lblDateTime->setText(note.Created);
        sticker->lblDateTime->adjustSize();
    }
    sticker->setWindowTitle(sticker->lblDateTime->text());
    sticker->lblDateTime->show();

    sticker->SetAlphaBlend(note.AlphaBlend && !OsLayerByHand);
    sticker->SetAlarm(note.Alarm, note.ExpIndex);

    sticker->SetVisibleStatus(visibleStatus);
    host.StickerList().append(sticker);
    return sticker;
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
