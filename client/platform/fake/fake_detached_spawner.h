#pragma once
// Records detached starts instead of making them, and fails on demand.
#include <mutex>
#include <vector>

#include "client/platform/detached_spawn.h"

namespace vardant::platform {

class FakeDetachedSpawner final : public DetachedSpawner {
public:
    // Every later call throws std::system_error with `error` (0: succeed).
    void fail_with(int error);
    std::vector<DetachedCommand> calls() const;

    void spawn_detached(const DetachedCommand& command) override;

private:
    mutable std::mutex mutex_;
    int error_ = 0;
    std::vector<DetachedCommand> calls_;
};

}  // namespace vardant::platform
