/*
 * Holds the two cursor wishes in one static state; each setter changes its wish and then calls
 * Apply, which compares the result with what is already on Qt's override stack.
 */
#include "common/ProgramCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace pv {
namespace {

struct CursorState
{
    bool hand = false;
    int busy = 0;
    bool applied = false; // our entry is on the application's override stack
};

CursorState &State()
{
    static CursorState state;
    return state;
}

void Apply()
{
    CursorState &s = State();
    const bool want = s.busy > 0 || s.hand;
    const Qt::CursorShape shape = s.busy > 0 ? Qt::WaitCursor : Qt::PointingHandCursor;
    if (!want) {
        if (s.applied)
            QGuiApplication::restoreOverrideCursor();
        s.applied = false;
    } else if (!s.applied) {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        s.applied = true;
    } else {
        // Replacing the entry in place keeps the stack one deep, so a single restore removes it.
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    }
}

} // namespace

void SetHandCursor(bool hand)
{
    if (State().hand == hand)
        return;
    State().hand = hand;
    Apply();
}

bool HandCursorWanted()
{
    return State().hand;
}

void BeginBusyCursor()
{
    ++State().busy;
    Apply();
}

void EndBusyCursor()
{
    // Below zero, the next BeginBusyCursor would only reach 0 and show nothing.
    if (State().busy > 0)
        --State().busy;
    Apply();
}

} // namespace pv
