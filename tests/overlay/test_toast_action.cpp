// Which button a toast offers, and that addresses from outside open only when
// they are web addresses.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "client/core/config.h"
#include "client/notifications/notification_records.h"
#include "client/overlay/toast_action.h"

namespace vardant::overlay {
namespace {

// Runs a table of notifications through get_toast_action and compares the whole action, or its
// absence, with the expected one.
TEST(ToastActionTest, ActionPerSourceAndAddress) {
    // "site" is the base address put into the config, and an expected value of nullopt means that
    // the toast gets no button. "name" appears only in failure messages.
    struct Case {
        const char* name;
        std::string source;
        Json metadata;
        std::string site;
        std::optional<ToastAction> expected;
    };
    const std::string site = "https://site.example";
    // The three parts are the button's label, the kind of action and its target. Trade chat and
    // exchange notifications share this one.
    const ToastAction exchange{"Exchange", "overlay", "exchange"};
    const std::vector<Case> cases = {
        {"stream with a web channel",
         "stream",
         {{"channel_url", "HTTPS://live.example/x"}},
         site,
         ToastAction{"Watch", "url", "HTTPS://live.example/x"}},
        {"stream with an empty channel", "stream", {{"channel_url", ""}}, site, std::nullopt},
        {"stream with an ftp channel", "stream", {{"channel_url", "ftp://x"}}, site, std::nullopt},
        {"stream without metadata", "stream", Json::object(), site, std::nullopt},
        {"vardant with its own address",
         "vardant",
         {{"url", "https://site.example/n/1"}},
         site,
         ToastAction{"Open on Vardant", "url", "https://site.example/n/1"}},
        {"vardant without an address opens the site", "vardant", Json::object(), site,
         ToastAction{"Open on Vardant", "url", site}},
        {"vardant with a script address opens the site",
         "vardant",
         {{"url", "javascript:alert(1)"}},
         site,
         ToastAction{"Open on Vardant", "url", site}},
        {"vardant with a file address opens the site",
         "vardant",
         {{"url", "FILE:///etc/passwd"}},
         site,
         ToastAction{"Open on Vardant", "url", site}},
        {"vardant with a number for an address",
         "vardant",
         {{"url", 5}},
         site,
         ToastAction{"Open on Vardant", "url", site}},
        {"vardant, no address and no site", "vardant", Json::object(), "", std::nullopt},
        {"trade chat", "trade_chat", Json::object(), site, exchange},
        {"exchange", "exchange", Json::object(), site, exchange},
        {"global", "global", Json::object(), site, std::nullopt},
        {"system", "system", Json::object(), site, std::nullopt},
        {"unknown", "weird", Json::object(), site, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new config for each case keeps the site of one case from reaching the next.
        AppConfig config;
        config.set_vardant_base_url(c.site);
        notifications::Notification notification;
        notification.source = c.source;
        notification.metadata = c.metadata;
        EXPECT_EQ(get_toast_action(notification, config), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vardant::overlay
