#pragma once
// Hands work from any thread to the GUI thread (the thread of the
// QCoreApplication). Tasks run there one per turn of the event loop, in the
// order they were posted, and are destroyed there after they ran.
//
// A task waits in a queue guarded by a standard mutex and the posted event
// carries nothing: Qt's own event queue synchronises with primitives the
// thread checker cannot see, so whatever a task captured (results, replies,
// guarded pointers) crosses the threads through that mutex instead.
//
// Callers that hand a result to an object capture a QPointer to it and check
// it in the task: a late answer for an object that is gone is dropped.
#include <memory>
#include <utility>

namespace vardant {

class GuiTask {
public:
    virtual ~GuiTask() = default;
    virtual void run() = 0;
};

// False (and the task is dropped on the calling thread) when no application exists.
bool post_gui_task(std::unique_ptr<GuiTask> task);

// Any callable, move-only ones too.
template <class Fn>
bool post_to_gui(Fn fn) {
    struct Task final : GuiTask {
        explicit Task(Fn f) : fn(std::move(f)) {}
        void run() override { fn(); }
        Fn fn;
    };
    return post_gui_task(std::make_unique<Task>(std::move(fn)));
}

// True when an application exists and the caller runs on its thread (the
// thread that created it).
bool on_gui_thread();

// Makes the receiver of the posted events on the GUI thread. Posting does it
// too; calling it there first keeps the first post cheap.
void prepare_gui_handoff();

}  // namespace vardant
