// What assistive technology sees of a note: its painted controls as push
// buttons with a press action, its text as a text, and a window name that
// tells notes apart. Qt has no accessible interfaces for these custom
// widgets; a factory gives them theirs.
#include "sticker/StickForm.h"

#include "core/StickerLayout.h"

#include <QAccessibleWidget>
#include <QPointer>

namespace {

class StickImageAccessible : public QAccessibleWidget
{
public:
    explicit StickImageAccessible(pv::StickImage *image)
        : QAccessibleWidget(image, QAccessible::Button)
    {
    }

    QAccessible::Role role() const override
    {
        return image()->Pressable() ? QAccessible::Button : QAccessible::Graphic;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (image()->Pressable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        if (name != pressAction() || !image()->Pressable()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Later, as a button's press is: what it does may close the note or
        // open a dialog, which must not run inside the caller's request.
        const QPointer<pv::StickImage> target(image());
        QMetaObject::invokeMethod(
            image(),
            [target] {
                if (target)
                    target->Press();
            },
            Qt::QueuedConnection);
    }

private:
    pv::StickImage *image() const { return static_cast<pv::StickImage *>(widget()); }
};

// The whole note (not only the lines the label shows), read-only; while the
// note is edited its editor is the editable text.
class NoteTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit NoteTextAccessible(QWidget *label)
        : QAccessibleWidget(label, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return note();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = note();
        if (startOffset < 0 || endOffset < startOffset || startOffset > all.size())
            return {};
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(note().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        Q_UNUSED(offset);
        return {};
    }

private:
    QString note() const
    {
        const auto *sticker = qobject_cast<const TfrmStick *>(widget()->parentWidget());
        if (!sticker)
            return {};
        QString text = sticker->Note();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text;
    }
};

class NoteWindowAccessible : public QAccessibleWidget
{
public:
    explicit NoteWindowAccessible(TfrmStick *sticker)
        : QAccessibleWidget(sticker, QAccessible::Window)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const TfrmStick *>(widget())->AccessibleWindowName();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *StickerAccessibleFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("pv::StickImage"))
        return new StickImageAccessible(static_cast<pv::StickImage *>(object));
    if (className == QLatin1String("pv::NoteLabel"))
        return new NoteTextAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("TfrmStick"))
        return new NoteWindowAccessible(static_cast<TfrmStick *>(object));
    return nullptr;
}

} // namespace

namespace pv {

void InstallStickerAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(StickerAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace pv
