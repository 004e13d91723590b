#pragma once
// Hands a worker's result to a widget on the GUI thread: the function runs
// there on a later turn of the event loop, with the widget, and only while the
// widget still exists, so a late answer for a view that is gone is dropped.
// The one hand-over of the pages, dialogs and overlays.
#include <QPointer>
#include <utility>

#include "client/core/gui_handoff.h"

namespace vardant::ui {

template <class Widget, class Fn>
void post_to_gui(QPointer<Widget> target, Fn fn) {
    vardant::post_to_gui([target = std::move(target), fn = std::move(fn)]() mutable {
        if (target) fn(*target);
    });
}

}  // namespace vardant::ui
