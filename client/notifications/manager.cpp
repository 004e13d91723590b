/*
 * Turns bus events into notifications and keeps them in a ring that readers query. The handlers
 * drop events until set_live, then filter them by rules, ignore list or cooldown where these
 * apply, and pass what is left to create, which stores the entry and calls the callbacks. mutex_
 * guards the shared state and is not recursive, so a handler releases it before calling a method
 * that takes it again.
 */
#include "client/notifications/manager.h"
#include "client/notifications/notifications_log.h"

#include "client/api/api_events.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/failure_text.h"
#include "client/core/logger.h"
#include "client/core/unicode_text.h"
#include "client/core/uuid.h"
#include "client/ingestion/ingestion_events.h"

namespace vardant::notifications {

namespace {

// Lower-casing merges "Bob" and "BOB" into one entry; a lookup must lower its name the same way.
std::set<std::string> lower_names(const std::vector<std::string>& names) {
    std::set<std::string> lowered;
    for (const auto& name : names) lowered.insert(lower_text(name));
    return lowered;
}

// Rule objects that fail to load are skipped; the others still work.
std::vector<GlobalNotificationRule> rules_from_settings(const AppConfig& config) {
    std::vector<GlobalNotificationRule> rules;
    const Json stored = config.notification_rules();
    // Anything but a list counts as no rules rather than as an error.
    if (!stored.is_array()) return rules;
    for (const Json& map : stored) {
        try {
            rules.push_back(GlobalNotificationRule::from_dict(map));
        } catch (const RuleFormatError&) {
        }
    }
    return rules;
}

// a - b in microseconds.
int64_t micros_between(const LocalDateTime& a, const LocalDateTime& b) {
    // The fraction part may be negative: from 10.9 s to 12.1 s gives 2,000,000 - 800,000 =
    // 1,200,000.
    return (a.time - b.time) * 1'000'000 + (a.microseconds - b.microseconds);
}

}  // namespace

NotificationManager::NotificationManager(const AppConfig& config, EventBus& event_bus,
                                         std::shared_ptr<api::VardantClient> vardant_client,
                                         NotificationOptions options)
    : config_(config),
      bus_(event_bus),
      client_(std::move(vardant_client)),
      clock_(options.clock != nullptr ? *options.clock : system_clock()) {
    // Settings are loaded before subscribing, so the first event already meets the user's rules
    // and lists.
    reload_config();
    const auto subscribe = [this]<class Record>(const Event<Record>& event,
                                                void (NotificationManager::*handler)(const Record&)) {
        // The callback holds a plain this, so the subscriptions must end before the members are
        // destroyed; the destructor sees to that through cleanup.
        subscriptions_.emplace_back(bus_, event, [this, handler](const Record& r) { (this->*handler)(r); });
    };
    std::lock_guard lock(subscriptions_mutex_);
    subscribe(chat::global_event, &NotificationManager::on_global);
    subscribe(chat::trade_chat_event, &NotificationManager::on_trade_chat);
    subscribe(ingestion::ingested_global_event, &NotificationManager::on_ingested_global);
    subscribe(api::trade_request_event, &NotificationManager::on_trade_request);
}

NotificationManager::~NotificationManager() { cleanup(); }

void NotificationManager::cleanup() {
    // Declared outside the locked block so that the subscriptions end after subscriptions_mutex_
    // is released. A second call swaps out an empty list and does nothing.
    std::vector<Subscription> subscriptions;
    {
        std::lock_guard lock(subscriptions_mutex_);
        subscriptions.swap(subscriptions_);
    }
    // Unsubscribed here, not under mutex_: an unsubscribe waits for callbacks that may take it.
}

// Atomic, so handlers test it without mutex_; events that came earlier are dropped, not queued.
void NotificationManager::set_live() { live_.store(true); }

std::vector<Notification> NotificationManager::get_notifications(size_t limit) const {
    std::lock_guard lock(mutex_);
    // min keeps the end inside the ring: with 30 entries, a limit of 50 returns 30. The caller
    // gets copies, so later read marks do not reach them.
    return {ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(std::min(limit, ring_.size()))};
}

size_t NotificationManager::get_unread_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(ring_.begin(), ring_.end(), [](const Notification& entry) { return !entry.read; }));
}

void NotificationManager::mark_read(std::string_view notification_id) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(ring_.begin(), ring_.end(),
                                 [&](const Notification& entry) { return entry.id == notification_id; });
    // An id already pushed out of the ring is ignored.
    if (it != ring_.end()) it->read = true;
}

void NotificationManager::mark_all_read() {
    std::lock_guard lock(mutex_);
    for (auto& entry : ring_) entry.read = true;
}

void NotificationManager::on_notification(Callback callback) {
    std::lock_guard lock(mutex_);
    callbacks_.push_back(std::move(callback));
}

void NotificationManager::update_rules(std::vector<GlobalNotificationRule> rules) {
    std::lock_guard lock(mutex_);
    rules_.update_rules(std::move(rules));
}

void NotificationManager::update_trade_ignore(const std::vector<std::string>& names) {
    auto lowered = lower_names(names);
    std::lock_guard lock(mutex_);
    trade_ignore_ = std::move(lowered);
}

void NotificationManager::update_stream_exclude(const std::vector<std::string>& names) {
    auto lowered = lower_names(names);
    std::lock_guard lock(mutex_);
    stream_exclude_ = std::move(lowered);
}

void NotificationManager::reload_config() {
    // Each update takes mutex_ itself, so this must not run with the lock held.
    update_rules(rules_from_settings(config_));
    update_trade_ignore(config_.trade_chat_ignore_list());
    update_stream_exclude(config_.stream_exclude_list());
}

void NotificationManager::on_global(const chat::GlobalEvent& event) {
    if (!live_.load()) return;
    const GlobalFacts global = GlobalFacts::of(event);
    const std::string fingerprint = global_fingerprint(global);
    {
        std::lock_guard lock(mutex_);
        // Remembered before the rules run, so a copy the service sends later is dropped even if
        // the rules silenced the global here.
        fingerprints_.add(fingerprint);
    }
    notify_global(global, false);
}

void NotificationManager::on_ingested_global(const Json& record) {
    if (!record.is_object() || !live_.load()) return;
    const GlobalFacts global = received_global_facts(record);
    const std::string fingerprint = global_fingerprint(global);
    {
        std::lock_guard lock(mutex_);
        // Check and add share one lock, so two threads bringing the same global cannot both pass.
        if (fingerprints_.contains(fingerprint)) return;
        fingerprints_.add(fingerprint);
    }
    notify_global(global, true);
}

void NotificationManager::notify_global(const GlobalFacts& global, bool from_server) {
    bool notify = false;
    {
        std::lock_guard lock(mutex_);
        notify = rules_.evaluate(global).first;
    }
    if (!notify) return;
    Json metadata = {{"global_type", global.global_type},
                     {"player", global.player_name},
                     {"target", global.target_name},
                     {"value", global.value}};
    if (from_server) metadata["from_server"] = true;
    create(SOURCE_GLOBAL, global_notice(global), std::move(metadata));
}

void NotificationManager::on_trade_chat(const chat::TradeChatMessage& message) {
    if (!live_.load() || !config_.trade_chat_notifications_enabled()) return;
    const std::string sender = lower_text(message.username);
    {
        std::lock_guard lock(mutex_);
        if (trade_ignore_.count(sender) != 0) return;
    }
    const std::vector<std::string> items = bracketed_texts(message.message);
    if (items.empty()) return;
    const LocalDateTime now = clock_.local_now();
    const int64_t cooldown = config_.trade_chat_cooldown_seconds() * 1'000'000;
    std::vector<std::string> notified;
    {
        std::lock_guard lock(mutex_);
        for (const auto& item : items) {
            if (is_location_link(item)) continue;
            const auto key = std::pair{sender, lower_text(item)};
            const auto last = trade_cooldowns_.find(key);
            // With a cooldown of 60 s, an offer 59.2 s after the last notice is skipped. Skipping
            // does not renew the stored time, so steady repeats still notify once the cooldown has
            // run out.
            if (last != trade_cooldowns_.end() && micros_between(now, last->second) < cooldown) continue;
            // Set inside the loop, so "[Item] [item]" in one message notifies once while the
            // cooldown is above zero.
            trade_cooldowns_[key] = now;
            notified.push_back(item);
        }
    }
    // create locks mutex_, hence this separate pass after the lock is released.
    for (const auto& item : notified) {
        create(SOURCE_TRADE_CHAT, trade_notice(message.username, item, message.channel),
               {{"username", message.username}, {"item", item}, {"channel", message.channel}});
    }
}

void NotificationManager::on_trade_request(const Json& request) {
    if (!live_.load()) return;
    // A request that is no object or has no id still notifies, with a null trade_request_id.
    const auto id = request.is_object() ? request.find("id") : request.end();
    create(SOURCE_EXCHANGE, trade_request_notice(request),
           {{"trade_request_id", request.is_object() && id != request.end() ? *id : Json(nullptr)}});
}

void NotificationManager::create(std::string_view source, NoticeText text, Json metadata,
                                 std::optional<int64_t> server_id) {
    Notification notification;
    notification.id = random_uuid();
    notification.source = std::string(source);
    notification.title = std::move(text.title);
    notification.body = std::move(text.body);
    notification.timestamp = clock_.local_now();
    notification.priority = std::move(text.priority);
    notification.metadata = std::move(metadata);
    notification.server_id = server_id;
    std::vector<Callback> callbacks;
    {
        std::lock_guard lock(mutex_);
        ring_.push_front(notification);
        // One entry goes in per call, so one removal is enough to hold the limit; the oldest goes,
        // read or not.
        if (ring_.size() > MAX_NOTIFICATIONS) ring_.pop_back();
        // The copy lets a callback call back into the manager without deadlock; one registered
        // meanwhile waits for the next notification.
        callbacks = callbacks_;
    }
    for (const auto& callback : callbacks) {
        try {
            callback(notification);
        } catch (...) {
            // A failing callback is logged and the remaining ones still run.
            notifications_log().error("Notification callback error: {}", current_failure_text());
        }
    }
}

}  // namespace vardant::notifications
