#pragma once
// A notification sound that counts instead of playing. Like the real one it
// makes no player for a file that does not exist; report_error() stands for a
// sound effect that fails to load after it was made.
#include "client/ui/sound_port.h"

#include <memory>

namespace vardant::test {

class RecordingSound {
public:
    ui::SoundFactory factory();

    int factory_calls() const { return state_->factory_calls; }
    int plays() const { return state_->plays; }
    void report_error();

private:
    struct State {
        int factory_calls = 0;
        int plays = 0;
        std::function<void()> on_error;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vardant::test
