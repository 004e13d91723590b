#pragma once
// The one place where notifications are made: the user's own globals and
// trade-channel offers, globals received from the service, trade requests,
// the service's own notifications and creators going live. Keeps the newest
// MAX_NOTIFICATIONS entries with their read marks and hands each new one to
// the registered callbacks, on the thread that made it, outside the lock.
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/core/event_bus.h"
#include "client/notifications/fingerprint_memory.h"
#include "client/notifications/notification_records.h"
#include "client/notifications/notification_texts.h"
#include "client/notifications/rules_engine.h"

namespace vardant {
class AppConfig;
class Clock;
namespace api {
class VardantClient;
}  // namespace api
namespace chat {
struct GlobalEvent;
struct TradeChatMessage;
}  // namespace chat
}  // namespace vardant

namespace vardant::notifications {

struct NotificationOptions {
    // Local time of the entries and the trade cooldowns; null: the machine's.
    Clock* clock = nullptr;
};

class NotificationManager {
public:
    // Size of the ring of notifications.
    static constexpr size_t MAX_NOTIFICATIONS = 200;
    // Size of the global fingerprint memory.
    static constexpr size_t MAX_GLOBAL_FPS = 500;
    // A bracketed text of at least one character without brackets inside.
    static constexpr std::string_view BRACKET_RE = R"(\[([^\[\]]+)\])";

    using Callback = std::function<void(const Notification&)>;

    // Loads the rules and lists of the settings and subscribes to "global",
    // "trade_chat", "ingested_global" and "trade_request". `config` and
    // `event_bus` must outlive the manager.
    NotificationManager(const AppConfig& config, EventBus& event_bus,
                        std::shared_ptr<api::VardantClient> vardant_client = nullptr,
                        NotificationOptions options = {});
    ~NotificationManager();
    NotificationManager(const NotificationManager&) = delete;
    NotificationManager& operator=(const NotificationManager&) = delete;

    // Event-driven notifications start.
    void set_live();

    // The newest `limit` entries, newest first.
    std::vector<Notification> get_notifications(size_t limit = 50) const;
    size_t get_unread_count() const;
    void mark_read(std::string_view notification_id);
    void mark_all_read();

    void on_notification(Callback callback);
    void update_rules(std::vector<GlobalNotificationRule> rules);
    void update_trade_ignore(const std::vector<std::string>& names);
    void update_stream_exclude(const std::vector<std::string>& names);
    // The rules, the ignore list and the exclude list from the settings again.
    void reload_config();

    // One blocking poll each, for a worker thread; neither waits for live.
    void poll_server_notifications();
    void poll_streams();

    // Unsubscribes from the four events.
    void cleanup();

private:
    void on_global(const chat::GlobalEvent& event);
    void on_ingested_global(const Json& record);
    void on_trade_chat(const chat::TradeChatMessage& message);
    void on_trade_request(const Json& request);
    // The rules decide; the fingerprint was remembered already.
    void notify_global(const GlobalFacts& global, bool from_server);
    void create(std::string_view source, NoticeText text, Json metadata,
                std::optional<int64_t> server_id = std::nullopt);

    const AppConfig& config_;
    EventBus& bus_;
    const std::shared_ptr<api::VardantClient> client_;
    Clock& clock_;

    std::atomic<bool> live_{false};
    mutable std::mutex mutex_;
    // Everything below is guarded by mutex_.
    std::deque<Notification> ring_;  // newest first
    RulesEngine rules_;
    FingerprintMemory fingerprints_{MAX_GLOBAL_FPS};
    // (sender, item), both lower-cased -> the local time last notified.
    std::map<std::pair<std::string, std::string>, LocalDateTime> trade_cooldowns_;
    std::set<std::string> trade_ignore_;
    std::set<std::string> seen_server_ids_;
    bool server_polls_started_ = false;
    std::set<std::string> live_creators_;
    bool stream_polls_started_ = false;
    std::set<std::string> stream_exclude_;
    std::vector<Callback> callbacks_;

    std::mutex subscriptions_mutex_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace vardant::notifications
