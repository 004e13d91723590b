/*
 * Answers the overlay layer's desktop questions from values a test sets beforehand, and records
 * what was asked. Setters, calls and readers share one mutex, so a test may script on one thread
 * while another polls. Apart from game_capture_includes_other_windows, the overridden calls write
 * a journal line before they answer; game_view and in_front also keep their arguments. Readers of
 * the records get copies.
 */
#include "client/platform/fake/fake_desktop_windows.h"

#include <algorithm>
#include <stdexcept>

namespace vardant::platform {

// The caller must hold mutex_; it is not recursive, so locking it here too would deadlock.
void FakeDesktopWindows::note(std::string call) { calls_.push_back(std::move(call)); }

GameView FakeDesktopWindows::game_view(const GameViewQuery& query) {
    std::lock_guard lock(mutex_);
    note("game_view");
    queries_.push_back(query);
    // The failing call is already in the journal and the queries, and it leaves the queue as it
    // was.
    if (throw_next_) {
        std::string text = std::move(*throw_next_);
        // Cleared before the throw, so that only this one call fails.
        throw_next_.reset();
        throw std::runtime_error(text);
    }
    if (!queue_.empty()) {
        GameView view = queue_.front();
        queue_.pop_front();
        return view;
    }
    return fixed_;
}

InFront FakeDesktopWindows::in_front(std::span<const NativeWindow> ours) noexcept {
    // Locking and growing the records can throw, and an exception leaving a noexcept function
    // would end the program.
    try {
        std::lock_guard lock(mutex_);
        note("in_front");
        in_front_ours_.emplace_back(ours.begin(), ours.end());
        if (foreground_ == 0) return InFront::nothing;
        // Checked before the title: a foreground of 7 that is both in `ours` and game-titled
        // answers our_overlay.
        if (std::find(ours.begin(), ours.end(), foreground_) != ours.end()) return InFront::our_overlay;
        if (game_titled_.count(foreground_) != 0) return InFront::game;
        return InFront::other;
    } catch (...) {
        return InFront::nothing;
    }
}

ClickThrough FakeDesktopWindows::make_click_through(NativeWindow window) {
    std::lock_guard lock(mutex_);
    note("click_through " + std::to_string(window));
    return click_through_;
}

void FakeDesktopWindows::keep_on_top() {
    std::lock_guard lock(mutex_);
    note("keep_on_top");
}

FrontResult FakeDesktopWindows::bring_to_front(NativeWindow window,
                                               const std::function<void()>& raise_and_activate) {
    // Copied out under the lock, so that the choice below can be made without holding it.
    FrontResult result;
    {
        std::lock_guard lock(mutex_);
        note("bring_to_front " + std::to_string(window));
        result = front_result_;
    }
    // Outside the lock: the callback may ask this fake again.
    if (result == FrontResult::brought && raise_and_activate) raise_and_activate();
    return result;
}

bool FakeDesktopWindows::give_focus_to_game() {
    std::lock_guard lock(mutex_);
    note("give_focus_to_game");
    // Reports success without changing foreground_, so in_front keeps its earlier answer.
    return true;
}

void FakeDesktopWindows::answer(GameView view) {
    std::lock_guard lock(mutex_);
    fixed_ = view;
}

void FakeDesktopWindows::queue(GameView view) {
    std::lock_guard lock(mutex_);
    queue_.push_back(view);
}

void FakeDesktopWindows::throw_next(std::string text) {
    std::lock_guard lock(mutex_);
    // A second text set before the next game_view replaces the first.
    throw_next_ = std::move(text);
}

std::vector<GameViewQuery> FakeDesktopWindows::queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

void FakeDesktopWindows::set_foreground(NativeWindow window) {
    std::lock_guard lock(mutex_);
    foreground_ = window;
}

void FakeDesktopWindows::set_game_titled(std::set<NativeWindow> windows) {
    std::lock_guard lock(mutex_);
    game_titled_ = std::move(windows);
}

std::vector<std::vector<NativeWindow>> FakeDesktopWindows::in_front_ours() const {
    std::lock_guard lock(mutex_);
    return in_front_ours_;
}

void FakeDesktopWindows::set_click_through(ClickThrough outcome) {
    std::lock_guard lock(mutex_);
    click_through_ = std::move(outcome);
}

void FakeDesktopWindows::set_front_result(FrontResult result) {
    std::lock_guard lock(mutex_);
    front_result_ = result;
}

void FakeDesktopWindows::set_capture_includes_other_windows(bool includes) {
    std::lock_guard lock(mutex_);
    capture_includes_others_ = includes;
}

bool FakeDesktopWindows::game_capture_includes_other_windows() const {
    std::lock_guard lock(mutex_);
    return capture_includes_others_;
}

std::vector<std::string> FakeDesktopWindows::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::size_t FakeDesktopWindows::count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    // Whole lines are compared: "click_through" alone finds nothing, "click_through 7" finds the
    // calls for window 7.
    return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), call));
}

}  // namespace vardant::platform
