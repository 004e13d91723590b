#pragma once
// How long ago a notification came, as its lists show it: "just now", "5m ago",
// "3h ago", "2d ago". Both times are local; a time in the future is "just now".
#include <string>

#include "client/core/chat_time.h"

namespace vardant::notifications {

std::string time_ago(const LocalDateTime& then, const LocalDateTime& now);

}  // namespace vardant::notifications
