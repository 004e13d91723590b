/*
 * Decides how a notification looks and what its button does, from its source and metadata. An
 * action consists of a label, a type and a target, where the type tells a web address from an
 * overlay to open. Rows reuse the toast's decision and keep only the web addresses.
 */
#include "client/overlay/toast_action.h"

#include "client/core/config.h"
#include "client/core/json.h"
#include "client/core/unicode_text.h"
#include "client/notifications/notification_records.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay {

namespace {

// Metadata that is not an object, a missing key and a value that is not a string all give an empty
// string, so callers have one case to test.
std::string metadata_text(const Json& metadata, const char* key) {
    if (!metadata.is_object()) return {};
    const auto found = metadata.find(key);
    return found != metadata.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool starts_with_web_scheme(const std::string& url) {
    const std::string lower = lower_text(url);
    return lower.starts_with("https://") || lower.starts_with("http://");
}

}  // namespace

// Gives the colour and the short label of a source; an unknown one gets grey and a question mark
// rather than an error.
SourceStyle source_style(const std::string& source) {
    if (source == notifications::SOURCE_GLOBAL) return {"#fbbf24", "Global"};
    if (source == notifications::SOURCE_TRADE_CHAT) return {"#00ccff", "Trade"};
    if (source == notifications::SOURCE_VARDANT) return {"#16a34a", "Vardant"};
    if (source == notifications::SOURCE_SYSTEM) return {"#aaaaaa", "System"};
    if (source == notifications::SOURCE_STREAM) return {"#E05050", "Stream"};
    if (source == notifications::SOURCE_EXCHANGE) return {"#b366ff", "Exchange"};
    return {"#999999", "?"};
}

// No value means the notification has no button, as for system and global ones, which match none
// of the branches.
std::optional<ToastAction> get_toast_action(const notifications::Notification& notification,
                                            const AppConfig& config) {
    const std::string& source = notification.source;
    if (source == notifications::SOURCE_STREAM) {
        const std::string channel = metadata_text(notification.metadata, "channel_url");
        if (!channel.empty() && starts_with_web_scheme(channel)) return ToastAction{"Watch", "url", channel};
        return std::nullopt;
    }
    if (source == notifications::SOURCE_VARDANT) {
        // An address from the service reaches the desktop opener only when it is a web one.
        std::string url = metadata_text(notification.metadata, "url");
        // A missing or unsuitable address is replaced by the site's base address. That one comes
        // from the configuration and is checked too, so a bad setting gives no action.
        if (!ui::is_web_link(url)) url = site_base_url(config);
        if (!ui::is_web_link(url)) return std::nullopt;
        return ToastAction{"Open on Vardant", "url", url};
    }
    if (source == notifications::SOURCE_TRADE_CHAT || source == notifications::SOURCE_EXCHANGE)
        return ToastAction{"Exchange", "overlay", "exchange"};
    return std::nullopt;
}

// A trade chat notification, whose action opens an overlay, gets none here, while a stream's
// "Watch" is passed on unchanged.
std::optional<ToastAction> get_row_action(const notifications::Notification& notification,
                                          const AppConfig& config) {
    std::optional<ToastAction> action = get_toast_action(notification, config);
    if (action && action->type != "url") return std::nullopt;
    return action;
}

}  // namespace vardant::overlay
