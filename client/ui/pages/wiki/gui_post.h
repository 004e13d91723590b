#pragma once
// Hands a worker's result to the GUI thread: the function runs there on a
// later turn of the event loop, and only while the widget still exists, so a
// late answer for a view that is gone is dropped.
#include <QPointer>
#include <utility>

#include "client/core/gui_handoff.h"

namespace vardant::ui {

template <class Widget, class Fn>
void post_to_gui(QPointer<Widget> target, Fn fn) {
    vardant::post_to_gui([target = std::move(target), fn = std::move(fn)]() mutable {
        if (target) fn(target.data());
    });
}

}  // namespace vardant::ui
