/*
 * Makes a label behave as a link: a left click, Enter, Space and the accessible press action all
 * end in the clicked signal, and opening the target is left to whoever receives it. Hovering swaps
 * in the active font and colour after saving the normal look, and leaving restores it. Assistive
 * technology gets its view from a factory that wraps these labels in an interface reading the
 * caption and link directly from them.
 */
#include "common/LinkLabel.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionFocusRect>

namespace {

class LinkAccessible : public QAccessibleWidget
{
public:
    explicit LinkAccessible(TLinkLabel *link)
        : QAccessibleWidget(link, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins; the caption stands in only when there is
        // none. The target is reported as the value.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const TLinkLabel *>(widget())->text();
        if (t == QAccessible::Value)
            return static_cast<const TLinkLabel *>(widget())->Link();
        return QAccessibleWidget::text(t);
    }

    // Press is listed first, ahead of the actions the base class offers.
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString &name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Later: following the link may open a window or a browser.
        const QPointer<TLinkLabel> target(static_cast<TLinkLabel *>(widget()));
        QMetaObject::invokeMethod(
            widget(),
            [target] {
                if (target)
                    emit target->clicked();
            },
            Qt::QueuedConnection);
    }
};

// Qt tries the factories with each class name up an object's inheritance chain, so subclasses of
// TLinkLabel are matched too. Null lets the search go on.
QAccessibleInterface *LinkAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TLinkLabel") && object && object->isWidgetType())
        return new LinkAccessible(static_cast<TLinkLabel *>(object));
    return nullptr;
}

// Installed when the program starts, before any label is asked for its
// interface (an interface once made is kept for the object).
void InstallLinkAccessibility()
{
    QAccessible::installFactory(LinkAccessibleFactory);
}
Q_CONSTRUCTOR_FUNCTION(InstallLinkAccessibility)

} // namespace

TLinkLabel::TLinkLabel(const QString &caption, QWidget *parent)
    : QLabel(caption, parent)
    , m_link(caption)
{
    // A link text is shown as written, never read as markup.
    setTextFormat(Qt::PlainText);
    QFont linkFont = font();
    linkFont.setUnderline(true);
    setFont(linkFont);
    SetFontColor(Qt::blue);
    // The active look starts as a copy of the normal one, so hovering shows a difference only
    // after SetActiveFont or SetActiveFontColor.
    m_activeFont = linkFont;
    m_activeFontColor = QColor(Qt::blue);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the label, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

void TLinkLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Enter on the numeric keypad carries KeypadModifier, so that bit is masked out. With Ctrl,
    // Shift or Alt held, the key goes to QLabel instead.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TLinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

TLinkLabel::TLinkLabel(QWidget *parent)
    : TLinkLabel(QString(), parent)
{
}

QColor TLinkLabel::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

// Changes one role in a copy of the palette and leaves the others alone. The colour applies to all
// colour groups, so a disabled label keeps it too.
void TLinkLabel::SetFontColor(const QColor &color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
}

void TLinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    // A second enter without a leave would save the active look as the normal one.
    if (m_hovered)
        return;
    m_hovered = true;
    // Read before the calls below, since setFont and setPalette set these attributes themselves.
    m_savedOwnFont = testAttribute(Qt::WA_SetFont);
    m_savedOwnPalette = testAttribute(Qt::WA_SetPalette);
    m_savedFont = font();
    m_savedPalette = palette();
    setFont(m_activeFont);
    SetFontColor(m_activeFontColor);
}

void TLinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (!m_hovered)
        return;
    m_hovered = false;
    // Back to exactly what was there, including "inherited from the parent".
    if (m_savedOwnFont) {
        setFont(m_savedFont);
    } else {
        // A default QFont carries no settings of its own, so the parent's font applies again; the
        // default palette below works the same way.
        setFont(QFont());
        setAttribute(Qt::WA_SetFont, false);
    }
    if (m_savedOwnPalette) {
        setPalette(m_savedPalette);
    } else {
        setPalette(QPalette());
        setAttribute(Qt::WA_SetPalette, false);
    }
}

void TLinkLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Any button's release clears the flag, so letting go of the right button during a left press
    // cancels the click. The flag is cleared before the signal, whose slots may destroy the label.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
