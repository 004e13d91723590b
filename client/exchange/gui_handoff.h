#pragma once
// Hands work from the exchange's worker threads to the GUI thread. The
// function travels inside a posted event that Qt owns and deletes on the GUI
// thread, so nothing the worker handed over (replies, callbacks) is ever
// destroyed on the worker after the GUI thread used it. Functions run in the
// order they were posted; callers check that their receiver still exists.
#include <functional>

namespace vardant::exchange {

// Call once on the GUI thread before any worker posts (the stores do it).
void prepare_gui_handoff();
// Any thread; needs a QCoreApplication.
void post_to_gui(std::function<void()> fn);

}  // namespace vardant::exchange
