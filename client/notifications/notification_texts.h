#pragma once
// What each kind of notification says, and the fingerprint that tells the
// same global apart when it arrives both from the chat log and the service.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"
#include "client/notifications/rules_engine.h"

namespace vardant::notifications {

struct NoticeText {
    std::string title;
    std::string body;
    std::string priority;
};

// A global record of the service read as a global, with its defaults.
GlobalFacts received_global_facts(const Json& record);

// Kind, lower-cased player and target, value in hundredths.
std::string global_fingerprint(const GlobalFacts& global);
// The one rounding of a value to two decimals that fingerprints use.
int64_t hundredths(double value);

NoticeText global_notice(const GlobalFacts& global);
NoticeText trade_notice(std::string_view sender, std::string_view item, std::string_view channel);
NoticeText trade_request_notice(const Json& request);
NoticeText server_notice(const Json& row);
NoticeText stream_notice(const Json& creator);

// Every bracketed text of a trade message, in order, without its brackets.
std::vector<std::string> bracketed_texts(std::string_view message);
// A planet, coordinates and a name: "[Calypso, 61234, 75432, 100, Waypoint]".
bool is_location_link(std::string_view bracketed);

}  // namespace vardant::notifications
