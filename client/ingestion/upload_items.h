#pragma once
// The upload items built from chat events, and the tests the uploader puts
// them through before they are queued.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/chat_parser/chat_records.h"
#include "client/core/chat_time.h"
#include "client/core/json.h"
#include "client/ingestion/upload_kind.h"

namespace vardant::ingestion {

// {timestamp, type, player, target, value, unit, location, hof, ath}: the
// stored row's shape; the buffer appends "occurrence".
Json global_item(const chat::GlobalEvent& event);
// {timestamp, channel, username, message}.
Json trade_item(const chat::TradeChatMessage& message);

// A global checked against the length limits: the item to queue (its
// location cut when too long), or nothing; and the warning to log.
struct AdmittedGlobal {
    std::optional<Json> item;
    std::optional<std::string> warning;
};
AdmittedGlobal admit_global(const chat::GlobalEvent& event);

// Equal for identical globals (kind, player, target, value, unit, location,
// flags), from either a fresh or a stored item; never leaves the process.
std::string global_identity(const Json& item);

// A trade word or an item link: the message is an offer worth uploading.
bool passes_trade_filter(std::string_view message);
// More than MAX_TRADE_AGE lies between the chat time and the local clock.
bool older_than_max_trade_age(const ChatTime& time, const LocalDateTime& now);
// The same for a stored item; a time that cannot be read is not too old.
bool older_than_max_trade_age(const Json& trade, const LocalDateTime& now);

// The warnings that describe a chunk the service did not take.
std::vector<std::string> failed_chunk_lines(UploadKind kind, const std::vector<Json>& chunk);

}  // namespace vardant::ingestion
