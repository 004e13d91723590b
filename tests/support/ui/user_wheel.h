#pragma once
// A mouse-wheel step as the user's mouse gives it: spontaneous, so Qt hands
// focus by the wheel and passes an ignored wheel on to the parents.
#include <QWidget>

namespace vardant::test {

// One notch down (negative) or up (positive) over the middle of `target`.
void user_wheel(QWidget& target, int notches);

}  // namespace vardant::test
