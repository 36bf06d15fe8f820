#include "platform/GlobalHotKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace pv {

namespace {

struct KeySymPair {
    Qt::Key key;
    quint32 keysym;
};

// Keys outside Latin-1 that a hot key may reasonably use.
constexpr KeySymPair kSpecialKeys[] = {
    {Qt::Key_Escape, 0xff1b},   {Qt::Key_Tab, 0xff09},      {Qt::Key_Backtab, 0xfe20},
    {Qt::Key_Backspace, 0xff08}, {Qt::Key_Return, 0xff0d},  {Qt::Key_Enter, 0xff8d},
    {Qt::Key_Insert, 0xff63},   {Qt::Key_Delete, 0xffff},   {Qt::Key_Pause, 0xff13},
    {Qt::Key_Print, 0xff61},    {Qt::Key_SysReq, 0xff15},   {Qt::Key_Clear, 0xff0b},
    {Qt::Key_Home, 0xff50},     {Qt::Key_End, 0xff57},      {Qt::Key_Left, 0xff51},
    {Qt::Key_Up, 0xff52},       {Qt::Key_Right, 0xff53},    {Qt::Key_Down, 0xff54},
    {Qt::Key_PageUp, 0xff55},   {Qt::Key_PageDown, 0xff56}, {Qt::Key_Menu, 0xff67},
    {Qt::Key_Help, 0xff6a},
};

// The keypad's own symbols, used when the combination carries the keypad flag.
constexpr KeySymPair kKeypadKeys[] = {
    {Qt::Key_Asterisk, 0xffaa}, {Qt::Key_Plus, 0xffab},  {Qt::Key_Comma, 0xffac},
    {Qt::Key_Minus, 0xffad},    {Qt::Key_Period, 0xffae}, {Qt::Key_Slash, 0xffaf},
    {Qt::Key_Equal, 0xffbd},    {Qt::Key_Enter, 0xff8d},  {Qt::Key_Return, 0xff8d},
};

constexpr quint16 kLockBits = X11LockMask | X11Mod2Mask;

} // namespace

quint32 X11KeySymForKey(Qt::Key key, bool keypad)
{
    const int code = int(key);
    if (keypad) {
        if (code >= Qt::Key_0 && code <= Qt::Key_9)
            return 0xffb0 + quint32(code - Qt::Key_0);
        for (const KeySymPair &pair : kKeypadKeys) {
            if (pair.key == key)
                return pair.keysym;
        }
    }
    // Qt names letters by their capital; X grabs by the symbol of the plain key.
    if (code >= Qt::Key_A && code <= Qt::Key_Z)
        return quint32(code + 0x20);
    if (code >= Qt::Key_Agrave && code <= Qt::Key_THORN && code != Qt::Key_multiply)
        return quint32(code + 0x20);
    // Printable ASCII and the rest of Latin-1 share their code with the key symbol.
    if ((code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff))
        return quint32(code);
    if (code >= Qt::Key_F1 && code <= Qt::Key_F35)
        return 0xffbe + quint32(code - Qt::Key_F1);
    for (const KeySymPair &pair : kSpecialKeys) {
        if (pair.key == key)
            return pair.keysym;
    }
    return 0;
}

quint16 X11ModifiersFor(Qt::KeyboardModifiers modifiers)
{
    quint16 bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= X11ShiftMask;
    if (modifiers & Qt::ControlModifier)
        bits |= X11ControlMask;
    if (modifiers & Qt::AltModifier)
        bits |= X11Mod1Mask;
    if (modifiers & Qt::MetaModifier)
        bits |= X11Mod4Mask;
    return bits;
}

std::optional<X11KeyCombination> X11KeyCombinationFor(QKeyCombination combination)
{
    const quint32 keysym =
        X11KeySymForKey(combination.key(), combination.keyboardModifiers() & Qt::KeypadModifier);
    if (keysym == 0)
        return std::nullopt;
    return X11KeyCombination{keysym, X11ModifiersFor(combination.keyboardModifiers())};
}

QList<quint16> X11GrabVariants(quint16 modifiers)
{
    const quint16 base = modifiers & ~kLockBits;
    return {base, quint16(base | X11LockMask), quint16(base | X11Mod2Mask),
            quint16(base | X11LockMask | X11Mod2Mask)};
}

bool X11StateMatches(quint16 eventState, quint16 modifiers)
{
    // The low byte holds the key modifiers; the bits above it are mouse buttons.
    return (eventState & 0xff & ~kLockBits) == (modifiers & ~kLockBits);
}

struct GlobalHotKeys::Native {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_key_symbols_t *keySymbols = nullptr;
};

namespace {

// Waits until the server has carried out everything sent so far, so that a
// released combination is free for other programs when the call returns.
void Sync(xcb_connection_t *connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

xcb_window_t RootWindowOfDisplay(xcb_connection_t *connection)
{
    // The screen named by DISPLAY (":0.1" means screen 1); the first one otherwise.
    int screenNumber = 0;
    char *host = nullptr;
    int display = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screenNumber))
        screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    xcb_window_t first = XCB_NONE;
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (first == XCB_NONE)
            first = it.data->root;
        if (i == screenNumber)
            return it.data->root;
    }
    return first;
}

} // namespace

GlobalHotKeys::GlobalHotKeys(QObject *parent)
    : QObject(parent), d(std::make_unique<Native>())
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    d->connection = x11->connection();
    d->root = RootWindowOfDisplay(d->connection);
    d->keySymbols = xcb_key_symbols_alloc(d->connection);
    if (d->root == XCB_NONE || !d->keySymbols) {
        d->connection = nullptr;
        return;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotKeys::~GlobalHotKeys()
{
    if (!IsAvailable())
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    // The grabs die with the connection anyway; release them now so that a new
    // copy (a restart) can take the same keys while this one winds down.
    if (qGuiApp) {
        for (const Grab &grab : std::as_const(m_grabs))
            ReleaseKeys(grab);
        Sync(d->connection);
    }
    xcb_key_symbols_free(d->keySymbols);
}

bool GlobalHotKeys::IsAvailable() const
{
    return d->connection != nullptr;
}

bool GlobalHotKeys::IsRegistered(int id) const
{
    return m_grabs.contains(id);
}

bool GlobalHotKeys::RegisterGlobalHotKey(int id, QKeyCombination combination)
{
    Unregister(id);
    if (!IsAvailable())
        return false;
    const std::optional<X11KeyCombination> key = X11KeyCombinationFor(combination);
    if (!key)
        return false;
    Grab grab{combination, *key, {}};
    if (!GrabKeys(grab))
        return false;
    m_grabs.insert(id, grab);
    return true;
}

void GlobalHotKeys::Unregister(int id)
{
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.cend())
        return;
    if (IsAvailable()) {
        ReleaseKeys(*it);
        Sync(d->connection);
    }
    m_grabs.erase(it);
}

bool GlobalHotKeys::GrabKeys(Grab &grab)
{
    grab.keycodes.clear();
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(d->keySymbols, grab.key.keysym);
    if (!codes)
        return false;
    for (xcb_keycode_t *code = codes; *code != XCB_NO_SYMBOL; ++code) {
        if (!grab.keycodes.contains(*code))
            grab.keycodes.append(*code);
    }
    std::free(codes);
    if (grab.keycodes.isEmpty())
        return false;

    // Checked requests: a combination that another client holds answers BadAccess.
    QList<xcb_void_cookie_t> cookies;
    for (quint8 code : std::as_const(grab.keycodes)) {
        for (quint16 modifiers : X11GrabVariants(grab.key.modifiers))
            cookies.append(xcb_grab_key_checked(d->connection, 0, d->root, modifiers, code,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool ok = true;
    for (const xcb_void_cookie_t &cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t *error = xcb_request_check(d->connection, cookie)) {
            ok = false;
            std::free(error);
        }
    }
    if (!ok) {
        // Keep nothing half-grabbed; releasing only ever touches our own grabs.
        ReleaseKeys(grab);
        Sync(d->connection);
        grab.keycodes.clear();
    }
    return ok;
}

void GlobalHotKeys::ReleaseKeys(const Grab &grab)
{
    for (quint8 code : grab.keycodes) {
        for (quint16 modifiers : X11GrabVariants(grab.key.modifiers))
            xcb_ungrab_key(d->connection, code, d->root, modifiers);
    }
}

void GlobalHotKeys::RefreshKeyboardMapping(void *mappingEvent)
{
    auto *event = static_cast<xcb_mapping_notify_event_t *>(mappingEvent);
    if (event->request != XCB_MAPPING_KEYBOARD && event->request != XCB_MAPPING_MODIFIER)
        return;
    xcb_refresh_keyboard_mapping(d->keySymbols, event);
    // Key codes may have moved: grab the same symbols again where they are now.
    for (auto it = m_grabs.begin(); it != m_grabs.end();) {
        ReleaseKeys(*it);
        if (GrabKeys(*it))
            ++it;
        else
            it = m_grabs.erase(it);
    }
    xcb_flush(d->connection);
}

bool GlobalHotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !IsAvailable())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        RefreshKeyboardMapping(event);
        return false; // Qt needs it too
    }
    if (type != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    if (press->event != d->root)
        return false;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it->keycodes.contains(press->detail) && X11StateMatches(press->state, it->key.modifiers)) {
            // Handlers may open dialogs or change the grabs; let them run
            // from the event loop, not from inside the X event dispatch.
            const int id = it.key();
            QMetaObject::invokeMethod(this, [this, id] { emit hotKey(id); }, Qt::QueuedConnection);
            return true;
        }
    }
    return false;
}

} // namespace pv
