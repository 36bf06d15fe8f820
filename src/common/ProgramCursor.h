#pragma once
// The one application-wide cursor the program sets: the busy cursor while a
// long loop runs, else the hand while any sticker is slid, else none. Both
// wishes are kept here and a single override entry shows the stronger one,
// so ending the busy phase can never take away a hand set meanwhile (nor
// leave the busy cursor behind).
namespace pv {

// The hand marks slid stickers for the whole program.
void SetHandCursor(bool hand);
bool HandCursorWanted();

// Busy phases nest; the cursor follows the outermost.
void BeginBusyCursor();
void EndBusyCursor();

class BusyCursor
{
public:
    BusyCursor() { BeginBusyCursor(); }
    ~BusyCursor() { EndBusyCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace pv
