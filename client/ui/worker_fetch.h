#pragma once
// A fetch on a worker whose answer goes back to a widget: `fetch` runs on a
// daemon thread named `name`, and its result is handed to `deliver` on the GUI
// thread, with the widget, while the widget exists (see post_to_gui). With
// `still_current`, asked on the worker once the fetch is over, an answer that
// a later request has replaced is dropped there and never reaches the widget.
#include <QPointer>
#include <string>
#include <utility>

#include "client/core/thread.h"
#include "client/ui/gui_post.h"

namespace vardant::ui {

template <class Widget, class Fetch, class StillCurrent, class Deliver>
ThreadHandle fetch_then_post_if_current(std::string name, QPointer<Widget> target, Fetch fetch,
                                        StillCurrent still_current, Deliver deliver) {
    return start_thread(
        std::move(name),
        [target = std::move(target), fetch = std::move(fetch), still_current = std::move(still_current),
         deliver = std::move(deliver)]() mutable {
            auto result = fetch();
            if (!still_current()) return;
            post_to_gui(target, [deliver = std::move(deliver), result = std::move(result)](
                                    Widget& widget) mutable { deliver(widget, std::move(result)); });
        },
        /*daemon*/ true);
}

template <class Widget, class Fetch, class Deliver>
ThreadHandle fetch_then_post(std::string name, QPointer<Widget> target, Fetch fetch, Deliver deliver) {
    return fetch_then_post_if_current(
        std::move(name), std::move(target), std::move(fetch), [] { return true; }, std::move(deliver));
}

}  // namespace vardant::ui
