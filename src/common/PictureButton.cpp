/*
 * Lets a QLabel act as a picture push button, for the mouse and for assistive technology. The
 * owner passes the label's events to PictureButtonEvent, which swaps the pixmaps and calls back on
 * a click. ExposeAsPushButton marks a label so that the factory gives it an accessible interface
 * with the button role. That interface's press action sends the label mouse events, so it relies
 * on the same routing to PictureButtonEvent.
 */
#include "common/PictureButton.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace pv {

// Returns true for the mouse events it consumes and false for the rest, which suits an event
// filter's result.
bool PictureButtonEvent(QLabel *image, QEvent *event, const QPixmap &normal, const QPixmap &pressed,
                        const std::function<void()> &clicked)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a quick pair arrives as a double click, so it must show the pressed
    // picture too.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            image->setPixmap(pressed);
        return true;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        // The normal picture returns even if the mouse was dragged off; only the click depends on
        // the position. The callback comes last because it may destroy the label.
        image->setPixmap(normal);
        if (image->rect().contains(mouse->position().toPoint()) && clicked)
            clicked();
        return true;
    }
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

namespace {

constexpr char PushButtonProperty[] = "pvPushButton";

class PictureButtonAccessible : public QAccessibleWidget
{
public:
    explicit PictureButtonAccessible(QLabel *image)
        : QAccessibleWidget(image, QAccessible::Button)
    {
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Later, as a button's press is: the click may close the window,
        // which must not happen inside the caller's request.
        const QPointer<QWidget> target(widget());
        QMetaObject::invokeMethod(
            widget(),
            [target] {
                if (!target)
                    return;
                // The centre lies inside the label, so the release counts as a click: a 100 by 40
                // label gives (50, 20).
                const QPointF centre = QRectF(target->rect()).center();
                const QPointF global = target->mapToGlobal(centre);
                QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(target, &press);
                // Handling the press may have destroyed the label, so the guard is tested again.
                if (!target)
                    return;
                QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                                    Qt::NoModifier);
                QCoreApplication::sendEvent(target, &release);
            },
            Qt::QueuedConnection);
    }
};

// Goes by the property, not the class name, so unmarked labels get null here and keep their usual
// interface.
QAccessibleInterface *PictureButtonFactory(const QString &className, QObject *object)
{
    Q_UNUSED(className);
    auto *label = qobject_cast<QLabel *>(object);
    if (label && label->property(PushButtonProperty).toBool())
        return new PictureButtonAccessible(label);
    return nullptr;
}

} // namespace

void ExposeAsPushButton(QLabel *image)
{
    // The static initialiser installs the factory once, however many labels are marked.
    static const bool installed = [] {
        QAccessible::installFactory(PictureButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
    image->setProperty(PushButtonProperty, true);
}

} // namespace pv
