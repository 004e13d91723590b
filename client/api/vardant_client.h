#pragma once
// Client of the site's JSON API. Every operation blocks until the service
// answers or its time-out passes. Ordinary failures are logged and answered
// with the operation's failure value (nothing, false or an empty list); only
// RateLimitError, ServerError and HttpStatusError leave the client, from the
// operations that name them. last_failure() tells the calling thread why its
// last operation failed.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/api/access_token_source.h"
#include "client/api/api_errors.h"
#include "client/api/api_events.h"
#include "client/api/call_failure.h"
#include "client/api/http_types.h"
#include "client/api/value_text.h"
#include "client/core/json.h"

namespace vardant {
class AppConfig;
class EventBus;
namespace log {
class Logger;
}  // namespace log
}  // namespace vardant

namespace vardant::api {

class HttpClient;
struct JsonAnswer;

struct SiteTimeouts {
    std::chrono::milliseconds standard{10000};
    std::chrono::milliseconds extended{15000};
    // The exchange catalogue, an inventory import, an image upload.
    std::chrono::milliseconds long_transfer{30000};
};

struct ExchangePriceOptions {
    std::optional<std::string> period;
    std::optional<std::string> history;
    std::optional<std::string> gender;
};

class VardantClient {
public:
    VardantClient(const AppConfig& config, AccessTokenSource& tokens, EventBus* bus = nullptr,
                  SiteTimeouts timeouts = {});
    ~VardantClient();
    VardantClient(const VardantClient&) = delete;
    VardantClient& operator=(const VardantClient&) = delete;

    // The settings the client reads its base address from, per call.
    const AppConfig& settings() const { return config_; }
    bool is_authenticated() const;
    // Calls under way on other threads fail and take their failure path.
    void close();

    // Why the last operation this thread ran through this client failed
    // (also one that raised); nothing when it succeeded. A 404 that an
    // operation answers quietly counts as a failure here.
    std::optional<CallFailure> last_failure() const { return failures_.last(); }

    // Skills and loadouts.
    std::optional<Json> get_skills();
    std::optional<Json> upload_skills(const Json& skills, bool track_import = true);
    std::optional<Json> get_skill_history(
        const std::optional<std::vector<std::string>>& skill_names = std::nullopt,
        const std::optional<std::string>& from_date = std::nullopt,
        const std::optional<std::string>& to_date = std::nullopt);
    std::optional<Json> get_loadouts();
    std::optional<Json> get_loadout(const ValueText& loadout_id);
    std::optional<Json> save_loadout(const ValueText& loadout_id, const Json& data);
    std::optional<Json> create_loadout(const Json& data);
    bool delete_loadout(const ValueText& loadout_id);
    std::optional<Json> get_shared_loadout(const ValueText& share_code);

    // Public feeds.
    std::optional<Json> get_globals(const std::optional<std::string>& since = std::nullopt, int limit = 200);
    Json get_news(int limit = 500);
    std::optional<Json> get_news_article(const ValueText& article_id);
    std::optional<Json> get_player_globals(std::string_view eu_name);
    std::optional<Json> get_streams();

    // Preferences and inventory.
    std::optional<Json> get_preferences();
    bool save_preference(std::string_view key, const Json& data);
    std::optional<Json> get_inventory();
    // The elements of a list answer, handed over one by one as they are read.
    using ElementSink = std::function<void(Json&&)>;
    // As get_inventory, with a list answer read into `each` element by
    // element: it then comes back as an empty list (any other value whole),
    // and the list is never held whole. When nothing comes back (text that
    // stops being JSON, a transfer cut off), the elements handed over belong
    // to the failed call.
    std::optional<Json> get_inventory(const ElementSink& each);
    std::optional<Json> get_inventory_markups();
    bool save_inventory_markups(const Json& items);
    bool delete_inventory_markup(const ValueText& item_id);
    std::optional<Json> import_inventory(const Json& items, bool sync = true);
    std::optional<Json> get_import_history(int limit = 20, int offset = 0,
                                           const std::optional<std::string>& since = std::nullopt);
    std::optional<Json> get_import_deltas(const ValueText& import_id);
    std::optional<Json> get_value_history(const std::optional<std::string>& since = std::nullopt);
    std::optional<Json> get_inventory_containers();

    // Exchange.
    Json get_exchange_items();
    std::optional<Json> get_my_orders();
    // As get_my_orders, read as get_inventory(each) reads.
    std::optional<Json> get_my_orders(const ElementSink& each);
    std::optional<Json> get_item_orders(const ValueText& item_id);
    std::optional<Json> get_user_orders(const ValueText& user_id);
    std::optional<Json> create_order(const Json& data);
    std::optional<Json> edit_order(const ValueText& order_id, const Json& data);
    bool close_order(const ValueText& order_id);
    std::optional<Json> bump_all_orders();
    std::optional<Json> get_trade_requests();
    std::optional<Json> create_trade_request(const ValueText& target_id,
                                             const std::optional<std::string>& planet, const Json& items);
    bool cancel_trade_request(const ValueText& request_id);
    std::optional<Json> get_exchange_prices(const ValueText& item_id,
                                            const ExchangePriceOptions& options = {});

    // Notifications and ingestion.
    std::optional<Json> get_notifications(int page = 1, int page_size = 20);
    bool mark_notification_read(const ValueText& notification_id);
    bool mark_all_notifications_read();
    std::optional<Json> ingest_globals(const Json& batch);
    std::optional<Json> ingest_trades(const Json& batch);
    std::optional<Json> get_ingested_globals(std::string_view since, int limit = 200);
    std::optional<Json> get_ingested_trades(std::string_view since, int limit = 200);

    // Profiles and societies.
    std::optional<Json> get_profile(std::string_view identifier);
    std::optional<Json> update_profile(std::string_view identifier, const Json& data);
    std::optional<Json> upload_profile_image(const ValueText& user_id, std::string image_data,
                                             std::string content_type = "image/png");
    bool delete_profile_image(const ValueText& user_id);
    std::optional<Json> get_society(std::string_view identifier);
    std::optional<Json> update_society(std::string_view identifier, const Json& data);
    std::optional<Json> handle_join_request(const ValueText& request_id, std::string_view action);

private:
    enum class Access { open, signed_in };
    // One request: the path after "/api", already encoded.
    struct Call {
        api::HttpMethod method = api::HttpMethod::get;
        std::string path;
        api::NameValuePairs query;
        api::HttpBody body;
        Access access = Access::signed_in;
        std::chrono::milliseconds timeout{0};
        std::string action;
        // The body of an answer below 400, piece by piece (HttpRequest::sink).
        std::function<bool(std::string_view piece)> sink;
    };
    // Status rules some operations test before the general one.
    struct Rules {
        bool rate_limited = false;     // 429: RateLimitError
        bool upload = false;           // 500 or more, or no response: ServerError
        bool passes_status = false;    // 400 or more: HttpStatusError after the shared error path
        bool quiet_not_found = false;  // 404: nothing, unlogged
    };
    Call call(api::HttpMethod method, std::string path, Access access, std::chrono::milliseconds timeout,
              std::string action) const;
    api::HttpResult send(const Call& call);
    // The rules, then the general status rule; a flag operation reads no body.
    // `each`: a list answer's elements go there as the answer arrives
    // (JsonElementStream).
    std::optional<Json> run(const Call& call, Rules rules, bool read_body, const ElementSink* each = nullptr);
    std::optional<Json> value_call(const Call& call, Rules rules);
    std::optional<Json> list_call(const Call& call, Rules rules, const ElementSink& each);
    std::optional<Json> value_call(const Call& call);
    bool flag_call(const Call& call, Rules rules);
    bool flag_call(const Call& call);
    // For the operations with their own log lines: no scope event, no shared path.
    api::JsonAnswer plain_call(const Call& call);
    // The two ingestion uploads and the two polls differ only in their path and words.
    std::optional<Json> upload_batch(std::string path, const std::string& member, std::string action,
                                     const Json& batch);
    std::optional<Json> poll_ingested(std::string path, std::string action, std::string_view since,
                                      int limit);
    // Shared error path: the one-time scope event, then the log line.
    void handle_error(std::string_view action, const std::string& description,
                      const api::HttpResponse* response);

    // "Vardant.API".
    static log::Logger& logger();

    const AppConfig& config_;
    AccessTokenSource& tokens_;
    EventBus* bus_;
    SiteTimeouts timeouts_;
    std::unique_ptr<api::HttpClient> http_;
    std::atomic<bool> scope_error_published_{false};
    std::atomic<bool> insecure_base_logged_{false};
    CallFailures failures_;
};

}  // namespace vardant::api
