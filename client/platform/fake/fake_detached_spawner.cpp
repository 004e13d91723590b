/*
 * Keeps a copy of each command it is given and then returns or throws, as the test has set.
 */
#include "client/platform/fake/fake_detached_spawner.h"

#include <system_error>

namespace vardant::platform {

void FakeDetachedSpawner::fail_with(int error) {
    std::lock_guard lock(mutex_);
    error_ = error;
}

std::vector<DetachedCommand> FakeDetachedSpawner::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeDetachedSpawner::spawn_detached(const DetachedCommand& command) {
    std::lock_guard lock(mutex_);
    // Recorded before the failure check, so failed starts show up in calls() too.
    calls_.push_back(command);
    if (error_ != 0) {
        // Calling front() on an empty argv would be undefined, so the error then carries an empty
        // name.
        const std::string program = command.argv.empty() ? std::string{} : command.argv.front();
        throw std::system_error(error_, std::generic_category(), program);
    }
}

}  // namespace vardant::platform
