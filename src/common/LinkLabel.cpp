#include "common/LinkLabel.h"

#include <QEnterEvent>
#include <QMouseEvent>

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
    m_activeFont = linkFont;
    m_activeFontColor = QColor(Qt::blue);
    setCursor(Qt::PointingHandCursor);
}

TLinkLabel::TLinkLabel(QWidget *parent)
    : TLinkLabel(QString(), parent)
{
}

QColor TLinkLabel::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TLinkLabel::SetFontColor(const QColor &color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
}

void TLinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (m_hovered)
        return;
    m_hovered = true;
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
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
