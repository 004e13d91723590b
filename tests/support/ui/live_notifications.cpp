/*
 * Builds the manager on the struct's own clock and bus, then sets it live.
 */
#include "tests/support/ui/live_notifications.h"

namespace vardant::test {

LiveNotifications::LiveNotifications(const AppConfig& config) {
    notifications::NotificationOptions options;
    // A pointer, not a copy, so the struct must stay in place while the manager uses it.
    options.clock = &clock;
    manager = std::make_shared<notifications::NotificationManager>(config, bus, nullptr, options);
    manager->set_live();
}

}  // namespace vardant::test
