#pragma once
// A real notification manager, live, on a fake clock and a bus of its own:
// publish on `bus` to make notifications, advance `clock` to space them.
#include <memory>

#include "client/core/event_bus.h"
#include "client/notifications/manager.h"
#include "tests/support/fake_clock.h"

namespace vardant::test {

struct LiveNotifications {
    explicit LiveNotifications(const AppConfig& config);

    FakeClock clock;
    EventBus bus;
    std::shared_ptr<notifications::NotificationManager> manager;
};

}  // namespace vardant::test
