#pragma once
// Waits that run the event loop and block only inside it, so the window's
// thread answers a posted event at once. QTest's waits sleep the thread in
// steps of up to 10 ms between rounds of events: a record of how long the
// window's thread does not answer would count those sleeps as the program's.
// Times in milliseconds, as QTest's.
#include <functional>

class QWidget;

namespace vardant::test {

// Runs the window's events for `ms`.
void run_events_for(int ms);
// Runs the window's events until `done` holds (checked every few
// milliseconds) or `ms` passed; gives `done()` at the end.
bool run_events_until(const std::function<bool()>& done, int ms = 5000);
// Until the window of `widget` is shown on the screen; false at once when it
// has no native window.
bool run_events_until_exposed(QWidget* widget, int ms = 5000);

}  // namespace vardant::test
