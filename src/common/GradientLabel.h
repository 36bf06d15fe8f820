#pragma once
// A caption over a two-colour gradient: the coloured header strip of the
// program's dialogs.
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;
class QShortcut;

// Where the gradient's begin colour is.
enum TFillDirection { fdTopToBottom, fdBottomToTop, fdLeftToRight, fdRightToLeft };
// Vertical placement of a caption.
enum TTextLayout { tlTop, tlCenter, tlBottom };

// Fills `rect` with bands running from `begin` to `end` in `direction`, using
// at most `colours` bands (0..255); fewer than 2 colours fill with `begin`.
void FillGradient(QPainter &painter, const QRect &rect, const QColor &begin, const QColor &end,
                  TFillDirection direction, int colours);

namespace pv {

struct GradientBand {
    QRect rect;
    QColor color;
};

// The bands FillGradient paints, in painting order: n = max(2, min(colours,
// extent)) bands of extent / n pixels, then a strip of the far edge's colour
// for the remaining extent % n pixels.
std::vector<GradientBand> GradientBands(const QRect &rect, const QColor &begin, const QColor &end,
                                        TFillDirection direction, int colours);

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

} // namespace pv

class TCustomGradient : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE SetShowAccelChar)
    Q_PROPERTY(QColor BeginColor READ BeginColor WRITE SetBeginColor)
    Q_PROPERTY(QColor EndColor READ EndColor WRITE SetEndColor)
    Q_PROPERTY(int Margine READ Margine WRITE SetMargine)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    explicit TCustomGradient(QWidget *parent = nullptr);
    ~TCustomGradient() override;

    virtual QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);

    // Horizontal placement: Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);

    bool AutoSize() const { return m_autoSize; }
    virtual void SetAutoSize(bool autoSize);

    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout layout);

    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);

    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool show);

    // Until set, the palette's button-shadow (Dark) and window (Base) colours,
    // followed as the palette changes.
    QColor BeginColor() const;
    void SetBeginColor(const QColor &color);
    QColor EndColor() const;
    void SetEndColor(const QColor &color);

    TFillDirection Direction() const { return m_direction; }
    void SetDirection(TFillDirection direction);

    int Margine() const { return m_margine; }
    void SetMargine(int margine);

    // Receives the focus when the caption's accelerator (Alt + the letter
    // after '&') is pressed. Cleared when that widget is destroyed.
    QWidget *FocusControl() const { return m_focusControl.data(); }
    void SetFocusControl(QWidget *control);

    // No gradient: the parent shows through behind the caption.
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);

    // With AutoSize on, sizes the control to its caption (plus the margin
    // for left and right alignment), keeping the right edge of right-aligned
    // captions in place.
    virtual void FitToText();

    // Draws the caption into `rect` with Qt text `flags`, or, with `measure`,
    // only returns the rectangle the caption takes (the margin included in
    // its position). `painter` may be null when measuring.
    virtual QRect DrawCaption(QPainter *painter, QRect rect, int flags, bool measure);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void UpdateAccelerator();
    void AcceleratorPressed();
    Qt::Alignment VisualAlignment() const;

    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_autoSize = false;
    TTextLayout m_layout = tlCenter;
    bool m_wordWrap = false;
    bool m_showAccelChar = true;
    std::optional<QColor> m_beginColor;
    std::optional<QColor> m_endColor;
    TFillDirection m_direction = fdLeftToRight;
    int m_margine = 5;
    QPointer<QWidget> m_focusControl;
    bool m_transparent = false;
    QShortcut *m_accelerator = nullptr;
};

class TGradientLabel : public TCustomGradient
{
    Q_OBJECT

public:
    explicit TGradientLabel(QWidget *parent = nullptr);
    explicit TGradientLabel(const QString &caption, QWidget *parent = nullptr);
};
