#pragma once
// The overlay layer's own shapes, in the form icons::svg_icon draws.

namespace vardant::overlay::icons {

// A diagonal cross, the close button of every overlay window.
inline constexpr char CLOSE_CROSS[] =
    R"(<path d="M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z"/>)";

}  // namespace vardant::overlay::icons
