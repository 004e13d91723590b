/*
 * Turns a DetachedCommand into spawn options for a child with its own session, discarded output
 * and no other inherited descriptors, and offers the same call behind the DetachedSpawner
 * interface.
 */
#include "client/platform/detached_spawn.h"

#include "client/platform/spawn.h"

namespace vardant::platform {

void spawn_detached(const DetachedCommand& command) {
    SpawnOptions options;
    options.new_session = true;
    options.discard_output = true;
    options.close_other_descriptors = true;
    options.working_dir = command.working_dir.string();
    options.environment = command.environment;
    spawn(command.argv, options);
}

DetachedSpawner& system_detached_spawner() {
    struct SystemSpawner final : DetachedSpawner {
        void spawn_detached(const DetachedCommand& command) override { platform::spawn_detached(command); }
    };
    // Built on first use and shared by all callers; it holds no state.
    static SystemSpawner spawner;
    return spawner;
}

}  // namespace vardant::platform
