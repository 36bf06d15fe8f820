/*
 * Paints a label as stripes of colour with a caption over them. paintEvent gets the stripes from
 * GradientBands through FillGradient, then has DrawCaption write the text; FitToText runs the same
 * DrawCaption in measuring mode to size the widget, so both follow one set of rules. Apart from
 * SetFocusControl, the setters return early on an unchanged value and otherwise repaint, refit or
 * rebind the shortcut as needed. The shortcut takes its key from the caption's mnemonic and moves
 * the focus to the chosen control.
 */
#include "common/GradientLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QStyle>

#include <algorithm>

namespace pv {

// Computes a * b / c rounded to the nearest integer, halves away from zero: MulDiv(1, -5, 2) is
// (-5 - 1) / 2 = -3. The product is held in 64 bits so that it cannot overflow. A zero divisor
// gives -1, which is also a possible ordinary result.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    qint64 product = static_cast<qint64>(a) * b;
    qint64 divisor = c;
    // The sign moves to the product, so the rounding below has to deal with a positive divisor
    // only.
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const qint64 half = divisor / 2;
    const qint64 result = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
    return static_cast<int>(result);
}

std::vector<GradientBand> GradientBands(const QRect &rect, const QColor &begin, const QColor &end,
                                        TFillDirection direction, int colours)
{
    std::vector<GradientBand> bands;
    if (rect.isEmpty())
        return bands;
    // One colour or fewer means a flat fill with the begin colour, whatever the direction.
    if (colours < 2) {
        bands.push_back({rect, begin});
        return bands;
    }
    // Stripes are laid out from the top or left in either case; the reversed directions just swap
    // the two colours.
    const bool reversed = direction == fdBottomToTop || direction == fdRightToLeft;
    const bool vertical = direction == fdTopToBottom || direction == fdBottomToTop;
    const QColor start = reversed ? end : begin;
    const QColor farEdge = reversed ? begin : end;
    const int deltaRed = farEdge.red() - start.red();
    const int deltaGreen = farEdge.green() - start.green();
    const int deltaBlue = farEdge.blue() - start.blue();

    const int extent = vertical ? rect.height() : rect.width();
    // At most one stripe per pixel, and at least two so that n - 1 below is never zero. An extent
    // of 1 gives size 0: the loop is skipped and the remainder strip alone covers the pixel.
    const int n = std::max(2, std::min(colours, extent));
    const int size = extent / n;
    if (size > 0) {
        bands.reserve(static_cast<size_t>(n) + 1);
        for (int i = 0; i < n; ++i) {
            const QRect band = vertical
                                   ? QRect(rect.left(), rect.top() + i * size, rect.width(), size)
                                   : QRect(rect.left() + i * size, rect.top(), size, rect.height());
            // The first stripe gets exactly the start colour and the last exactly the far one. Red
            // from 0 to 100 over five stripes runs 0, 25, 50, 75, 100.
            const QColor color(start.red() + MulDiv(i, deltaRed, n - 1),
                               start.green() + MulDiv(i, deltaGreen, n - 1),
                               start.blue() + MulDiv(i, deltaBlue, n - 1));
            bands.push_back({band, color});
        }
    }
    // Whole-pixel stripes may not fill the extent. At 600 pixels and 255 colours each stripe is 2
    // wide and covers 510 together; the last 90 are filled with the far colour.
    const int remainder = extent % n;
    if (remainder > 0) {
        const QRect strip =
            vertical ? QRect(rect.left(), rect.top() + extent - remainder, rect.width(), remainder)
                     : QRect(rect.left() + extent - remainder, rect.top(), remainder, rect.height());
        bands.push_back({strip, farEdge});
    }
    return bands;
}

} // namespace pv

void FillGradient(QPainter &painter, const QRect &rect, const QColor &begin, const QColor &end,
                  TFillDirection direction, int colours)
{
    for (const pv::GradientBand &band : pv::GradientBands(rect, begin, end, direction, colours))
        painter.fillRect(band.rect, band.color);
}

TCustomGradient::TCustomGradient(QWidget *parent)
    : QWidget(parent)
    , m_accelerator(new QShortcut(this))
{
    resize(150, 17);
    // The gradient covers the whole widget, so Qt need not clear the background first.
    // SetTransparent withdraws this promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_accelerator, &QShortcut::activated, this, &TCustomGradient::AcceleratorPressed);
}

TCustomGradient::~TCustomGradient() = default;

void TCustomGradient::SetCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    // Reads m_caption, so it has to come after the assignment.
    UpdateAccelerator();
    update();
    FitToText();
}

void TCustomGradient::SetAlignment(Qt::Alignment alignment)
{
    // Vertical bits are dropped, since SetLayout decides the vertical place.
    alignment &= Qt::AlignHorizontal_Mask;
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

void TCustomGradient::SetAutoSize(bool autoSize)
{
    if (autoSize == m_autoSize)
        return;
    m_autoSize = autoSize;
    FitToText();
}

void TCustomGradient::SetLayout(TTextLayout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    update();
}

void TCustomGradient::SetWordWrap(bool wordWrap)
{
    if (wordWrap == m_wordWrap)
        return;
    m_wordWrap = wordWrap;
    FitToText();
    update();
}

void TCustomGradient::SetShowAccelChar(bool show)
{
    if (show == m_showAccelChar)
        return;
    m_showAccelChar = show;
    UpdateAccelerator();
    update();
}

QColor TCustomGradient::BeginColor() const
{
    // Follows the palette until a colour is set explicitly.
    return m_beginColor.value_or(palette().color(QPalette::Dark));
}

void TCustomGradient::SetBeginColor(const QColor &color)
{
    // A first colour is stored even when it equals the palette's, which pins it against later
    // palette changes.
    if (m_beginColor && *m_beginColor == color)
        return;
    m_beginColor = color;
    update();
}

QColor TCustomGradient::EndColor() const
{
    return m_endColor.value_or(palette().color(QPalette::Base));
}

void TCustomGradient::SetEndColor(const QColor &color)
{
    if (m_endColor && *m_endColor == color)
        return;
    m_endColor = color;
    update();
}

void TCustomGradient::SetDirection(TFillDirection direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    update();
}

void TCustomGradient::SetMargine(int margine)
{
    if (margine == m_margine)
        return;
    m_margine = margine;
    update();
}

void TCustomGradient::SetFocusControl(QWidget *control)
{
    m_focusControl = control;
}

void TCustomGradient::SetTransparent(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    // Without the gradient some pixels stay unpainted, so Qt must draw what lies behind the label
    // again.
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    update();
}

Qt::Alignment TCustomGradient::VisualAlignment() const
{
    // In a right-to-left layout, left and right trade places here.
    return QStyle::visualAlignment(layoutDirection(), m_alignment) & Qt::AlignHorizontal_Mask;
}

// Measures or paints the caption. Measuring returns the text's size and needs no painter; painting
// returns the rectangle as finally shifted. The caller passes flags with the alignment already
// mirrored for the layout direction.
QRect TCustomGradient::DrawCaption(QPainter *painter, QRect rect, int flags, bool measure)
{
    QString text = Caption();
    // Measured, an empty caption still takes the height of one line.
    if (measure
        && (text.isEmpty() || (m_showAccelChar && text == QLatin1String("&"))))
        text += QLatin1Char(' ');
    if (m_showAccelChar)
        flags |= Qt::TextShowMnemonic;
    const int horizontal = flags & Qt::AlignHorizontal_Mask;
    int shift = 0;
    if (horizontal & Qt::AlignLeft)
        shift = m_margine;
    else if (horizontal & Qt::AlignRight)
        shift = -m_margine;

    if (measure) {
        const QFontMetrics metrics(font());
        // Size does not depend on alignment, so the text is measured from the top left in a very
        // tall rectangle that does not limit its height.
        const int measureFlags = (flags & ~Qt::AlignHorizontal_Mask & ~Qt::AlignVertical_Mask)
                                 | Qt::AlignLeft | Qt::AlignTop;
        const QRect bounds(rect.left(), rect.top(), std::max(rect.width(), 1), 1 << 20);
        const QRect text_rect = metrics.boundingRect(bounds, measureFlags, text);
        return QRect(rect.left() + shift, rect.top(), text_rect.width(), text_rect.height());
    }

    if (!painter)
        return rect;
    painter->setFont(font());
    // The caller has already moved the rectangle down for centre or bottom layout, so the text
    // starts at its top.
    flags |= Qt::AlignTop;
    if (isEnabled()) {
        rect.translate(shift, 0);
        painter->setPen(palette().color(QPalette::WindowText));
        painter->drawText(rect, flags, text);
    } else {
        // Engraved: a highlight copy one pixel down and right, then the
        // shadow copy on top of it.
        const int disabledShift = (horizontal & Qt::AlignLeft) ? m_margine : -m_margine;
        rect.translate(disabledShift + 1, 1);
        painter->setPen(palette().color(QPalette::Light));
        painter->drawText(rect, flags, text);
        rect.translate(-1, -1);
        painter->setPen(palette().color(QPalette::Dark));
        painter->drawText(rect, flags, text);
    }
    return rect;
}

void TCustomGradient::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_transparent)
        FillGradient(painter, rect(), BeginColor(), EndColor(), m_direction, 255);

    int flags = Qt::TextExpandTabs | VisualAlignment();
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    QRect area = rect();
    if (m_layout != tlTop) {
        const QRect measured = DrawCaption(&painter, area, flags, true);
        // A caption 16 high in a label of 40 leaves 24 spare: it moves down 24 for bottom and 12
        // for centre. Text taller than the label gives a negative value and moves up.
        const int spare = height() - (measured.top() + measured.height());
        area.translate(0, m_layout == tlBottom ? spare : spare / 2);
    }
    DrawCaption(&painter, area, flags, false);
}

void TCustomGradient::FitToText()
{
    if (!m_autoSize)
        return;
    const Qt::Alignment alignment = VisualAlignment();
    int flags = Qt::TextExpandTabs | alignment;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    // Wrapped text is measured at the current width, so that width decides where lines break and
    // how high the label becomes.
    const QRect measured = DrawCaption(nullptr, rect(), flags, true);
    // The margin is kept on the caption's side for left and right alignment.
    const int newWidth =
        measured.width() + ((alignment & Qt::AlignHCenter) ? 0 : m_margine);
    const int newHeight = measured.height();
    int newLeft = x();
    // Keeps the right edge in place: at x 100, shrinking from 150 to 60 wide moves the left edge
    // to 190, and the right edge stays at 250.
    if (alignment & Qt::AlignRight)
        newLeft += width() - newWidth;
    setGeometry(newLeft, y(), newWidth, newHeight);
    updateGeometry();
}

QSize TCustomGradient::sizeHint() const
{
    // With auto-size on, FitToText has already set the wanted size, so the current one is the
    // hint.
    return m_autoSize ? size() : QSize(150, 17);
}

void TCustomGradient::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        // A font change alters the text's size; the cases below affect only colours or side, which
        // are looked up at paint time.
        FitToText();
        update();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::LayoutDirectionChange:
        update();
        break;
    default:
        break;
    }
}

void TCustomGradient::UpdateAccelerator()
{
    // "E&xit" gives Alt+X. A caption without a mnemonic gives an empty key, which leaves the
    // shortcut inactive.
    m_accelerator->setKey(m_showAccelChar ? QKeySequence::mnemonic(m_caption) : QKeySequence());
}

void TCustomGradient::AcceleratorPressed()
{
    QWidget *control = m_focusControl.data();
    if (!control || !isEnabled() || !m_showAccelChar)
        return;
    // The focus stays where it is if the control could not take it.
    if (!control->isEnabled() || !control->isVisible() || control->focusPolicy() == Qt::NoFocus)
        return;
    // The reason lets the control react as to a shortcut; a QLineEdit, for instance, selects its
    // text.
    control->setFocus(Qt::ShortcutFocusReason);
}

TGradientLabel::TGradientLabel(QWidget *parent)
    : TCustomGradient(parent)
{
}

TGradientLabel::TGradientLabel(const QString &caption, QWidget *parent)
    : TCustomGradient(parent)
{
    // Goes through the setter so that the shortcut key is set along with the text.
    SetCaption(caption);
}
