#pragma once
// The action button a toast offers for a notification, if any.
#include <optional>
#include <string>

namespace vardant {
class AppConfig;
}  // namespace vardant

namespace vardant::notifications {
struct Notification;
}  // namespace vardant::notifications

namespace vardant::overlay {

struct ToastAction {
    std::string label;
    std::string type;  // "url" or "overlay"
    std::string data;  // the address, or the overlay's name
    bool operator==(const ToastAction&) const = default;
};

// Streams with a web channel address: "Watch"; the web service's
// notifications: "Open on Vardant", on their own address only when it is an
// http(s) one, else on the site (no button when that is no web address
// either); trade chat and exchange: "Exchange". Nothing for the rest.
std::optional<ToastAction> get_toast_action(const notifications::Notification& notification,
                                            const AppConfig& config);

// The colour and label of a notification source; unknown sources are dim "?".
struct SourceStyle {
    const char* color;
    const char* label;
};
SourceStyle source_style(const std::string& source);

// The notification list's row button: only the web addresses; trade chat
// and exchange rows get no button there.
std::optional<ToastAction> get_row_action(const notifications::Notification& notification,
                                          const AppConfig& config);

}  // namespace vardant::overlay
