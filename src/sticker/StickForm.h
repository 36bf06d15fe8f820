#pragma once
// The sticker window: one note on the desktop. It shows a note record
// (pv::NoteRecord) and gives back what it shows now through Record(); the
// note store, the manager, the sender and the alarm link read records.
#include "core/Colour.h"
#include "core/Configuration.h"
#include "core/DateTime.h"
#include "core/NoteRecord.h"
#include "core/StickerCommands.h"
#include "sticker/StickerContext.h"
#include "sticker/StickerMenu.h"
#include "sticker/StickerPictures.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QMargins>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>


namespace pv {

// An image control: a picture whose background (the colour of its bottom
// left pixel) is left out. Switching transparency off draws the background
// too, which is the pressed look of the caption buttons.
//
// A plain widget that paints its picture rather than a QLabel: every note
// holds up to eight of these, and a label's private data is half as big again.
class StickImage : public QWidget
{
    Q_OBJECT
public:
    StickImage(QWidget *parent, const QString &name);

    // The picture as it is drawn normally and with its background.
    void SetPictures(const QPixmap &transparent, const QPixmap &opaque);
    // A sticker picture in a hue, from the shared picture cache; the pressed
    // look is fetched only when first shown, which most controls never are.
    void SetPictures(StickerPicture which, int hue);
    void SetTransparent(bool transparent);
    bool Transparent() const { return m_transparent; }
    // The picture of the current look.
    QPixmap Picture() const { return m_transparent ? m_normal : m_opaque; }
    // The picture drawn now.
    QPixmap pixmap() const { return m_shown; }
    QSize sizeHint() const override { return m_shown.size(); }

    // What a press, a release and a click (a release over the control after
    // a press on it) do. Plain callbacks rather than signals: every note
    // holds up to eight of these controls, and a connection costs more memory
    // than the control's own picture.
    std::function<void()> OnMouseDown;
    std::function<void()> OnMouseUp;
    std::function<void()> OnClick;

    // Makes the control a button for the keyboard and assistive technology:
    // it takes the focus by Tab, Space or Enter presses it, and it is exposed
    // as a push button with this name and a press action.
    void MakePressable(const QString &name);
    bool Pressable() const { return m_pressable; }
    // What a click does: down, up and click, in that order.
    void Press();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void Show(const QPixmap &picture);

    QPixmap m_shown;
    QPixmap m_normal;
    QPixmap m_opaque;
    bool m_transparent = true;
    bool m_pressable = false;
    // The focus came by the keyboard: it is drawn (a click shows none).
    bool m_focusShown = false;
    // Where a recoloured pressed look comes from until it is fetched.
    std::optional<std::pair<StickerPicture, int>> m_opaqueSource;
};

// The note editor: a borderless plain-text memo. The sticker sees each key
// first (KeyDown returns true when it took the key).
class StickMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit StickMemo(QWidget *parent);
    std::function<bool(QKeyEvent *)> KeyDown;

    // The text as its lines joined with CR LF (how the note keeps it).
    QString Text() const;
    int LineCount() const;
    int SelStart() const;
    void SetSelStart(int position);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The label that shows the note: assistive technology reads the whole note
// from it as a text (pv::InstallStickerAccessibility).
class NoteLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// Gives the note's own widgets their accessible interfaces (once per program).
void InstallStickerAccessibility();

} // namespace pv

class QMessageBox;
class QPainter;

namespace pv {
// A note on the desktop, or the settings dialog's example of one: captioned
// "Example", never listed, no menu, no caption buttons but a greyed system
// button and the close button, deaf to keys and double clicks.
enum class StickerMode { Note, Preview };
} // namespace pv

class TfrmStick : public QWidget
{
    Q_OBJECT
public:
    // Makes the window object (every sticker, the settings preview included)
    // in the program's sticker context, which outlives it.
    explicit TfrmStick(pv::StickerContext &context, pv::StickerMode mode = pv::StickerMode::Note);
    ~TfrmStick() override;

    // ---- The note's record --------------------------------------------------
    // The note as the window shows it now: the fields below, a slid note
    // with the left edge it slides back to.
    pv::NoteRecord Record() const;
    // Writes the alarm part of the record (bell, alarm time, sound and all)
    // and the expiry choice.
    void SetAlarm(const TAlarmRecord &alarm, int expIndex);
    // The note text, kept as the caption of Label1 (LF or CR LF line breaks).
    QString Note() const { return m_note; }
    // Sets the note and shows it from its start.
    void SetNote(const QString &note);
    // Scrolls the shown text by `lines` lines of the label (down when
    // positive), no further than its first line or than where its end shows.
    void ScrollNoteText(int lines);
    // Where the shown text starts in the note (line feeds as LF only).
    int NoteTextTop() const { return m_textTop; }
    // Whether more of the note follows below what the label shows (a mark says so).
    bool NoteTextGoesOnBelow() const;
    quint8 FormStatus = 0;    // 0 new, 1 full, 2 rolled up
    quint8 PosStatus = 0;     // 0 being made, 1 in place, 2 slid
    quint8 VisibleStatus = 0; // 0 shown, 1 hidden
    int Left() const { return x(); }
    int Top() const { return y(); }
    // The creation text: the caption of lblDateTime, which the window caption equals.
    QString Created() const;
    // What a screen reader calls the window (pv::NoteWindowName).
    QString AccessibleWindowName() const;
    int ColorIndex = 0;
    QString ID;
    // Translucency switch and alpha (0..255) of the window.
    bool AlphaBlend() const { return m_alphaBlend; }
    void SetAlphaBlend(bool on);
    int AlphaBlendValue() const { return m_alphaBlendValue; }
    void SetAlphaBlendValue(int value);
    bool AlarmEnabled = false;
    TDateTime AlarmTime = 0;
    TDateTime ExpiredTime = 0;
    quint16 NoticeCount = 0;
    int ExpIndex = 1;
    bool PlaySound = false;
    QString SoundFile;
    bool ScreenCenter = false;
    bool BlinkIcon = false;
    // Sender address (caption of lblRemoteIP) and sender text (its hint).
    QString RemoteIP() const { return m_remoteIP; }
    QString FromUser() const { return m_fromUser; }

    // ---- Working state ------------------------------------------------------
    quint8 EditState = 0; // 0 the note shows in Label1, 1 it is edited in Memo1
    int SavedLeft = 0;    // where a slid sticker slides back to
    quint16 NoticesShown = 0;
    QPointer<QWidget> AlarmWindow;
    QPointer<QWidget> AttachWindow;
    // The sticker's own copy of its body picture (full or rolled, recoloured).
    QImage BodyBitmap;
    // Font of the text written upwards along a slid sticker.
    QFont VerticalFont;
    // Names of the stored attachment files; none when the folder does not exist.
    std::optional<QStringList> AttachmentNames;
    quint8 AttachViewStyle = 2;
    // Colours derived from the body (window, memo, caption band, menu, small labels).
    pv::StickerScheme MC;
    // Hue the button pictures are recoloured to.
    int ButtonHue = pv::PlainButtonHue;

    // ---- Controls -----------------------------------------------------------
    QLabel *lblCaption = nullptr;
    pv::StickImage *btnSys = nullptr;
    QLabel *lblNewNote = nullptr; // null until made, see MakeNewNoteLabel()
    QLabel *lblDateTime = nullptr;
    pv::StickImage *btnRoll = nullptr;
    pv::StickImage *btnTop = nullptr;
    pv::StickImage *btnSlide = nullptr;
    pv::StickImage *btnClose = nullptr;
    QLabel *Label1 = nullptr;
    pv::StickMemo *Memo1 = nullptr; // null until made, see MakeMemo()
    // The decorations below show on few notes: each is null until made, see
    // MakeAlarmImage() and the others. Not made means hidden.
    pv::StickImage *AlarmImage = nullptr; // made with lblAlarmTime
    QLabel *lblAlarmTime = nullptr;
    pv::StickImage *AttachImage = nullptr;
    pv::StickImage *imgclipup = nullptr;
    QLabel *lblRemoteIP = nullptr;
    pv::StickerMenu *PopupMenu1 = nullptr; // null until made, see MakeMenu()
    // Most notes are never edited and never open their menu, so both are
    // made when first needed. These make them if they do not exist yet and
    // return them.
    pv::StickMemo *MakeMemo();
    pv::StickerMenu *MakeMenu();
    // The same for the decorations: each is made in the note's present state
    // (place, pictures, colours, shown or hidden) and returned.
    // The bell and the alarm time (shown while the alarm is on).
    pv::StickImage *MakeAlarmImage();
    // The paper clip (shown while there are attachments and their window is closed).
    pv::StickImage *MakeAttachImage();
    // The tab under the note (shown while the attachments window is open).
    pv::StickImage *MakeClipUp();
    // The sender's address (shown on a note from another computer).
    QLabel *MakeRemoteLabel();
    // "New note:" (shown on a new note until it is first kept).
    QLabel *MakeNewNoteLabel();
    // "New note:" goes for good.
    void HideNewNoteLabel();

    // ---- Operations ---------------------------------------------------------
    void SetAlarmEnabled(bool flag);
    void SetAlarmTime(TDateTime t);
    void SetSoundFile(const QString &path);
    void SetRemote(const QString &remoteIP, const QString &fromUser);
    // How far the sender of a note received in this run was checked; shown
    // under the sender's name (not stored: it tells of that arrival).
    void SetRemoteTrust(const QString &line);

    void SetFormStatus(int state);
    void SetPosStatus(int state);
    void SetVisibleStatus(int state);
    void LiftUp();
    void ToggleOnTop();
    void ToggleTransparent();
    // The form style: stay-on-top or normal. Switching keeps the outline,
    // the translucency and whether the window shows.
    bool StayOnTop() const;
    void SetStayOnTop(bool on);

    // Commands of the menu, keys and icons.
    // Brings the open alarm window to the top, or opens one for this sticker.
    void OpenAlarmWindow();
    // Opens (or shows again) the attachments window under the sticker.
    void ShowAttachments();
    // Runs the send dialog for this sticker (only with networking on).
    void SendSticker();
    // "Attach...": stores the chosen files in the sticker's attachment folder.
    void Attach1Click();
    // The attachment icon shows while there are attachments and their window is closed.
    void UpdateAttachIcon();
    void ArrangeCaptionButtons();
    enum class Layout { Full, Rolled };
    void ArrangeDecorations(Layout layout);

    // Stores the hue and sets every colour derived from the body picture.
    void SetColorIndex(int hue);
    // Recolours the seven button and icon pictures.
    void RecolourButtons(int hue);
    // Replaces the body picture: window size, shape and painting follow.
    void SetBodyBitmap(const QImage &body);

    void SetEditState(int state);
    // Sets the editor's text; kept for the editor until it is made.
    void SetMemoText(const QString &text);
    // Applies the note font and colour to Label1 and Memo1.
    void SetNoteFont(const QFont &font, const QColor &colour);

    // The settings dialog's preview sticker (caption "Example").
    bool IsPreview() const { return m_mode == pv::StickerMode::Preview; }
    // The host services and window openers it was made with.
    pv::StickerContext &Context() const { return m_context; }
    // The system button's picture in the note's hue (the manager's row image).
    QPixmap SystemButtonPicture() const { return btnSys->Picture(); }
    // Whether the window has been shown once (the first showing ran).
    bool WasShown() const { return m_firstShowDone; }

    // Handlers, named after their events.
    void FormShow();
    // The window's own keys, seen before the editor's; true when it took the key.
    bool FormKeyDown(QKeyEvent *event);
    void Memo1KeyDown(QKeyEvent *event, bool &handled);
    void Memo1Change();
    bool RefuseTooLongText();
    // Puts the program's own text in the editor (never refused as too long).
    void SetEditorText(const QString &text);
    void ActivateMessageHandler(bool active);
    void MoveMessageHandler();
    void FormMouseDown(QMouseEvent *event);
    void FormDblClick();
    void PopupMenu1Popup();
    // The close handler: false when the sticker stays open.
    bool FormClose();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    // The example's own look and deafness (preview mode only).
    void SetUpPreview();
    void FormDestroy();
    void CreatePopupMenu();
    void PopupMenuAtButton();
    void BeginEdit();
    void EndEdit();
    // Hides the editor; the focus it had goes back to the window.
    void HideMemo();
    // The note as the label shows it (LF line breaks), from NoteTextTop() on.
    QString ShownNote() const;
    void ShowNoteText();
    // Tells assistive technology that the window's name changed.
    void AccessibleNameChanged();
    void PaintScrollMarks(QPainter &painter);
    void RollUp();
    void RollDown();
    void SlideOut();
    void SlideBack();
    void ApplyOpacity();
    void ApplyScheme();
    void StyleMenu();
    void ApplyShadow();
    void CaptionButtonDown(pv::StickImage *button);
    void CaptionButtonUp(pv::StickImage *button);
    void btnRollClick();
    void btnSlideClick();
    void btnTopClick();
    void btnCloseClick();
    void FormMouseMove(QMouseEvent *event);
    void EndDrag();
    void MoveWindowTo(const QRect &r);
    void CloseChildWindows(bool alarm, bool attach);
    pv::StickImage *MakeDecorationImage(const QString &name, pv::StickerPicture which, QPoint place);
    void ColourSmallLabel(QLabel *label) const;
    void KeepStackingOrder(QWidget *made);
    bool AttachIconWanted() const;

    pv::StickerContext &m_context;
    const pv::StickerMode m_mode;
    QString m_note;
    // Where the label's text starts in ShownNote(), and the wheel turn not
    // yet scrolled (less than a notch).
    int m_textTop = 0;
    int m_wheelAngle = 0;
    // Whether more follows below; worked out when first painted.
    mutable std::optional<bool> m_moreBelow;
    QString RemoteToolTip() const;
    QString m_remoteIP;
    QString m_fromUser = QStringLiteral("From");
    QString m_remoteTrust;
    // Where the decorations sit, kept while they are not made so that one
    // made late lands where the layout code would have moved it.
    struct DecorationPlaces
    {
        QPoint alarmImage;
        QPoint alarmTime;
        QPoint attachImage;
        QPoint clipUp;
        QPoint remoteIP;
    } m_places;
    // The hue the button pictures were recoloured to; none while they are the design's.
    std::optional<int> m_pictureHue;
    bool m_newNoteShown = true;
    // The text the editor holds while it has not been made.
    QString m_memoText;
    // The editor's last text that fits the store; an edit past the bound goes back to it.
    QString m_lastFittingText;
    bool m_settingMemoText = false;
    QPointer<QMessageBox> m_tooLongBox;
    bool m_alphaBlend = true;
    int m_alphaBlendValue = 220;
    bool m_firstShowDone = false;
    QMargins m_memoMargins;
    bool m_menuStyled = false;
    std::optional<QPoint> m_dragStart;
    QPoint m_dragOrigin;
    bool m_movingByHand = false;
};

// Makes and shows an empty sticker zooming from `origin`, adds it to the list
// and refreshes the tray hint and the manager.
TfrmStick *NewSticker(pv::StickerContext &context, QPoint origin);

// Makes a sticker showing `note` (its exact text; a note with the same ID
// open already gets a fresh one) and adds it to the list; the caller
// refreshes the tray hint and the manager once all its notes are restored.
// With `showing` Later a note to be shown stays unshown: the caller shows it
// (SetVisibleStatus(0)) with the others in one burst.
enum class RestoreShowing { Now, Later };
TfrmStick *RestoreSticker(pv::StickerContext &context, const pv::NoteRecord &note,
                          RestoreShowing showing = RestoreShowing::Now);

namespace pv {
// The files in a folder (names only, sorted), or nothing when the folder
// does not exist.
std::optional<QStringList> FolderFileNames(const QString &folder);
// Set to true on a child window that follows the sticker's moves itself.
inline constexpr char PlacesItselfProperty[] = "pvPlacesItself";
// The caption of the settings preview sticker.
inline const QString PreviewCaption = QStringLiteral("Example");
// The marker RestoreSticker leaves in the memo (an edit ending with it
// leaves the note alone).
inline const QString UneditedMarker = QStringLiteral("{...}");
// The text written along a slid sticker: the note without characters below
// 32 (its lines run together).
QString StripText(const QString &text);
} // namespace pv
