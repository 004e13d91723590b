/*
 * Serves the ingestion feeds of globals and trades, the notification list and the stream states
 * from memory, with control routes that inspect or change them while a test runs.
 * add_feed_routes() fills one State from the fixtures, then adds routes whose handlers share it by
 * shared_ptr, so it lives as long as a handler or the returned FeedRoutes needs it. Uploaded items
 * are checked, then merged with an equal entry or appended under a rising id, and polls read the
 * same entries back. Once the routes exist, State's mutex guards its contents; upload() and poll()
 * take it themselves, so their caller must not already hold it.
 */
#include "tests/fake_service/feed_routes.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>

#include "client/chat_parser/chat_records.h"
#include "client/core/chat_time.h"
#include "client/core/numbers.h"
#include "client/core/unicode_text.h"
#include "tests/fake_service/route_helpers.h"
#include "tests/fake_service/site_routes.h"

using namespace vardant::chat;

namespace vardant::fake {

namespace {

constexpr size_t kMaxUploadItems = 500;

// One stored line of a feed. The tokens are the distinct Authorization values that uploaded it, so
// the set is empty for an entry seeded from a fixture.
struct FeedEntry {
    int64_t id = 0;
    std::string key;  // what makes two uploads the same entry
    Json record;      // as polls return it
    std::set<std::string> tokens;
    int64_t received = 0;  // UTC microseconds
};

// "YYYY-MM-DDTHH:MM:SS", an optional fraction and an optional "Z" or ±HH:MM.
std::optional<int64_t> parse_utc_micros(std::string_view text) {
    // The first 19 characters reach the whole seconds; the fraction and the zone after them are
    // parsed by hand below.
    if (text.size() < 19) return std::nullopt;
    const auto time = ChatTime::parse(text.substr(0, 19));
    if (!time) return std::nullopt;
    int64_t micros = time->seconds_since_epoch() * 1'000'000;
    std::string_view rest = text.substr(19);
    if (!rest.empty() && rest.front() == '.') {
        size_t digits = 1;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        std::string fraction(rest.substr(1, digits - 1));
        if (fraction.empty()) return std::nullopt;
        // Brings the fraction to exactly six digits, which makes it a count of microseconds: ".5"
        // becomes 500000, and ".1234567" is cut to 123456.
        fraction.resize(6, '0');
        micros += *parse_int(fraction);
        rest.remove_prefix(digits);
    }
    if (rest.empty() || rest == "Z") return micros;
    // An offset is exactly six characters with the colon at index 3, so "+0200" and "+2:00" are
    // refused.
    if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') || rest[3] != ':') return std::nullopt;
    const auto hours = parse_int(rest.substr(1, 2));
    const auto minutes = parse_int(rest.substr(4, 2));
    if (!hours || !minutes) return std::nullopt;
    const int64_t offset = (*hours * 60 + *minutes) * 60 * 1'000'000;
    // A local time ahead of UTC is a later clock reading, so its offset is taken off:
    // 12:00:00+02:00 becomes 10:00:00 UTC, and 12:00:00-02:00 becomes 14:00:00.
    return rest[0] == '+' ? micros - offset : micros + offset;
}

// Uploads are stamped with this real clock and seeded entries with kFakeNow; a poll by time
// compares its "since" with both kinds of stamp.
int64_t now_micros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The rule for one member of an upload item. The check is called for every member, so it must not
// be null.
struct KeySpec {
    const char* name;
    bool (*valid)(const Json&);
    size_t max_length = 0;  // characters of a text; 0: no limit
};

bool is_text(const Json& v) { return v.is_string(); }
bool is_chat_time(const Json& v) {
    return v.is_string() && ChatTime::parse(v.get<std::string>()).has_value();
}
bool is_kind(const Json& v) { return v.is_string() && global_type_from(v.get<std::string>()).has_value(); }
bool is_number(const Json& v) { return v.is_number(); }
bool is_unit(const Json& v) {
    static const std::set<std::string> units = {"PED", "PEC", "TIER", "kills"};
    return v.is_string() && units.count(v.get<std::string>()) != 0;
}
bool is_text_or_null(const Json& v) { return v.is_string() || v.is_null(); }
bool is_flag(const Json& v) { return v.is_boolean(); }
// The integer test comes first, so 2 passes while 2.0, a float to the JSON library, is refused.
bool is_occurrence(const Json& v) {
    return v.is_number_integer() && v.get<int64_t>() >= 1 && v.get<int64_t>() <= 3;
}

// The order of this list is part of the rule, because item_error() compares members by position. A
// key added here becomes required of every uploaded global.
const std::vector<KeySpec>& global_keys() {
    static const std::vector<KeySpec> keys = {
        {"timestamp", is_chat_time},        {"type", is_kind},    {"player", is_text, 200},
        {"target", is_text, 300},           {"value", is_number}, {"unit", is_unit},
        {"location", is_text_or_null, 200}, {"hof", is_flag},     {"ath", is_flag},
        {"occurrence", is_occurrence}};
    return keys;
}

// Texts have no length limit here, unlike the names and places of a global.
const std::vector<KeySpec>& trade_keys() {
    static const std::vector<KeySpec> keys = {
        {"timestamp", is_chat_time}, {"channel", is_text}, {"username", is_text}, {"message", is_text}};
    return keys;
}

// Why the item is not a valid upload item, or nothing.
std::optional<std::string> item_error(const Json& item, const std::vector<KeySpec>& keys) {
    if (!item.is_object()) return "not an object";
    // Besides refusing extra and missing members, this keeps the index into keys within range in
    // the loop below.
    if (item.size() != keys.size()) return "expected exactly " + std::to_string(keys.size()) + " keys";
    size_t i = 0;
    for (const auto& [name, value] : item.items()) {
        // Takes the rule at the same position, so the right members in another order are refused
        // at the first one out of place.
        const KeySpec& definition = keys[i++];
        if (name != definition.name)
            return "expected key " + std::string(definition.name) + " in place of " + name;
        if (!definition.valid(value)) return "invalid " + name;
        // Counts characters rather than bytes, and the limit itself is allowed: a player of 200
        // characters passes and one of 201 does not. A null location has no length to check.
        if (definition.max_length > 0 && value.is_string() &&
            count_code_points(value.get<std::string>()) > definition.max_length)
            return name + " too long";
    }
    return std::nullopt;
}

// Dumping an array keeps the borders between values, so "a", "bc" and "ab", "c" give different
// keys. An absent member counts as null.
std::string identity(const Json& item, const std::vector<std::string>& names) {
    Json key = Json::array();
    for (const auto& name : names) key.push_back(item.contains(name) ? item[name] : Json());
    return key.dump();
}

}  // namespace

struct FeedRoutes::State {
    std::mutex mutex;
    std::vector<FeedEntry> globals;
    std::vector<FeedEntry> trades;
    std::vector<Json> notifications;  // newest first
    int64_t next_notification_id = 1;
    // The successive answers of the streams route, one array element for each request.
    Json stream_states = Json::array();
    size_t streams_served = 0;

    std::vector<FeedEntry>& feed(bool global) { return global ? globals : trades; }

    // Answers an upload; the item checks happen outside the lock.
    Json upload(bool global, const Json& items, const std::string& token) {
        Json answer = {
            {"accepted", 0}, {"duplicates", 0}, {"conflicts", 0}, {"invalid", 0}, {"errors", Json::array()}};
        const auto& keys = global ? global_keys() : trade_keys();
        // Members left out of the identity, such as unit, location and hof, do not separate two
        // globals: the later upload merges into the first entry, whose values stay. With
        // "occurrence" included, otherwise equal lines numbered 1 and 2 are stored as two entries.
        const std::vector<std::string> identity_names =
            global ? std::vector<std::string>{"timestamp", "type", "player", "target", "value", "occurrence"}
                   : std::vector<std::string>{"timestamp", "channel", "username", "message"};
        std::lock_guard lock(mutex);
        auto& entries = feed(global);
        for (size_t index = 0; index < items.size(); ++index) {
            const Json& item = items[index];
            if (auto error = item_error(item, keys)) {
                answer["invalid"] = answer["invalid"].get<int64_t>() + 1;
                // The index is the item's position in the upload. A bad item is reported and
                // skipped, and the rest are still processed.
                answer["errors"].push_back({{"index", index}, {"error", *error}});
                continue;
            }
            const std::string key = identity(item, identity_names);
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const FeedEntry& e) { return e.key == key; });
            if (it != entries.end()) {
                // insert() reports false when this token already uploaded the entry, either in an
                // earlier upload or earlier in the same one. Only that counts as a duplicate;
                // another token's copy is accepted below.
                if (!it->tokens.insert(token).second) {
                    answer["duplicates"] = answer["duplicates"].get<int64_t>() + 1;
                    continue;
                }
                // A second distinct token confirms a global. If token A uploads it, then A again,
                // then B, the answers count accepted, duplicate, accepted, and the flag turns true
                // at B's upload.
                if (global && it->tokens.size() >= 2) it->record["confirmed"] = true;
                answer["accepted"] = answer["accepted"].get<int64_t>() + 1;
                continue;
            }
            FeedEntry entry;
            // Ids must rise along the vector, because poll() walks it in order and hands out the
            // last id as the cursor. Entries are only ever appended, so the last one holds the
            // highest id.
            entry.id = entries.empty() ? 1 : entries.back().id + 1;
            entry.key = key;
            entry.tokens.insert(token);
            entry.received = now_micros();
            if (global) {
                entry.record = {{"id", entry.id}, {"confirmed", false}};
                for (const auto& [name, value] : item.items()) {
                    // The occurrence serves only to tell equal lines apart; it stays in the key
                    // and is not shown to polls.
                    if (name != "occurrence") entry.record[name] = value;
                }
            } else {
                entry.record = item;
            }
            entries.push_back(std::move(entry));
            answer["accepted"] = answer["accepted"].get<int64_t>() + 1;
        }
        return answer;
    }

    // One of after_id and after_time must be set, since the time is read without a check when
    // there is no id. Entries come oldest first, and the uploader's own are included.
    Json poll(bool global, const std::string& list, std::optional<int64_t> after_id,
              std::optional<int64_t> after_time, size_t limit) {
        Json answer = {{list, Json::array()}, {"cursor", nullptr}};
        std::lock_guard lock(mutex);
        for (const auto& entry : feed(global)) {
            // Tested before adding, so at most limit records are returned and the cursor names the
            // last of them. The next poll then continues right behind it.
            if (answer[list].size() >= limit) break;
            // Both bounds are exclusive: after id 7 the first candidate is 8, and an entry
            // received exactly at the given time is left out.
            if (after_id ? entry.id <= *after_id : entry.received <= *after_time) continue;
            answer[list].push_back(entry.record);
            // Stays null when nothing was found, so a client has no new cursor to move to.
            answer["cursor"] = std::to_string(entry.id);
        }
        return answer;
    }

    // Takes no lock, so it must run before any route shares the state. A missing fixture, or one
    // without the list, leaves the feed empty.
    void seed(const Json& fixture, bool global, const std::string& list) {
        const auto received = parse_utc_micros(kFakeNow);
        if (!fixture.is_object() || !fixture.contains(list)) return;
        for (const Json& record : fixture[list]) {
            FeedEntry entry;
            auto& entries = feed(global);
            const int64_t next = entries.empty() ? 1 : entries.back().id + 1;
            // A global keeps its fixture id unless that would break the rising order: ids 5 and
            // then 3 are stored as 5 and 6. Trades are numbered from 1.
            entry.id = global && record.contains("id") && record["id"].is_number_integer()
                           ? std::max(next, record["id"].get<int64_t>())
                           : next;
            // The key of a seeded object is an object's text, while identity() makes an array's,
            // so an upload is never merged into a seeded entry.
            entry.key = record.dump();
            entry.record = record;
            entry.received = received.value_or(0);
            entries.push_back(std::move(entry));
        }
    }
};

// Sets the flag without adding a token, so the upload count stays as it was. Confirming twice
// succeeds both times; false means no entry has the id.
bool FeedRoutes::confirm_global(int64_t id) {
    std::lock_guard lock(state_->mutex);
    for (auto& entry : state_->globals) {
        if (entry.id != id) continue;
        entry.record["confirmed"] = true;
        return true;
    }
    return false;
}

Json FeedRoutes::stored_globals() const {
    std::lock_guard lock(state_->mutex);
    Json list = Json::array();
    for (const auto& entry : state_->globals) {
        // Lists the stored id beside the whole record. A seeded record without the flag counts as
        // unconfirmed, and its upload count starts at 0.
        list.push_back({{"id", entry.id},
                        {"confirmed", entry.record.value("confirmed", false)},
                        {"uploads", entry.tokens.size()},
                        {"record", entry.record}});
    }
    return list;
}

int64_t FeedRoutes::add_notification(const std::string& type, const std::string& message) {
    std::lock_guard lock(state_->mutex);
    const int64_t id = state_->next_notification_id++;
    // Goes in at the front, because the list is kept newest first and pages are cut from its
    // start.
    state_->notifications.insert(state_->notifications.begin(),
                                 Json{{"id", id}, {"type", type}, {"message", message}});
    return id;
}

void FeedRoutes::set_stream_states(Json states) {
    std::lock_guard lock(state_->mutex);
    // A single state is wrapped into a list of one, which the streams route then repeats for every
    // request.
    state_->stream_states = states.is_array() ? std::move(states) : Json::array({std::move(states)});
    // Restarts the sequence, so the next request gets the first of the new states.
    state_->streams_served = 0;
}

namespace {

void add_ingestion_routes(FakeService& service, const std::shared_ptr<FeedRoutes::State>& state) {
    for (const bool global : {true, false}) {
        const std::string path = global ? "/api/ingestion/globals" : "/api/ingestion/trade";
        const std::string list = global ? "globals" : "trades";
        auto upload = signed_route("POST", path, "", [state, global, list](const RouteCall& call) {
            // Indexing a const object needs the member to exist; the required field declared below
            // stands for that.
            const Json& items = call.body[list];
            // An upload of exactly 500 items is taken. A larger one is refused as a whole, before
            // anything is stored.
            if (items.size() > kMaxUploadItems) return Reply::error(413, "more than 500 items");
            // The whole Authorization value serves as the uploader's identity, so two tokens of
            // one user count as two uploaders.
            return Reply::json(
                state->upload(global, items, call.request.header("Authorization").value_or("")));
        });
        upload.body = BodyKind::gzip_json;
        upload.fields = {{list, FieldType::array}};
        service.add_route(upload);

        auto poll = signed_route("GET", path, "", [state, global, list](const RouteCall& call) {
            // The fallback of 0 lies outside the accepted range and so leads to the 400 below.
            const int64_t limit = integer_query(call, "limit", 0);
            if (limit < 1 || limit > 1000) return Reply::error(400, "limit must be within 1 to 1000");
            const std::string since = call.query("since").value_or("");
            const auto after_id = parse_int(since);
            // The time is tried only when the text is no integer, so exactly one of the two is set
            // when poll() is reached, as it requires.
            const auto after_time = after_id ? std::nullopt : parse_utc_micros(since);
            if (!after_id && !after_time)
                return Reply::error(400, "since is neither a cursor nor an ISO time");
            return Reply::json(state->poll(global, list, after_id, after_time, static_cast<size_t>(limit)));
        });
        poll.query = {{"since", true}, {"limit", true, true}};
        service.add_route(poll);
    }
}

void add_notification_and_stream_routes(FakeService& service,
                                        const std::shared_ptr<FeedRoutes::State>& state) {
    auto list =
        signed_route("GET", "/api/notifications", "notifications:read", [state](const RouteCall& call) {
            const int64_t page = integer_query(call, "page", 1);
            const int64_t page_size = integer_query(call, "pageSize", 20);
            std::lock_guard lock(state->mutex);
            const auto& rows = state->notifications;
            Json answer = {{"rows", Json::array()},
                           {"total", rows.size()},
                           {"unread", rows.size()},
                           {"page", page},
                           {"pageSize", page_size}};
            // Page 2 with a size of 20 covers indexes 20 to 39. A page of 0 starts at 0 but also
            // ends there, so it gives no rows, and a page past the end is empty too; the total
            // still counts all.
            for (int64_t i = std::max<int64_t>(0, (page - 1) * page_size);
                 i < static_cast<int64_t>(rows.size()) && i < page * page_size; ++i) {
                answer["rows"].push_back(rows[static_cast<size_t>(i)]);
            }
            return Reply::json(answer);
        });
    list.query = {{"page", true, true}, {"pageSize", true, true}};
    service.add_route(list);

    service.add_route(route("GET", "/api/streams", Access::open, [state](const RouteCall&) {
        std::lock_guard lock(state->mutex);
        const Json& states = state->stream_states;
        if (states.empty()) return Reply::json(Json{{"creators", Json::array()}});
        // Each request moves one state on and the last one repeats: three states are answered as
        // 0, 1, 2, 2 and so on. The empty list must be answered before this, since size() - 1
        // would wrap around.
        return Reply::json(states[std::min(state->streams_served++, states.size() - 1)]);
    }));
}

void add_controls(FakeService& service, const std::shared_ptr<FeedRoutes>& feeds) {
    service.add_route(route("GET", "/__fake/feeds/globals", Access::open,
                            [feeds](const RouteCall&) { return Reply::json(feeds->stored_globals()); }));
    service.add_route(
        route("POST", "/__fake/feeds/globals/{id}/confirm", Access::open, [feeds](const RouteCall& call) {
            const auto id = parse_int(call.param("id"));
            // An id that is not a number gets the same 404 as an unknown one.
            return id && feeds->confirm_global(*id) ? Reply::no_content()
                                                    : Reply::error(404, "no such global");
        }));
    auto notification =
        route("POST", "/__fake/feeds/notifications", Access::open, [feeds](const RouteCall& call) {
            return Reply::json(
                Json{{"id", feeds->add_notification(call.body["type"].get<std::string>(),
                                                    call.body["message"].get<std::string>())}});
        });
    notification.body = BodyKind::json;
    notification.fields = {{"type", FieldType::text}, {"message", FieldType::text}};
    service.add_route(notification);
    auto streams = route("PUT", "/__fake/feeds/streams", Access::open, [feeds](const RouteCall& call) {
        feeds->set_stream_states(call.body["states"]);
        return Reply::no_content();
    });
    streams.body = BodyKind::json;
    streams.fields = {{"states", FieldType::array}};
    service.add_route(streams);
}

}  // namespace

// Call this before adding routes meant to replace any of these, since a later route for the same
// method and pattern wins. The returned object works on the same state as the routes, so a change
// made through it shows in the next answer.
std::shared_ptr<FeedRoutes> add_feed_routes(FakeService& service) {
    auto state = std::make_shared<FeedRoutes::State>();
    state->seed(service.fixture("site/ingested_globals"), true, "globals");
    state->seed(service.fixture("site/ingested_trade"), false, "trades");
    const Json rows = fixture_or(service, "site/notifications", Json::array());
    for (const Json& row : rows) {
        // Appended in file order, so the fixture itself must list the newest first.
        state->notifications.push_back(row);
        if (row.contains("id") && row["id"].is_number_integer()) {
            // Keeps the counter above every integer id in the fixture: with ids 9 and 4 the next
            // notification gets 10.
            state->next_notification_id = std::max(state->next_notification_id, row["id"].get<int64_t>() + 1);
        }
    }
    state->stream_states = fixture_or(service, "site/streams", Json::array());
    auto feeds = std::make_shared<FeedRoutes>(state);
    add_ingestion_routes(service, state);
    add_notification_and_stream_routes(service, state);
    add_controls(service, feeds);
    return feeds;
}

}  // namespace vardant::fake
