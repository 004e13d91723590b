/*
 * Hands out a sound factory whose counters live in a state shared with the recorder, so calls made
 * through the factory show up in its getters.
 */
#include "tests/support/ui/recording_sound.h"

#include <filesystem>

namespace vardant::test {
namespace {

class CountingPlayer final : public ui::SoundPlayer {
public:
    explicit CountingPlayer(int& plays) : plays_(plays) {}
    void play() override { ++plays_; }

private:
    // Refers to the shared state's counter, which must outlive the player.
    int& plays_;
};

}  // namespace

ui::SoundFactory RecordingSound::factory() {
    return [state = state_](const std::filesystem::path& wav,
                            std::function<void()> on_error) -> std::unique_ptr<ui::SoundPlayer> {
        // Counted before the file check, so attempts on a missing file count too.
        ++state->factory_calls;
        std::error_code error;
        if (!std::filesystem::exists(wav, error)) return nullptr;
        // Only the latest player's callback is kept.
        state->on_error = std::move(on_error);
        return std::make_unique<CountingPlayer>(state->plays);
    };
}

void RecordingSound::report_error() {
    if (state_->on_error) state_->on_error();
}

}  // namespace vardant::test
