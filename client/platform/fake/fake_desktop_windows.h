#pragma once
// A scripted desktop for the overlay layer's tests: game_view answers from a
// fixed answer or a queue, in_front from a scripted foreground handle, and
// every call lands in a journal. Thread-safe: the key filter's thread calls
// in_front while the GUI thread polls.
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/platform/desktop_windows.h"

namespace vardant::platform {

class FakeDesktopWindows : public DesktopWindows {
public:
    GameView game_view(const GameViewQuery& query) override;
    InFront in_front(std::span<const NativeWindow> ours) noexcept override;
    ClickThrough make_click_through(NativeWindow window) override;
    void keep_on_top() override;
    FrontResult bring_to_front(NativeWindow window, const std::function<void()>& raise_and_activate) override;
    bool give_focus_to_game() override;
    bool game_capture_includes_other_windows() const override;

    // The answer of every game_view call once the queue is empty.
    void answer(GameView view);
    // Answers taken one per call before the fixed one.
    void queue(GameView view);
    // The next game_view call throws std::runtime_error(text).
    void throw_next(std::string text);
    std::vector<GameViewQuery> queries() const;

    // in_front: 0 -> nothing, one of `ours` -> our_overlay, game-titled -> game, else other.
    void set_foreground(NativeWindow window);
    void set_game_titled(std::set<NativeWindow> windows);
    // The `ours` of every in_front call.
    std::vector<std::vector<NativeWindow>> in_front_ours() const;

    void set_click_through(ClickThrough outcome);
    void set_front_result(FrontResult result);
    // Default false: the captures hold the game's own window only.
    void set_capture_includes_other_windows(bool includes);

    // "game_view", "in_front", "keep_on_top", "click_through <w>",
    // "bring_to_front <w>", "give_focus_to_game".
    std::vector<std::string> calls() const;
    std::size_t count(const std::string& call) const;

private:
    void note(std::string call);

    mutable std::mutex mutex_;
    GameView fixed_;
    std::deque<GameView> queue_;
    std::optional<std::string> throw_next_;
    std::vector<GameViewQuery> queries_;
    NativeWindow foreground_ = 0;
    std::set<NativeWindow> game_titled_;
    std::vector<std::vector<NativeWindow>> in_front_ours_;
    ClickThrough click_through_;
    FrontResult front_result_ = FrontResult::brought;
    bool capture_includes_others_ = false;
    std::vector<std::string> calls_;
};

}  // namespace vardant::platform
