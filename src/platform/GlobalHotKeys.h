#pragma once
// System-wide hot keys on X11: passive key grabs on the root window, seen by
// a native event filter and reported by id. Other platforms (and the
// offscreen platform of the tests) simply get no hot keys.
#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace pv {

// X11 modifier bits (the core protocol's key-button mask).
enum X11Modifier : quint16 {
    X11ShiftMask = 0x0001,
    X11LockMask = 0x0002,    // Caps Lock
    X11ControlMask = 0x0004,
    X11Mod1Mask = 0x0008,    // Alt
    X11Mod2Mask = 0x0010,    // Num Lock
    X11Mod4Mask = 0x0040,    // Super ("Meta" in Qt)
};

// A key combination in X terms: the key symbol to look up in the keyboard
// map and the modifier bits that must be down.
struct X11KeyCombination {
    quint32 keysym = 0;
    quint16 modifiers = 0;
    friend bool operator==(const X11KeyCombination &, const X11KeyCombination &) = default;
};

// The X key symbol of a Qt key; keypad selects the keypad variant of digits,
// operators and Enter. 0 when the key has no symbol (or is a modifier itself).
quint32 X11KeySymForKey(Qt::Key key, bool keypad = false);

// Shift, Ctrl, Alt and Meta as X modifier bits; the keypad flag is no modifier in X.
quint16 X11ModifiersFor(Qt::KeyboardModifiers modifiers);

// Key symbol and modifiers of a combination, or nothing when the key cannot be grabbed.
std::optional<X11KeyCombination> X11KeyCombinationFor(QKeyCombination combination);

// The modifier sets to grab so that Num Lock and Caps Lock do not get in the way.
QList<quint16> X11GrabVariants(quint16 modifiers);

// Whether an event's state means exactly these modifiers, whatever Num Lock,
// Caps Lock and the mouse buttons do.
bool X11StateMatches(quint16 eventState, quint16 modifiers);

class GlobalHotKeys : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit GlobalHotKeys(QObject *parent = nullptr);
    ~GlobalHotKeys() override;

    // Makes the combination the hot key of this id. An id that is registered
    // again first loses its old grab, so only the new combination works.
    // False when the combination cannot be grabbed (another program holds it,
    // no X11 display, no such key); that is not reported to the user.
    bool RegisterGlobalHotKey(int id, QKeyCombination combination);
    void Unregister(int id);
    bool IsRegistered(int id) const;

    // True when key grabs can work at all (the X11 platform is in use).
    bool IsAvailable() const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void hotKey(int id);

private:
    struct Native;
    // One registration: what was asked for and the key codes grabbed for it.
    struct Grab {
        QKeyCombination combination;
        X11KeyCombination key;
        QList<quint8> keycodes;
    };
    bool GrabKeys(Grab &grab);
    void ReleaseKeys(const Grab &grab);
    void RefreshKeyboardMapping(void *mappingEvent);

    std::unique_ptr<Native> d;
    QHash<int, Grab> m_grabs;
};

} // namespace pv
