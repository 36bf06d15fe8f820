#pragma once
// What the sticker window's source files share and nobody else needs.

namespace pv::stick_form {

// Width and height of the bell and paper clip pictures.
inline constexpr int kIconSize = 14;

} // namespace pv::stick_form
