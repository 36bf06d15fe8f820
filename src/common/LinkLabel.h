#pragma once
// A label that looks like a hyperlink: blue and underlined, a pointing hand,
// a second font while the mouse is over it, and the target it stands for.
// Tab reaches it, and assistive technology sees a link with a press action.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

class TLinkLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Link READ Link WRITE SetLink)
    Q_PROPERTY(QFont ActiveFont READ ActiveFont WRITE SetActiveFont)
    Q_PROPERTY(QColor ActiveFontColor READ ActiveFontColor WRITE SetActiveFontColor)
    Q_PROPERTY(QColor FontColor READ FontColor WRITE SetFontColor)

public:
    // `Link` starts as the caption.
    explicit TLinkLabel(const QString &caption = QString(), QWidget *parent = nullptr);
    explicit TLinkLabel(QWidget *parent);

    // What the owner opens when the label is clicked.
    QString Link() const { return m_link; }
    void SetLink(const QString &link) { m_link = link; }

    // Font and colour shown while the mouse is over the label (a copy is kept).
    QFont ActiveFont() const { return m_activeFont; }
    void SetActiveFont(const QFont &font) { m_activeFont = font; }
    QColor ActiveFontColor() const { return m_activeFontColor; }
    void SetActiveFontColor(const QColor &color) { m_activeFontColor = color; }

    // The text colour of the label's normal look.
    QColor FontColor() const;
    void SetFontColor(const QColor &color);

    bool IsHovered() const { return m_hovered; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Enter or Space follows the link, as a click does.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_link;
    QFont m_activeFont;
    QColor m_activeFontColor;
    // The normal look, kept while the active font is shown.
    bool m_hovered = false;
    QFont m_savedFont;
    QPalette m_savedPalette;
    bool m_savedOwnFont = false;
    bool m_savedOwnPalette = false;
    bool m_pressed = false;
};
