/*
 * Builds the settings dialog and moves values between its controls and the settings record.
 * SetControlValues fills the controls and applies the enabling rules; ControlValues reads them
 * back into a plain struct, which is checked and made into a record when OK is pressed. An example
 * sticker follows the font and translucency controls, and goes when the dialog closes.
 * ShowSettings keeps the needed order: sticker prepared, dialog shown, sticker placed. Storing,
 * sounds and hot keys are reached through callbacks in the context. Two field types for key
 * combinations and colours are defined here as well.
 */
#include "settings/SettingsDialog.h"

#include "common/Dialogs.h"
#include "common/GradientLabel.h"
#include "common/Help.h"
#include "core/Colour.h"
#include "core/Globals.h"
#include "core/Utils.h"
#include "platform/Autostart.h"
#include "sticker/StickForm.h"
#include "sticker/StickerPictures.h"
#include "sticker/WindowEffects.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>


namespace {

// The size field takes digits and "." however the text arrives (typed,
// pasted, dropped); the key filter already drops other typed characters.
class FontSizeValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Answers Acceptable or Invalid and never Intermediate, so the line edit takes back an edit at
    // once when the text no longer fits. Whether the number is a usable size is decided later, by
    // FontSizeFromText.
    State validate(QString &input, int &) const override
    {
        return pv::FontSizeTextAccepted(input) ? Acceptable : Invalid;
    }
};

} // namespace

namespace pv {

// ---- HotKeyEdit ---------------------------------------------------------------------

HotKeyEdit::HotKeyEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // The text is just a picture of m_shortCut. Menu and input method are turned off because they
    // could put in text that stands for no key combination.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    ShowValue();
}

// Empty combinations are brought to one form first, so going from one kind of empty to another is
// no change and sends no signal. The text is written even when the value is the same, because a
// partial combination may be on show. The signal comes last, when value and text already agree.
void HotKeyEdit::SetShortCut(TShortCut shortCut)
{
    if (IsEmptyShortCut(shortCut))
        shortCut = TShortCut();
    const bool changed = shortCut != m_shortCut;
    m_shortCut = shortCut;
    ShowValue();
    if (changed)
        emit shortCutChanged(m_shortCut);
}

void HotKeyEdit::ShowValue()
{
    const QString text = ShortCutToText(m_shortCut);
    setText(text.isEmpty() ? tr("None") : text);
    end(false);
}

bool HotKeyEdit::event(QEvent *event)
{
    // Every combination comes here as a key press, not as a shortcut of the dialog.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is dropped here and in keyPressEvent alike, so a digit counts the same
        // from the keypad and the main row. Both places must build the combination in the same
        // way, or a key claimed here would be judged differently when it arrives.
        const QKeyCombination combination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
        if (HotKeyEditActionFor(combination) != HotKeyEditAction::Pass) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

// Sorts each key press into one of four actions by HotKeyEditActionFor. QLineEdit's own handler is
// not called, so typing cannot edit the text directly.
void HotKeyEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QKeyCombination combination(mods, Qt::Key(event->key()));
    switch (HotKeyEditActionFor(combination)) {
    case HotKeyEditAction::Record:
        SetShortCut(combination);
        break;
    case HotKeyEditAction::Clear:
        SetShortCut(TShortCut());
        break;
    case HotKeyEditAction::Pass:
        // An ignored key press goes on to the parent widget, so the dialog can still act on it.
        event->ignore();
        return;
    case HotKeyEditAction::Partial:
        if (IsEmptyShortCut(combination)) {
            // Only modifiers so far.
            setText(PartialHotKeyText(mods));
        } else {
            // A key was pressed that cannot be recorded in this combination, so the stored value
            // takes the place of any partial text.
            ShowValue();
        }
        break;
    }
    event->accept();
}

void HotKeyEdit::keyReleaseEvent(QKeyEvent *event)
{
    // While some modifier is still held, the partial text stays. After Ctrl+Shift it is the
    // release of the last of the two that brings back the stored value. A combination just
    // recorded is simply shown again.
    if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        == Qt::NoModifier)
        ShowValue();
    event->accept();
}

void HotKeyEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    emit focusChanged(true);
}

void HotKeyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // If the focus leaves while modifiers are held, their release goes to another widget, so the
    // partial text is replaced here.
    ShowValue();
    emit focusChanged(false);
}

// ---- ColorEdit ------------------------------------------------------------------------

namespace {

// One entry of the colour menu. The name is shown as it stands, without translation, and also
// makes the action's object name, such as "colourNavy".
struct NamedColour {
    const char *name;
    QRgb rgb;
};

// The common colours of the picker's menu.
constexpr NamedColour kColours[] = {
    {"Black", qRgb(0, 0, 0)},         {"Maroon", qRgb(128, 0, 0)},     {"Green", qRgb(0, 128, 0)},
    {"Olive", qRgb(128, 128, 0)},     {"Navy", qRgb(0, 0, 128)},       {"Purple", qRgb(128, 0, 128)},
    {"Teal", qRgb(0, 128, 128)},      {"Gray", qRgb(128, 128, 128)},   {"Silver", qRgb(192, 192, 192)},
    {"Red", qRgb(255, 0, 0)},         {"Lime", qRgb(0, 255, 0)},       {"Yellow", qRgb(255, 255, 0)},
    {"Blue", qRgb(0, 0, 255)},        {"Fuchsia", qRgb(255, 0, 255)},  {"Aqua", qRgb(0, 255, 255)},
    {"White", qRgb(255, 255, 255)},
};

QPixmap Swatch(const QColor &colour, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and height. For
    // a 16 by 16 swatch the rectangle is 15 by 15, and the frame then ends exactly at the pixmap's
    // edge.
    painter.fillRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1), colour);
    painter.setPen(Qt::darkGray);
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    return pixmap;
}

} // namespace

ColorEdit::ColorEdit(QWidget *parent)
    : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ColorMenu"));
    auto add = [this, menu](const QString &name, const QColor &colour) {
        QAction *action = menu->addAction(QIcon(Swatch(colour, QSize(16, 16))), name);
        action->setObjectName(QStringLiteral("colour") + name);
        // The colour is captured by value, as the references passed to add are gone when the
        // action is triggered.
        connect(action, &QAction::triggered, this, [this, colour] { SetColor(colour); });
    };
    add(tr("Default"), ToQColor(DefaultFontColor));
    menu->addSeparator();
    for (const NamedColour &c : kColours)
        add(QString::fromLatin1(c.name), QColor(c.rgb));
    menu->addSeparator();
    QAction *custom = menu->addAction(tr("Custom..."));
    custom->setObjectName(QStringLiteral("colourCustom"));
    connect(custom, &QAction::triggered, this, [this] {
        // A colour made this way is invalid. It stays so when the dialog is cancelled, and the
        // current colour is then kept.
        QColor chosen;
        if (ChooseCustom) {
            chosen = ChooseCustom(this, m_color);
        } else {
            QColorDialog dialog(m_color, this);
            dialog.setWindowTitle(tr("Color"));
            if (pv::ExecAboveNotes(dialog) == QDialog::Accepted)
                chosen = dialog.selectedColor();
        }
        if (chosen.isValid())
            SetColor(chosen);
    });
    setMenu(menu);
    // Called last, so the button has its swatch and text from the start. Listeners connect after
    // construction and do not hear this first change.
    SetColor(ToQColor(DefaultFontColor));
}

void ColorEdit::SetColor(const QColor &color)
{
    // Transparency is dropped: a half-transparent red becomes plain red. The icon test below lets
    // the very first call through even if m_color already equals the colour, since otherwise the
    // button would stay without a swatch.
    const QColor opaque = QColor(color.rgb());
    if (opaque == m_color && !icon().isNull())
        return;
    m_color = opaque;
    UpdateSwatch();
    emit colorChanged(m_color);
}

void ColorEdit::UpdateSwatch()
{
    // Falls back to the hex form when the table has no such colour: (0, 0, 128) reads "Navy",
    // (255, 128, 0) reads "#FF8000". The accessible description gets the same text, as the swatch
    // says nothing to a screen reader.
    QString name = m_color.name().toUpper();
    for (const NamedColour &c : kColours) {
        if (QColor(c.rgb) == m_color)
            name = QString::fromLatin1(c.name);
    }
    setIconSize(QSize(40, 14));
    setIcon(QIcon(Swatch(m_color, QSize(40, 14))));
    setText(name);
    setAccessibleDescription(name);
}

} // namespace pv

// ---- TfrmSettings -------------------------------------------------------------------------

namespace {

// The Make functions create a control at a fixed place with its object name set. The parent owns
// the control, so the dialog does not delete any of them itself.
QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text, const QRect &at)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(at);
    return label;
}

QCheckBox *MakeCheckBox(QWidget *parent, const QString &name, const QString &text, const QRect &at)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setGeometry(at);
    return box;
}

QSpinBox *MakeSpin(QWidget *parent, const QString &name, int minimum, int maximum, const QRect &at)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // The range also bounds setValue, so a stored value outside it is moved to the nearer end when
    // the dialog is filled.
    spin->setRange(minimum, maximum);
    spin->setSingleStep(1);
    spin->setGeometry(at);
    return spin;
}

QListWidget *MakeList(QWidget *parent, const QString &name, const QStringList &items, const QRect &at)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->addItems(items);
    list->setGeometry(at);
    return list;
}

QPixmap NotesPicture(bool multiColour)
{
    // Three small stickers: in three colours, or all in the design yellow.
    pv::StickerPictures &pictures = pv::StickerPictures::instance();
    QPixmap picture(276, 50);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int hues[] = {180, 85, 5};
    for (int i = 0; i < 3; ++i) {
        const QImage body = multiColour ? pictures.recoloured(pv::StickerPicture::FullBody, hues[i])
                                        : pictures.original(pv::StickerPicture::FullBody);
        // Each sticker fits a box of 62 by 44 and keeps its proportions. The boxes start at x =
        // 24, 104 and 184, so the last ends at 246 at most, inside the 276 pixels of the picture.
        QImage keyed = pv::KeyedTransparent(body).scaled(62, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(QPoint(24 + i * 80, 3), keyed);
    }
    return picture;
}

} // namespace

TfrmSettings::TfrmSettings(pv::SettingsContext context, QWidget *parent)
    // A fixed dialog; as a tool window it stays out of the taskbar like the
    // rest of the program, and it opens above the notes, which mostly stay on top.
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_context(std::move(context))
{
    setObjectName(QStringLiteral("frmSettings"));
    // Closing frees the dialog, so it has to be made with new. Code that keeps a pointer to it
    // across a close or a nested event loop needs a QPointer, as ShowSettings and OKBtnClick have.
    setAttribute(Qt::WA_DeleteOnClose);
    FormCreate();
}

TfrmSettings::~TfrmSettings()
{
    // The example goes with the dialog that made it.
    if (m_preview) {
        // The filter goes first, so that deleting the sticker cannot call eventFilter on a dialog
        // that is being destroyed.
        m_preview->removeEventFilter(this);
        delete m_preview.data();
    }
    // Gives the hot keys back if the dialog goes while a hot-key field has the focus. The delayed
    // check in HotKeyFocus would not do it, because its timer call is dropped together with the
    // dialog.
    if (m_hotKeysSuspended && m_context.SuspendHotKeys)
        m_context.SuspendHotKeys(false);
    // A sound tried out with the play button does not outlast the dialog. With an empty field
    // nothing is stopped.
    if (edWAVFile && !edWAVFile->text().isEmpty() && m_context.StopSound)
        m_context.StopSound();
}

const TSettingsRec &TfrmSettings::Settings() const
{
    // The dialog keeps no copy of the whole record; callers read it through the context.
    return m_context.Settings();
}

// Creates the controls first and fills them afterwards. SetControlValues touches controls of all
// five pages, so it has to come after the Create calls. The example sticker does not exist yet;
// the steps that serve it return early.
void TfrmSettings::FormCreate()
{
    // 1.
    setWindowTitle(tr("%1 Settings").arg(ProductTitle()));
    setFixedSize(ClientWidth, ClientHeight);
    m_font = Settings().Font;

    // Header: white, the icon and the gradient caption, two thin lines under it.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setGeometry(0, 0, ClientWidth, 34);
    header->setAutoFillBackground(true);
    {
        QPalette p = header->palette();
        p.setColor(QPalette::Window, Qt::white);
        header->setPalette(p);
    }
    imgHeader = new QLabel(header);
    imgHeader->setObjectName(QStringLiteral("imgHeader"));
    imgHeader->setGeometry(2, 1, 32, 32);
    imgHeader->setPixmap(pv::MenuImage(4).pixmap(32, 32));
    lSettings = new TGradientLabel(header);
    lSettings->setObjectName(QStringLiteral("lSettings"));
    lSettings->setGeometry(36, 0, 309, 34);
    lSettings->SetCaption(tr("Settings"));
    lSettings->SetAlignment(Qt::AlignHCenter);
    lSettings->SetDirection(fdLeftToRight);
    lSettings->SetBeginColor(Qt::white);
    lSettings->SetEndColor(palette().color(QPalette::Highlight));
    lSettings->SetMargine(5);
    {
        QFont f(QStringLiteral("Trebuchet MS"));
        f.setPointSize(14);
        f.setBold(true);
        lSettings->setFont(f);
        QPalette p = lSettings->palette();
        p.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
        lSettings->setPalette(p);
    }
    for (int i = 0; i < 2; ++i) {
        auto *line = new QFrame(this);
        line->setObjectName(QStringLiteral("Line%1").arg(i + 1));
        line->setGeometry(0, 34 + i, ClientWidth, 1);
        line->setAutoFillBackground(true);
        QPalette p = line->palette();
        const QColor inactive = palette().color(QPalette::Inactive, QPalette::Highlight);
        // lighter(100) returns the colour unchanged and lighter(150) a brighter one, so the lower
        // line looks like a fading edge of the upper.
        p.setColor(QPalette::Window, inactive.lighter(i == 0 ? 100 : 150));
        line->setPalette(p);
    }

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The tabs reach from y = 42 to 306, which leaves 8 pixels above the buttons at 314. Page
    // contents have fixed places too, so a change of this height has to be checked against each
    // page.
    PageControl1->setGeometry(8, 42, 329, 212 + 52);
    // All five tabs in the dialog's width, without scroll arrows.
    PageControl1->setUsesScrollButtons(false);
    PageControl1->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 4px 5px; margin-right: 1px; border: 1px solid palette(mid);"
        " border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px;"
        " background: palette(button); }"
        "QTabBar::tab:selected { background: palette(window); }"
        "QTabBar::tab:!selected { margin-top: 2px; }"));
    CreateGeneralPage();
    CreateFontPage();
    CreateScreenPage();
    CreateConfirmationsPage();
    CreateNetworkPage();
    PageControl1->setCurrentIndex(0);

    auto button = [this](const QString &name, const QString &text, const QRect &at) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(at);
        // In a QDialog an auto-default button takes over Enter while it has the focus. Turning
        // that off leaves Enter with OK, which is made the default below.
        b->setAutoDefault(false);
        return b;
    };
    btnReset = button(QStringLiteral("btnReset"), tr("Defaults..."), QRect(8, 314, 85, 25));
    OKBtn = button(QStringLiteral("OKBtn"), tr("OK"), QRect(102, 314, 75, 25));
    OKBtn->setDefault(true);
    CancelBtn = button(QStringLiteral("CancelBtn"), tr("Cancel"), QRect(182, 314, 75, 25));
    btnHelp = button(QStringLiteral("btnHelp"), tr("Help"), QRect(262, 314, 75, 25));
    connect(btnReset, &QPushButton::clicked, this, &TfrmSettings::btnResetClick);
    connect(OKBtn, &QPushButton::clicked, this, &TfrmSettings::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmSettings::CancelBtnClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmSettings::HelpRequest);

    // 2. Translucency and shadows only where the system can show them.
    // 3. and 4.: the controls from the settings in force, then their rules.
    const bool runAtStartup = m_context.IsRunAtStartup ? m_context.IsRunAtStartup() : IsRunAtStartup();
    SetControlValues(pv::ControlValuesFrom(Settings(), runAtStartup));

    // 5. Centred on the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // The full screen area is used, panels included. On a second monitor arrangement the
        // primary screen may not begin at 0, hence the added s.x() and s.y().
        const QRect s = screen->geometry();
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
}

void TfrmSettings::CreateGeneralPage()
{
    // Made without a parent: addTab at the end hands the page to the tab widget, which then owns
    // it and its controls.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsGeneral"));
    QLabel *hotKeyLabel =
        MakeLabel(page, QStringLiteral("Label1"), tr("New Note Hot key:"), QRect(10, 12, 120, 18));
    RzHotKeyEdit1 = new pv::HotKeyEdit(page);
    RzHotKeyEdit1->setAccessibleName(tr("New note hot key"));
    // The buddy gives the label's shortcut letter, if a translation sets one, a field to move the
    // focus to. The other pages do the same with their labels.
    hotKeyLabel->setBuddy(RzHotKeyEdit1);
    RzHotKeyEdit1->setObjectName(QStringLiteral("RzHotKeyEdit1"));
    RzHotKeyEdit1->setGeometry(134, 10, 170, 22);
    QLabel *managerKeyLabel =
        MakeLabel(page, QStringLiteral("Label2"), tr("Manager Hot key:"), QRect(10, 40, 120, 18));
    RzHotKeyEdit2 = new pv::HotKeyEdit(page);
    RzHotKeyEdit2->setAccessibleName(tr("Manager hot key"));
    managerKeyLabel->setBuddy(RzHotKeyEdit2);
    RzHotKeyEdit2->setObjectName(QStringLiteral("RzHotKeyEdit2"));
    RzHotKeyEdit2->setGeometry(134, 38, 170, 22);
    // Starting with the desktop session: the autostart entry.
    CheckBox1 = MakeCheckBox(page, QStringLiteral("CheckBox1"), tr("Run at Desktop Startup"),
                             QRect(10, 70, 294, 20));
    CheckBox1->setToolTip(tr("Start Pinvale when you log in to the desktop"));
    CheckBox2 = MakeCheckBox(page, QStringLiteral("CheckBox2"), tr("Auto Save Notes"),
                             QRect(10, 94, 294, 20));
    QLabel *soundLabel =
        MakeLabel(page, QStringLiteral("Label3"), tr("Default WAV file:"), QRect(10, 124, 200, 18));
    edWAVFile = new QLineEdit(page);
    edWAVFile->setAccessibleName(tr("Default sound file"));
    soundLabel->setBuddy(edWAVFile);
    edWAVFile->setObjectName(QStringLiteral("edWAVFile"));
    // Left empty, alarms play the notification sound the program ships.
    edWAVFile->setPlaceholderText(tr("Notification sound"));
    edWAVFile->setGeometry(10, 142, 240, 22);
    SpeedButton1 = new QToolButton(page);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(tr("..."));
    SpeedButton1->setToolTip(tr("Select"));
    SpeedButton1->setAccessibleName(tr("Choose default sound file"));
    SpeedButton1->setGeometry(254, 142, 24, 22);
    btnPlay = new QToolButton(page);
    btnPlay->setObjectName(QStringLiteral("btnPlay"));
    btnPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnPlay->setToolTip(tr("Play"));
    btnPlay->setAccessibleName(tr("Play default sound"));
    btnPlay->setGeometry(282, 142, 24, 22);
    // Where no hot key can work (a Wayland session without the shortcuts
    // portal) the desktop's own keyboard settings run the command instead.
    // One line below the sound row, the last room on the page; the tool tip
    // says where to bind it.
    lblHotKeyHint = MakeLabel(page, QStringLiteral("lblHotKeyHint"), pv::HotKeyHintText(), QRect(10, 166, 305, 18));
    lblHotKeyHint->setToolTip(pv::HotKeyHintToolTip());
    QFont hintFont = lblHotKeyHint->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 0.9);
    lblHotKeyHint->setFont(hintFont);
    // A context without the callback counts as one where hot keys work, and the hint stays hidden.
    lblHotKeyHint->setVisible(m_context.HotKeysWork && !m_context.HotKeysWork());
    PageControl1->addTab(page, tr("General"));

    // Both fields share one handler, which needs to see them together: it lets the hot keys back
    // when neither has the focus.
    for (pv::HotKeyEdit *edit : {RzHotKeyEdit1, RzHotKeyEdit2})
        connect(edit, &pv::HotKeyEdit::focusChanged, this, &TfrmSettings::HotKeyFocus);
    connect(edWAVFile, &QLineEdit::textChanged, this, &TfrmSettings::edWAVFileChange);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmSettings::SpeedButton1Click);
    connect(btnPlay, &QToolButton::clicked, this, &TfrmSettings::btnPlayClick);
}

void TfrmSettings::CreateFontPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsFont"));
    QLabel *nameLabel = MakeLabel(page, QStringLiteral("Label4"), tr("Name:"), QRect(8, 4, 140, 18));
    edFontName = new QLineEdit(page);
    edFontName->setAccessibleName(tr("Font name"));
    nameLabel->setBuddy(edFontName);
    edFontName->setObjectName(QStringLiteral("edFontName"));
    edFontName->setGeometry(8, 22, 140, 22);
    // The families are read once, when the page is made; a font installed while the dialog is open
    // does not appear in the list.
    RzFontListBox1 = MakeList(page, QStringLiteral("RzFontListBox1"), QFontDatabase::families(),
                              QRect(8, 46, 140, 132));
    // Long family names are shown whole: the list scrolls sideways, and each
    // name is its own tool tip.
    RzFontListBox1->setAccessibleName(tr("Font names"));
    RzFontListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RzFontListBox1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    RzFontListBox1->setTextElideMode(Qt::ElideNone);
    for (int row = 0; row < RzFontListBox1->count(); ++row) {
        QListWidgetItem *item = RzFontListBox1->item(row);
        item->setToolTip(item->text());
    }
    QLabel *styleLabel = MakeLabel(page, QStringLiteral("Label5"), tr("Style:"), QRect(156, 4, 90, 18));
    edFontStyle = new QLineEdit(page);
    edFontStyle->setAccessibleName(tr("Font style"));
    styleLabel->setBuddy(edFontStyle);
    edFontStyle->setObjectName(QStringLiteral("edFontStyle"));
    edFontStyle->setGeometry(156, 22, 92, 22);
    // The style is chosen from the list alone; this field just repeats the chosen row's text, and
    // ControlValues reads the row.
    edFontStyle->setReadOnly(true);
    ListBox1 = MakeList(page, QStringLiteral("ListBox1"), pv::FontStyleNames(), QRect(156, 46, 92, 74));
    ListBox1->setAccessibleName(tr("Font styles"));
    QLabel *sizeLabel = MakeLabel(page, QStringLiteral("Label6"), tr("Size:"), QRect(256, 4, 56, 18));
    edFontSize = new QLineEdit(page);
    edFontSize->setAccessibleName(tr("Font size"));
    sizeLabel->setBuddy(edFontSize);
    edFontSize->setObjectName(QStringLiteral("edFontSize"));
    edFontSize->setGeometry(256, 22, 56, 22);
    // This is the limit for typing. SetControlValues sets it again for the stored text, which may
    // need more room.
    edFontSize->setMaxLength(pv::FontSizeTypedLength);
    edFontSize->setValidator(new FontSizeValidator(edFontSize));
    // The dialog's eventFilter sees key presses before the field does and drops the unwanted ones.
    // Pasted text comes past that filter and is left to the validator.
    edFontSize->installEventFilter(this);
    ListBox2 = MakeList(page, QStringLiteral("ListBox2"), pv::FontSizeNames(), QRect(256, 46, 56, 74));
    ListBox2->setAccessibleName(tr("Font sizes"));
    QLabel *colourLabel = MakeLabel(page, QStringLiteral("Label7"), tr("Color:"), QRect(156, 126, 60, 18));
    RzColorEdit1 = new pv::ColorEdit(page);
    RzColorEdit1->setAccessibleName(tr("Font colour"));
    colourLabel->setBuddy(RzColorEdit1);
    RzColorEdit1->setObjectName(QStringLiteral("RzColorEdit1"));
    RzColorEdit1->setGeometry(156, 146, 156, 26);
    PageControl1->addTab(page, tr(" Font"));
    // The tab's caption keeps its blank; a screen reader reads the word.
    PageControl1->tabBar()->setAccessibleTabName(PageControl1->indexOf(page), tr("Font"));

    // currentRowChanged also comes when the arrow keys move the selection, so the lists work
    // without a mouse.
    connect(RzFontListBox1, &QListWidget::currentRowChanged, this, &TfrmSettings::RzFontListBox1Click);
    // textEdited is sent for the user's typing and not for setText. A name taken from the list
    // therefore does not come through here, and the list's handler updates the example itself.
    connect(edFontName, &QLineEdit::textEdited, this, &TfrmSettings::UpdatePreviewFont);
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TfrmSettings::ListBox1Click);
    connect(ListBox2, &QListWidget::currentRowChanged, this, &TfrmSettings::ListBox2Click);
    connect(edFontSize, &QLineEdit::textChanged, this, &TfrmSettings::edFontSizeChange);
    connect(RzColorEdit1, &pv::ColorEdit::colorChanged, this, &TfrmSettings::RzColorEdit1Change);
}

void TfrmSettings::CreateScreenPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsScreen"));
    cbTransparency = MakeCheckBox(page, QStringLiteral("cbTransparency"), tr("Sticker Transparency"),
                                  QRect(10, 8, 294, 20));
    RzTrackBar1 = new QSlider(Qt::Horizontal, page);
    RzTrackBar1->setObjectName(QStringLiteral("RzTrackBar1"));
    // The slider's value is used directly as the sticker's alpha value, where 255 is solid.
    RzTrackBar1->setRange(pv::TrackBarMin, pv::TrackBarMax);
    RzTrackBar1->setTickInterval(pv::TrackBarTicks);
    RzTrackBar1->setTickPosition(QSlider::TicksBelow);
    RzTrackBar1->setPageStep(pv::TrackBarTicks);
    RzTrackBar1->setSingleStep(1);
    RzTrackBar1->setGeometry(10, 30, 300, 30);
    RzTrackBar1->setAccessibleName(tr("Transparency"));
    cbColored = MakeCheckBox(page, QStringLiteral("cbColored"), tr("Use Multicolored Notes"),
                             QRect(10, 66, 294, 20));
    auto *panel = new QFrame(page);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(10, 90, 300, 58);
    panel->setAutoFillBackground(true);
    {
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, Qt::white);
        panel->setPalette(p);
    }
    // Image1 and Image2 lie on the same spot of the panel. cbColoredClick shows one and hides the
    // other, so both pictures are drawn just once, here.
    Image1 = new QLabel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(2, 2, 296, 54);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(NotesPicture(true));
    Image2 = new QLabel(panel);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(2, 2, 296, 54);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setPixmap(NotesPicture(false));
    cbShadow = MakeCheckBox(page, QStringLiteral("cbShadow"), tr("Enable Shadows"),
                            QRect(10, 156, 294, 20));
    PageControl1->addTab(page, tr("Screen"));

    connect(cbTransparency, &QCheckBox::toggled, this, &TfrmSettings::cbTransparencyClick);
    connect(RzTrackBar1, &QSlider::valueChanged, this, &TfrmSettings::RzTrackBar1Change);
    connect(cbColored, &QCheckBox::toggled, this, &TfrmSettings::cbColoredClick);
}

void TfrmSettings::CreateConfirmationsPage()
{
    // These boxes have no handlers: they depend on nothing else in the dialog and are read by
    // ControlValues when it is called.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsConfirmations"));
    cbExitProc = MakeCheckBox(page, QStringLiteral("cbExitProc"), tr("Exit Program"),
                              QRect(10, 12, 294, 20));
    cbCloseAllNotes = MakeCheckBox(page, QStringLiteral("cbCloseAllNotes"), tr("Close All Notes"),
                                   QRect(10, 38, 294, 20));
    cbCloseNoteWithAlarm = MakeCheckBox(page, QStringLiteral("cbCloseNoteWithAlarm"),
                                        tr("Close Note with Alarm"), QRect(10, 64, 294, 20));
    cbCloseNoteWithAttach = MakeCheckBox(page, QStringLiteral("cbCloseNoteWithAttach"),
                                         tr("Close Note with Attachments"), QRect(10, 90, 294, 20));
    PageControl1->addTab(page, tr("Confirmations"));
}

void TfrmSettings::CreateNetworkPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsNetwork"));
    chbNetEnabled = MakeCheckBox(page, QStringLiteral("chbNetEnabled"), tr("Enabled"),
                                 QRect(10, 8, 294, 20));
    lblPort = MakeLabel(page, QStringLiteral("lblPort"), tr("Port:"), QRect(10, 36, 40, 18));
    // The spin box keeps the number within the limits while it is typed, so a port out of range
    // cannot reach ControlValues.
    edPort = MakeSpin(page, QStringLiteral("edPort"), pv::MinPort, pv::MaxPort, QRect(54, 33, 90, 22));
    edPort->setAccessibleName(tr("Port"));
    lblPort->setBuddy(edPort);
    auto *group = new QGroupBox(tr("Incoming Connections"), page);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setGeometry(10, 60, 300, 120);
    chbIncoming = MakeCheckBox(group, QStringLiteral("chbIncoming"), tr("Allow"), QRect(10, 20, 280, 20));
    cbxAttachments = MakeCheckBox(group, QStringLiteral("cbxAttachments"), tr("Receive Attachments"),
                                  QRect(10, 42, 280, 20));
    lblSize = MakeLabel(group, QStringLiteral("lblSize"), tr("Max File Size (KB):"),
                        QRect(28, 68, 130, 18));
    edFileSize = MakeSpin(group, QStringLiteral("edFileSize"), pv::MinFileSizeLimit, pv::MaxFileSizeLimit,
                          QRect(166, 66, 90, 22));
    // Without names of their own both boxes read as their group's title.
    edFileSize->setAccessibleName(tr("Max file size (KB)"));
    lblSize->setBuddy(edFileSize);
    lblCount = MakeLabel(group, QStringLiteral("lblCount"), tr("Max Files Count:"), QRect(28, 94, 130, 18));
    edFilesCount = MakeSpin(group, QStringLiteral("edFilesCount"), pv::MinFilesCountLimit, pv::MaxFilesCountLimit,
                            QRect(166, 92, 90, 22));
    edFilesCount->setAccessibleName(tr("Max files count"));
    lblCount->setBuddy(edFilesCount);
    chbUnencrypted = MakeCheckBox(page, QStringLiteral("chbUnencrypted"),
                                  tr("Exchange with older versions unencrypted"), QRect(10, 184, 300, 20));
    lblFingerprint = MakeLabel(page, QStringLiteral("lblFingerprint"), QString(), QRect(10, 206, 300, 44));
    lblFingerprint->setWordWrap(true);
    lblFingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    {
        // A missing callback counts as an empty answer. The fingerprint wins over the problem
        // text, and the last sentence stands when both are empty. The text is read once, when the
        // page is made.
        const QString fingerprint = m_context.KeyFingerprint ? m_context.KeyFingerprint() : QString();
        const QString problem = m_context.KeyProblem ? m_context.KeyProblem() : QString();
        lblFingerprint->setText(!fingerprint.isEmpty() ? tr("This computer's key: %1").arg(fingerprint)
                                : !problem.isEmpty()   ? problem
                                                       : tr("This computer has no key yet."));
    }
    PageControl1->addTab(page, tr("Network"));

    // The three boxes decide what else on the page can be used. The box for unencrypted exchange
    // is not among them, as ApplyNetworkRule neither reads nor changes it.
    for (QCheckBox *box : {chbNetEnabled, chbIncoming, cbxAttachments})
        connect(box, &QCheckBox::toggled, this, &TfrmSettings::NetworkClick);
}

// ---- Controls and values ------------------------------------------------------------------

pv::SettingsControlValues TfrmSettings::ControlValues() const
{
    // A plain reading of the controls, without checks; SettingsValuesProblem judges the result.
    // Disabled controls are read like the others, so a limit that is greyed out keeps its number.
    // SetControlValues is the counterpart, and a new setting has to be added to both.
    pv::SettingsControlValues v;
    v.HotKey = RzHotKeyEdit1->ShortCut();
    v.ManagerHotKey = RzHotKeyEdit2->ShortCut();
    v.RunAtStartup = CheckBox1->isChecked();
    v.AutoSave = CheckBox2->isChecked();
    v.DefaultWAV = edWAVFile->text();
    v.FontName = edFontName->text();
    // A list without a selection gives -1, which is taken as the first style.
    v.StyleIndex = qMax(0, ListBox1->currentRow());
    // Kept as text, so that an empty or unusable size can be refused with a message when OK is
    // pressed.
    v.FontSizeText = edFontSize->text();
    v.FontColor = RzColorEdit1->Color();
    v.Transparent = cbTransparency->isChecked();
    v.TransparentValue = RzTrackBar1->value();
    v.MultiColor = cbColored->isChecked();
    v.Shadow = cbShadow->isChecked();
    v.ExitProc = cbExitProc->isChecked();
    v.CloseAllNotesConfirm = cbCloseAllNotes->isChecked();
    v.CloseNoteWithAlarm = cbCloseNoteWithAlarm->isChecked();
    v.CloseNoteWithAttach = cbCloseNoteWithAttach->isChecked();
    v.NetworkEnabled = chbNetEnabled->isChecked();
    v.Port = edPort->value();
    v.IncomingConnections = chbIncoming->isChecked();
    v.AllowAttachments = cbxAttachments->isChecked();
    v.MaxFileSize = edFileSize->value();
    v.FilesCount = edFilesCount->value();
    v.ExchangeUnencrypted = chbUnencrypted->isChecked();
    return v;
}

// Fills the controls from v, for a new dialog as well as for the defaults. While m_loading is set,
// the handlers that copy between lists and fields and those that update the example return early,
// so half-filled controls have no effect. What they would have done is made up for once at the
// end.
void TfrmSettings::SetControlValues(const pv::SettingsControlValues &v)
{
    m_loading = true;
    RzHotKeyEdit1->SetShortCut(v.HotKey);
    RzHotKeyEdit2->SetShortCut(v.ManagerHotKey);
    CheckBox1->setChecked(v.RunAtStartup);
    CheckBox2->setChecked(v.AutoSave);
    edWAVFile->setText(v.DefaultWAV);
    // The font list selects the name when it has it; the name shows either way.
    const QList<QListWidgetItem *> fonts = RzFontListBox1->findItems(v.FontName, Qt::MatchFixedString);
    if (fonts.isEmpty())
        RzFontListBox1->setCurrentRow(-1);
    else
        RzFontListBox1->setCurrentItem(fonts.first());
    edFontName->setText(v.FontName);
    // Keeps the row within the four styles, so currentItem on the next line is not null.
    ListBox1->setCurrentRow(qBound(0, v.StyleIndex, 3));
    edFontStyle->setText(ListBox1->currentItem()->text());
    const std::optional<int> size = pv::FontSizeFromText(v.FontSizeText);
    ListBox2->setCurrentRow(size ? pv::FontSizeRow(*size) : -1);
    // The length limit comes before the text, because the field would cut a longer stored text to
    // the old limit.
    edFontSize->setMaxLength(pv::FontSizeFieldLength(v.FontSizeText));
    edFontSize->setText(v.FontSizeText);
    RzColorEdit1->SetColor(v.FontColor);
    RzTrackBar1->setValue(v.TransparentValue);
    cbTransparency->setChecked(v.Transparent);
    cbColored->setChecked(v.MultiColor);
    cbShadow->setChecked(v.Shadow);
    cbExitProc->setChecked(v.ExitProc);
    cbCloseAllNotes->setChecked(v.CloseAllNotesConfirm);
    cbCloseNoteWithAlarm->setChecked(v.CloseNoteWithAlarm);
    cbCloseNoteWithAttach->setChecked(v.CloseNoteWithAttach);
    chbNetEnabled->setChecked(v.NetworkEnabled);
    edPort->setValue(v.Port);
    chbIncoming->setChecked(v.IncomingConnections);
    cbxAttachments->setChecked(v.AllowAttachments);
    edFileSize->setValue(v.MaxFileSize);
    edFilesCount->setValue(v.FilesCount);
    chbUnencrypted->setChecked(v.ExchangeUnencrypted);
    // The calls below need the flag cleared: UpdatePreviewFont and SetPreviewOpacity do nothing
    // while it is set. They are called directly because a control that already had its value sent
    // no signal.
    m_loading = false;

    // The click behaviour of the boxes, as if the user had set them.
    ApplyScreenRule();
    cbColoredClick();
    ApplyNetworkRule(chbNetEnabled->isChecked());
    edWAVFileChange();
    UpdatePreviewFont();
    SetPreviewOpacity();
}

void TfrmSettings::ApplyNetworkRule(bool enabled)
{
    // NetworkEnablingFor works out the rule from the three boxes and this function just carries it
    // out. Greying a box out does not change its tick, so the earlier choices are back when the
    // network is turned on again.
    const pv::NetworkEnabling e =
        pv::NetworkEnablingFor(enabled, chbIncoming->isChecked(), cbxAttachments->isChecked());
    edPort->setEnabled(e.port);
    lblPort->setEnabled(e.port);
    chbIncoming->setEnabled(e.incoming);
    cbxAttachments->setEnabled(e.attachments);
    for (QWidget *w : std::initializer_list<QWidget *>{edFileSize, edFilesCount, lblSize, lblCount})
        w->setEnabled(e.limits);
}

void TfrmSettings::ApplyScreenRule()
{
    // The slider depends on the transparency box as well as on the system, so this runs again each
    // time the box changes.
    const pv::ScreenEnabling e = pv::ScreenEnablingFor(OsShadowCapable, cbTransparency->isChecked());
    cbTransparency->setEnabled(e.transparency);
    cbShadow->setEnabled(e.shadow);
    RzTrackBar1->setEnabled(e.trackBar);
}

// ---- The example sticker ----------------------------------------------------------------------

void TfrmSettings::PreparePreview()
{
    // The sticker is made once and then refilled on later calls. OKBtnClick relies on this being
    // repeatable: it closes the example, and if saving fails it calls here for a new one.
    if (!m_preview) {
        auto *preview = new TfrmStick(*m_context.Stickers, pv::StickerMode::Preview);
        // It closes through the dialog.
        preview->installEventFilter(this);
        m_preview = preview;
    }
    TfrmStick *p = m_preview;
    // The carriage return parts the two lines of the example's text.
    p->SetNote(ProductTitle() + QStringLiteral("\r") + tr("example window"));
    p->SetFormStatus(1);
    p->SetStayOnTop(false);
    const TSettingsRec &settings = Settings();
    p->SetAlphaBlend(settings.Transparent);
    // Keeps the lowest eight bits, so the value lies in 0 to 255; a stored 300 would give 44.
    p->SetAlphaBlendValue(settings.TransparentValue & 0xFF);
    RzTrackBar1->setValue(settings.TransparentValue);
    // The font as the dialog's fields have it (the stored one on a new dialog).
    UpdatePreviewFont();
}

void TfrmSettings::PlacePreview()
{
    if (!m_preview)
        return;
    // Needs the dialog on screen, because frameGeometry does not include the title bar and borders
    // before that. This is why ShowSettings calls here after show.
    m_preview->move(pv::PreviewPosition(frameGeometry(), PreviewDrop));
    m_preview->show();
    // The first showing of a sticker takes the stored translucency; the
    // example shows what the dialog's box says.
    SetPreviewOpacity();
    m_preview->repaint();
}

void TfrmSettings::UpdatePreviewFont()
{
    // Nothing to do without an example. While the controls are being filled, name, style and size
    // may still belong to different fonts; SetControlValues calls here again when they agree.
    if (!m_preview || m_loading)
        return;
    const std::optional<int> size = pv::FontSizeFromText(edFontSize->text());
    // An empty or unusable size keeps the size the example has, so it does not jump while the user
    // retypes the number. pointSize gives -1 for a font set in pixels, and the default size is
    // used then.
    const int pointSize = size ? *size : (m_preview->font().pointSize() > 0 ? m_preview->font().pointSize()
                                                                              : pv::DefaultFontSize);
    const QFont font = pv::NoteFont(edFontName->text(), qMax(0, ListBox1->currentRow()), pointSize);
    m_preview->SetNoteFont(font, RzColorEdit1->Color());
    if (m_preview->isVisible())
        m_preview->repaint();
}

void TfrmSettings::SetPreviewOpacity()
{
    if (!m_preview || m_loading)
        return;
    if (OsLayerByHand) {
        // The layering is set by hand on the window itself.
        m_preview->setWindowOpacity((cbTransparency->isChecked() ? RzTrackBar1->value() : 255) / 255.0);
        return;
    }
    // Here the sticker does the blending itself. The slider's value is passed on even while
    // blending is off, so it is in place when the box is ticked.
    m_preview->SetAlphaBlend(cbTransparency->isChecked());
    m_preview->SetAlphaBlendValue(RzTrackBar1->value());
}

void TfrmSettings::ClosePreview()
{
    // close sends a close event that eventFilter catches, and m_preview is already cleared there.
    // Clearing it again costs nothing and holds even if the event took another way.
    if (m_preview)
        m_preview->close();
    m_preview = nullptr;
}

// Watches two objects: the size field for its key presses and the example sticker for its closing.
// Returning true keeps the event from the watched object.
bool TfrmSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edFontSize && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!pv::FontSizeKeyAccepted(key->key(), key->text(), key->modifiers()))
            return true; // dropped silently
        return false;
    }
    if (m_preview && watched == m_preview && event->type() == QEvent::Close) {
        // The dialog's close handler instead of the sticker's own: no
        // questions, no folders; the window frees itself.
        event->accept();
        m_preview = nullptr;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Handlers -----------------------------------------------------------------------------

void TfrmSettings::RzFontListBox1Click()
{
    // During filling, SetControlValues writes the name itself, and a selection made there must not
    // reach the field.
    if (m_loading)
        return;
    if (QListWidgetItem *item = RzFontListBox1->currentItem())
        edFontName->setText(item->text());
    UpdatePreviewFont();
}

void TfrmSettings::ListBox1Click()
{
    if (m_loading)
        return;
    // The test for null covers a list with no current row; the field then keeps its text.
    if (QListWidgetItem *item = ListBox1->currentItem())
        edFontStyle->setText(item->text());
    UpdatePreviewFont();
}

void TfrmSettings::ListBox2Click()
{
    if (m_loading)
        return;
    // Setting the text sends textChanged, and edFontSizeChange updates the example from there.
    // Updating it here too would do the work twice.
    if (QListWidgetItem *item = ListBox2->currentItem())
        edFontSize->setText(item->text()); // the size change follows
}

void TfrmSettings::edFontSizeChange()
{
    const std::optional<int> size = pv::FontSizeFromText(edFontSize->text());
    if (m_loading)
        return;
    // The list marks the typed size when it has it.
    {
        // Without the blocker the new selection would call ListBox2Click, which writes the row's
        // text into the field the user is typing in.
        const QSignalBlocker quiet(ListBox2);
        // No row is marked for a text that is no size.
        ListBox2->setCurrentRow(size ? pv::FontSizeRow(*size) : -1);
    }
    if (size)
        UpdatePreviewFont();
}

void TfrmSettings::RzColorEdit1Change()
{
    UpdatePreviewFont();
}

void TfrmSettings::RzTrackBar1Change()
{
    SetPreviewOpacity();
}

void TfrmSettings::cbTransparencyClick()
{
    // The rule comes first, so the slider is already enabled or greyed when the example changes.
    // During filling the opacity call returns early, and SetControlValues makes both calls again.
    ApplyScreenRule();
    SetPreviewOpacity();
}

void TfrmSettings::cbColoredClick()
{
    Image1->setVisible(cbColored->isChecked());
    Image2->setVisible(!cbColored->isChecked());
}

void TfrmSettings::NetworkClick()
{
    ApplyNetworkRule(chbNetEnabled->isChecked());
}

void TfrmSettings::edWAVFileChange()
{
    // Looks just at whether there is text. Whether the file exists is tested when the button is
    // pressed, so the disk is not asked at each letter typed.
    btnPlay->setEnabled(!edWAVFile->text().isEmpty());
}

void TfrmSettings::SpeedButton1Click()
{
    const QString title = tr("Open Sound File");
    const QString filter = tr("WAV files (*.wav)");
    QString file;
    if (m_context.ChooseFile) {
        file = m_context.ChooseFile(this, title, filter);
    } else {
        file = pv::ChooseOpenFile(this, title, filter);
    }
    // An empty answer means the choice was cancelled, and the field keeps its text. Otherwise
    // setText also enables the play button through edWAVFileChange.
    if (!file.isEmpty())
        edWAVFile->setText(file);
}

void TfrmSettings::btnPlayClick()
{
    const QString file = edWAVFile->text();
    // A name that is no existing file is passed over in silence. A relative name is looked up from
    // the current folder.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    if (m_context.PlaySoundFile)
        m_context.PlaySoundFile(file);
}

bool TfrmSettings::Ask(const QString &question)
{
    // The context can answer in place of a message box. Both ways give true for yes, and callers
    // treat false as leave it as it is.
    if (m_context.Ask)
        return m_context.Ask(this, question);
    return pv::AskYesNo(this, question);
}

void TfrmSettings::btnResetClick()
{
    if (!Ask(pv::DefaultsQuestion))
        return;
    // Works on what the controls show now and puts the result back into them. The settings in
    // force do not change until OK, so Cancel still undoes the defaults.
    SetControlValues(pv::DefaultsApplied(ControlValues(), OsLayerByHand));
}

// Checks the values, closes the example, applies the record, saves it and then closes the dialog.
// The order matters: a refused value stops it before anything has changed, and a failed save keeps
// the dialog open.
void TfrmSettings::OKBtnClick()
{
    // Refused values: the dialog and its example stay, the page with the
    // field comes up and the message names what is wrong; nothing is applied.
    if (const std::optional<pv::SettingsProblem> problem = pv::SettingsValuesProblem(ControlValues())) {
        PageControl1->setCurrentIndex(problem->Page);
        // The problem names either the manager's hot key or, in the other case, the font size.
        // Both fields are line edits, so one pointer serves for focus and selection.
        QLineEdit *field = problem->Field == pv::SettingsField::ManagerHotKey ? static_cast<QLineEdit *>(RzHotKeyEdit2)
                                                                               : edFontSize;
        // The message can run an event loop of its own, in which the dialog may be closed and
        // freed. The guarded pointer shows that, and no member may be used after it has become
        // null.
        const QPointer<TfrmSettings> self(this);
        if (m_context.ShowProblem)
            m_context.ShowProblem(this, problem->Message);
        else
            pv::ShowMessage(this, QMessageBox::Warning, problem->Message);
        if (!self)
            return;
        // The page was brought up above, as a field on a hidden page could not take the focus.
        // With the text selected, the next key replaces it.
        field->setFocus();
        field->selectAll();
        return;
    }
    m_font.setFamily(edFontName->text());
    ClosePreview();
    // A reference to the settings in force. It is used for values the dialog does not show and for
    // the comparison below, so both have to come before ApplySettings.
    const TSettingsRec &current = Settings();
    const std::optional<TSettingsRec> record = pv::SettingsRecordFrom(ControlValues(), current);
    if (!record)
        return; // refused above
    m_font = record->Font;

    bool restart = false;
    // Asked just when the shadow setting differs from the one in force. A no still applies and
    // saves the new value; only the restart is left out.
    if (record->Shadow != current.Shadow)
        restart = Ask(pv::ShadowRestartQuestion(ProductTitle()));

    // Taken before closing: the dialog frees itself.
    const pv::SettingsContext context = m_context;
    context.ApplySettings(*record);
    // A context without the callback counts as saved.
    if (context.SaveConfiguration && !context.SaveConfiguration()) {
        // In force but not stored (the program has said why): the dialog
        // stays, so OK can be tried again, and nothing restarts.
        PreparePreview();
        PlacePreview();
        return;
    }
    close();
    // Comes after close, and through the copied context, so the restart does not find the dialog
    // open. The restart answer given above is kept until here.
    if (restart && context.Restart)
        context.Restart();
}

void TfrmSettings::CancelBtnClick()
{
    close();
}

void TfrmSettings::reject()
{
    // Esc: the same as "Cancel".
    close();
}

void TfrmSettings::HelpRequest()
{
    // Topic 0 means the page has no help of its own. The main topic is opened then, and also when
    // the page's topic cannot be shown.
    const int topic = pv::SettingsPageHelpTopic(PageControl1->currentIndex());
    if (topic == 0 || !CallHtmlHelp(this, HelpFilePath(), HH_HELP_CONTEXT, topic))
        CallHtmlHelp(this, HelpFilePath(), HH_HELP_CONTEXT, pv::kMainHelpTopic);
}

void TfrmSettings::keyPressEvent(QKeyEvent *event)
{
    // F1 with a modifier is left to QDialog, like other keys. A hot-key field sees its keys first,
    // so F1 comes here from there only if the field passes it on.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        HelpRequest();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Suspends the hot keys while one of the two fields has the focus. m_hotKeysSuspended makes sure
// that the callback is called once for each change and that the destructor knows whether something
// is left to undo.
void TfrmSettings::HotKeyFocus(bool focused)
{
    if (!m_context.SuspendHotKeys)
        return;
    if (focused) {
        if (!m_hotKeysSuspended) {
            m_hotKeysSuspended = true;
            m_context.SuspendHotKeys(true);
        }
        return;
    }
    // Looked at once the focus has settled: moving from one hot-key field to
    // the other keeps the keys let go.
    QTimer::singleShot(0, this, [this] {
        // Moving from the first field to the second sends focus lost and then focus gained. This
        // check runs after both, finds the second field focused and leaves the keys suspended, so
        // they are not registered and released in between.
        if (m_hotKeysSuspended && !RzHotKeyEdit1->hasFocus() && !RzHotKeyEdit2->hasFocus()) {
            m_hotKeysSuspended = false;
            m_context.SuspendHotKeys(false);
        }
    });
}

void TfrmSettings::closeEvent(QCloseEvent *event)
{
    // Not QDialog's: that would route the close through reject() again.
    ClosePreview();
    event->accept();
}

void TfrmSettings::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    if (m_preview && m_preview->isVisible()) {
        const QRect frame = frameGeometry();
        // Keeps the example at the dialog's right edge while it is dragged: with the frame at x =
        // 100 and 360 wide, the sticker is at 460. Its top is level with the area below the title
        // bar, as geometry leaves the frame out.
        m_preview->move(frame.x() + frame.width(), geometry().y());
    }
}

// ---- Opening ---------------------------------------------------------------------------------

TfrmSettings *ShowSettings(QPoint origin, bool animate, const pv::SettingsContext &context)
{
    // 1.
    QPointer<TfrmSettings> &open = *context.Window;
    const bool existed = !open.isNull();
    if (!existed)
        open = new TfrmSettings(context);
    TfrmSettings *dialog = open.data();
    // 2. and 3.
    dialog->PreparePreview();
    // 4.
    if (animate && !existed) {
        // The animation grows from a point at origin to the dialog's place. It runs before show
        // and for a new dialog alone, as one that is already open has nothing to grow from.
        const QRect from(origin, QSize(0, 0));
        if (context.Zoom)
            context.Zoom(from, dialog->geometry());
        else
            pv::DrawAnimatedRects(from, dialog->geometry());
    }
    // 5.
    dialog->show();
    // Paints the dialog at once and does not wait for the event loop, so it is complete before the
    // example appears beside it.
    dialog->repaint();
    dialog->PlacePreview();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void CloseSettings(QPointer<TfrmSettings> &open)
{
    // Does nothing when no dialog is open. close runs first so that closeEvent removes the example
    // in the usual way; deleting the dialog also withdraws the deletion that close has queued and
    // sets the caller's pointer to null.
    if (TfrmSettings *dialog = open.data()) {
        dialog->close();
        // Closed for good now, not at the next turn of the event loop; its
        // example sticker goes with it.
        delete dialog;
    }
}
