// Skills, loadouts, preferences, inventory, profiles, societies and images.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "client/core/iso_time.h"
#include "client/core/numbers.h"
#include "tests/fake_service/route_helpers.h"
#include "tests/fake_service/site_routes.h"

namespace vardant::fake {

namespace {

// What the account routes changed, shared by their handlers. An empty optional means nothing was
// stored yet and the fixture still counts; a filled one is used in its place from then on, and the
// fixture itself stays as it was. The mutex guards all the members, including the two counters.
struct AccountState {
    std::mutex mutex;
    std::optional<Json> skills;
    std::optional<Json> preferences;
    // Copied from the fixture at the first use, reading included, because single records are
    // changed in place.
    std::optional<Json> loadouts;
    std::optional<Json> markups;
    std::optional<Json> inventory;  // what the last import wrote
    // The first created loadout gets the id 1000 and the share code "SHARE1000". Deleting a
    // loadout does not free its number.
    int64_t next_loadout_id = 1000;
    // Seconds after kFakeNow of the last loadout change.
    int64_t loadout_changes = 0;

    // A change time later than every earlier one: kFakeNow plus one second per
    // change of this state's loadouts. Callers hold the lock.
    std::string next_last_update() {
        // Counts up before use: the first change has the time 00:00:01, the 61st 00:01:01.
        const int64_t seconds = ++loadout_changes;
        char text[32];
        std::snprintf(text, sizeof text, "2024-01-01T%02d:%02d:%02dZ", static_cast<int>(seconds / 3600 % 24),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
        return text;
    }
};

// Makes ids comparable with the text from a path. The number 1000 and the string "1000" both give
// 1000, where dump alone would put quotes around the string. "id" wins over "Id", and a record
// with neither gives "null".
std::string record_id_text(const Json& record) {
    const Json& id = record.contains("id") ? record["id"] : record.value("Id", Json(nullptr));
    return id.is_string() ? id.get<std::string>() : id.dump();
}

const std::vector<FieldSpec> kLoadoutFields = {
    {"name", FieldType::text}, {"data", FieldType::object}, {"public", FieldType::boolean}};

void add_skill_routes(FakeService& service, const std::shared_ptr<AccountState>& state) {
    service.add_route(
        signed_route("GET", "/api/tools/skills", "skills:read", [&service, state](const RouteCall&) {
            std::lock_guard lock(state->mutex);
            return Reply::json(state->skills ? *state->skills : service.fixture("site/skills"));
        }));
    auto upload = signed_route("PUT", "/api/tools/skills", "skills:write", [state](const RouteCall& call) {
        // Checks each value before taking the lock and storing, so one bad skill refuses the
        // upload and leaves the earlier skills.
        for (const auto& [name, value] : call.body["skills"].items()) {
            if (!value.is_number()) return Reply::error(400, "skill " + name + " is not a number");
        }
        std::lock_guard lock(state->mutex);
        // Replaces all skills instead of merging, so a skill left out of the upload is gone. The
        // time is the fixed kFakeNow, also for later uploads.
        state->skills = Json{{"skills", call.body["skills"]}, {"updated_at", kFakeNow}};
        return Reply::json(*state->skills);
    });
    upload.body = BodyKind::json;
    upload.fields = {{"skills", FieldType::object}, {"trackImport", FieldType::boolean}};
    service.add_route(upload);

    auto history =
        signed_route("GET", "/api/tools/skills/history", "skills:read", [&service](const RouteCall& call) {
            // An empty list means no filter by name; otherwise a row is kept when its skill is
            // among the names.
            const auto names = call.request.query_values("skill");
            const std::string from = call.query("from").value_or("");
            // Times are compared as text here. The default sorts after digits and ASCII letters,
            // so without a "to" such times have no upper bound.
            const std::string to = call.query("to").value_or("\x7f");
            Json rows = Json::array();
            for (const auto& row : fixture_or(service, "site/skill_history", Json::array())) {
                const std::string name = row.value("skill_name", std::string{});
                const std::string at = row.value("imported_at", std::string{});
                if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end()) continue;
                // Both bounds are inclusive. A row without a time counts as the empty text and
                // drops out as soon as "from" is given.
                if (at < from || at > to) continue;
                rows.push_back(row);
            }
            return Reply::json(rows);
        });
    history.query = {{"skill", false, false, true}, {"from"}, {"to"}};
    service.add_route(history);
}

void add_loadout_routes(FakeService& service, const std::shared_ptr<AccountState>& state) {
    // The stored list, taken from the fixture on first use; callers hold the lock.
    auto loadouts = [&service, state]() -> Json& {
        // The reference returned points into the shared state, so it is good only while the
        // caller's lock lasts.
        if (!state->loadouts) state->loadouts = fixture_or(service, "site/loadouts", Json::array());
        return *state->loadouts;
    };
    service.add_route(
        signed_route("GET", "/api/tools/loadout", "loadouts:read", [state, loadouts](const RouteCall&) {
            std::lock_guard lock(state->mutex);
            return Reply::json(loadouts());
        }));
    service.add_route(signed_route("GET", "/api/tools/loadout/{id}", "loadouts:read",
                                   [state, loadouts](const RouteCall& call) {
                                       std::lock_guard lock(state->mutex);
                                       for (const auto& record : loadouts()) {
                                           if (record_id_text(record) == call.param("id"))
                                               return Reply::json(record);
                                       }
                                       return Reply::error(404, "loadout not found");
                                   }));
    auto create = signed_route("POST", "/api/tools/loadout", "loadouts:write",
                               [state, loadouts](const RouteCall& call) {
                                   std::lock_guard lock(state->mutex);
                                   const int64_t id = state->next_loadout_id++;
                                   // Starts from the client's body and then sets the service's own
                                   // members, so those win over members of the same name in the
                                   // body.
                                   Json record = call.body;
                                   record["id"] = id;
                                   record["share_code"] = "SHARE" + std::to_string(id);
                                   record["last_update"] = state->next_last_update();
                                   loadouts().push_back(record);
                                   return Reply::json(record, 201);
                               });
    create.body = BodyKind::json;
    create.fields = kLoadoutFields;
    service.add_route(create);
    auto save = signed_route(
        "PUT", "/api/tools/loadout/{id}", "loadouts:write", [state, loadouts](const RouteCall& call) {
            std::lock_guard lock(state->mutex);
            for (auto& record : loadouts()) {
                if (record_id_text(record) != call.param("id")) continue;
                // Replaces members at the top level: a new "data" takes the place of the old one
                // as a whole, while members the body lacks stay as they were.
                for (const auto& [key, value] : call.body.items()) record[key] = value;
                record["last_update"] = state->next_last_update();
                // Answers a short receipt and not the whole record. The id is taken from whichever
                // spelling the record uses, and a record without a share code reports null.
                return Reply::json(Json{{"id", record.contains("id") ? record["id"] : record["Id"]},
                                        {"public", record["public"]},
                                        {"share_code", record.value("share_code", Json(nullptr))},
                                        {"last_update", record["last_update"]}});
            }
            return Reply::error(404, "loadout not found");
        });
    save.body = BodyKind::json;
    save.fields = kLoadoutFields;
    service.add_route(save);
    // The owner's DELETE, and the same done by another client through the control route.
    const auto remove = [state, loadouts](const RouteCall& call) {
        std::lock_guard lock(state->mutex);
        Json& list = loadouts();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (record_id_text(*it) != call.param("id")) continue;
            // Erasing makes the iterator invalid, so the loop could not go on from it and the
            // handler returns right away.
            list.erase(it);
            return Reply::no_content();
        }
        return Reply::error(404, "loadout not found");
    };
    service.add_route(signed_route("DELETE", "/api/tools/loadout/{id}", "loadouts:write", remove));
    service.add_route(route("GET", "/api/tools/loadout/share/{code}", Access::open,
                            answer_member(service, "site/shared_loadouts", "code", "shared loadout")));

    // Control: another client changes a stored record (the body's members, and
    // a new change time) or removes it.
    auto change =
        route("POST", "/__fake/loadouts/{id}", Access::open, [state, loadouts](const RouteCall& call) {
            // Parsed without exceptions: bad JSON gives a discarded value, which is no object and
            // so ends in the same 400 as a list or a number.
            const Json body = Json::parse(call.request.body, nullptr, false);
            if (!body.is_object()) return Reply::error(400, "the body must be a JSON object");
            std::lock_guard lock(state->mutex);
            for (auto& record : loadouts()) {
                if (record_id_text(record) != call.param("id")) continue;
                // Takes any member, also ones the signed save has no field for. The new change
                // time is set afterwards and so wins over a "last_update" in the body.
                for (const auto& [key, value] : body.items()) record[key] = value;
                record["last_update"] = state->next_last_update();
                return Reply::json(record);
            }
            return Reply::error(404, "loadout not found");
        });
    change.body = BodyKind::any;
    service.add_route(change);
    service.add_route(route("DELETE", "/__fake/loadouts/{id}", Access::open, remove));
}

void add_preference_routes(FakeService& service, const std::shared_ptr<AccountState>& state) {
    service.add_route(signed_route("GET", "/api/users/preferences", "", [&service, state](const RouteCall&) {
        std::lock_guard lock(state->mutex);
        if (!state->preferences) state->preferences = fixture_or(service, "site/preferences", Json::object());
        return Reply::json(*state->preferences);
    }));
    auto save = signed_route("PUT", "/api/users/preferences", "", [&service, state](const RouteCall& call) {
        if (call.body["key"].get<std::string>().empty()) return Reply::error(400, "key must not be empty");
        std::lock_guard lock(state->mutex);
        // Loads the fixture first when nothing is stored; without this the first write would leave
        // just one key and hide the fixture's others.
        if (!state->preferences) state->preferences = fixture_or(service, "site/preferences", Json::object());
        (*state->preferences)[call.body["key"].get<std::string>()] = call.body["data"];
        return Reply::no_content();
    });
    save.body = BodyKind::json;
    save.fields = {{"key", FieldType::text}, {"data", FieldType::any}};
    service.add_route(save);
}

// The markups the client wrote, starting from the fixture; callers hold the lock.
Json& stored_markups(FakeService& service, AccountState& state) {
    // Seeds the list once; PUT and DELETE then edit this copy, and GET shows their result.
    if (!state.markups) state.markups = fixture_or(service, "site/markups", Json::array());
    return *state.markups;
}

void add_markup_routes(FakeService& service, const std::shared_ptr<AccountState>& state,
                       const std::string& base) {
    service.add_route(
        signed_route("GET", base + "/markups", "inventory:read", [&service, state](const RouteCall&) {
            std::lock_guard lock(state->mutex);
            return Reply::json(stored_markups(service, *state));
        }));
    auto save =
        signed_route("PUT", base + "/markups", "inventory:write", [&service, state](const RouteCall& call) {
            // All items are checked before the lock and the first write, so a fault in the last
            // one leaves the stored markups as they were.
            for (const auto& item : call.body["items"]) {
                // Size 2 together with both contains tests allows exactly these two keys. Each
                // contains comes before its [] because the item is const, and [] on a const object
                // needs the key to exist.
                const bool valid = item.is_object() && item.size() == 2 && item.contains("item_id") &&
                                   item["item_id"].is_number_integer() && item.contains("markup") &&
                                   item["markup"].is_number();
                if (!valid) return Reply::error(400, "items must be {item_id: integer, markup: number}");
            }
            std::lock_guard lock(state->mutex);
            Json& markups = stored_markups(service, *state);
            for (const auto& item : call.body["items"]) {
                Json entry = {
                    {"item_id", item["item_id"]}, {"markup", item["markup"]}, {"updated_at", kFakeNow}};
                // An entry is updated in its place, or appended when there is none. When one
                // request names an item twice the later wins: markups 110 and 120 for item 5 leave
                // one entry with 120.
                auto same = std::find_if(markups.begin(), markups.end(), [&item](const Json& stored) {
                    return stored.value("item_id", Json()) == item["item_id"];
                });
                if (same != markups.end()) {
                    *same = std::move(entry);
                } else {
                    markups.push_back(std::move(entry));
                }
            }
            return Reply::no_content();
        });
    save.body = BodyKind::json;
    save.fields = {{"items", FieldType::array}};
    service.add_route(save);
    service.add_route(signed_route("DELETE", base + "/markups/{item_id}", "inventory:write",
                                   [&service, state](const RouteCall& call) {
                                       // Read as a number first so that it compares equal to a
                                       // stored JSON integer; the text "5" would not equal 5.
                                       const auto id = parse_int(call.param("item_id"));
                                       if (!id) return Reply::error(400, "item_id must be an integer");
                                       std::lock_guard lock(state->mutex);
                                       Json& markups = stored_markups(service, *state);
                                       for (auto it = markups.begin(); it != markups.end(); ++it) {
                                           if (it->value("item_id", Json()) != Json(*id)) continue;
                                           markups.erase(it);
                                           return Reply::no_content();
                                       }
                                       return Reply::error(404, "no markup for this item");
                                   }));
}

// The instant of the query's `since`: the beginning of time without one,
// nothing when it does not read.
std::optional<std::chrono::sys_time<std::chrono::microseconds>> since_of(const RouteCall& call) {
    const auto text = call.query("since");
    // The smallest time lets entries with a readable time through the strict comparison in
    // entries_since.
    if (!text) return std::chrono::sys_time<std::chrono::microseconds>::min();
    const auto time = parse_iso_time(*text);
    if (!time) return std::nullopt;
    return time->to_utc();
}

// The entries whose imported_at is a later instant than `since`.
Json entries_since(const Json& entries, std::chrono::sys_time<std::chrono::microseconds> since) {
    Json later = Json::array();
    for (const auto& entry : entries) {
        // The tests run from left to right, so a wrong type is never read as text. An entry with
        // no readable time is dropped even when no since was given.
        const auto at = entry.is_object() && entry.contains("imported_at") && entry["imported_at"].is_string()
                            ? parse_iso_time(entry["imported_at"].get<std::string>())
                            : std::nullopt;
        // The comparison is strict, so a client that passes the time of the last import it has
        // does not get that one again.
        if (at && at->to_utc() > since) later.push_back(entry);
    }
    return later;
}

// What the service refuses in an imported item; nothing for a sound one.
std::optional<std::string> import_item_fault(const Json& item) {
    // "_status" and "_old_qty" are accepted here but taken off before the item is stored.
    static const std::set<std::string> keys = {"item_id",      "item_name", "quantity",  "value",
                                               "instance_key", "details",   "container", "container_path",
                                               "_status",      "_old_qty"};
    if (!item.is_object()) return "items must be objects";
    const auto whole = [&](const char* key) {
        // JSON integers can be held as signed or unsigned, so both are asked about: 0 and 3 pass,
        // while -1, 3.0 and "3" fail.
        return item.contains(key) && (item[key].is_number_unsigned() ||
                                      (item[key].is_number_integer() && item[key].get<int64_t>() >= 0));
    };
    if (!whole("item_id")) return "item_id must be a whole number of at least 0";
    if (!item.contains("item_name") || !item["item_name"].is_string() ||
        item["item_name"].get<std::string>().empty())
        return "item_name must be a non-empty text";
    if (!whole("quantity")) return "quantity must be a whole number of at least 0";
    // The optional keys are checked by name alone, not by the type of their values.
    for (const auto& [key, value] : item.items()) {
        if (!keys.contains(key)) return "unknown item key " + key;
    }
    return std::nullopt;
}

void add_inventory_routes(FakeService& service, const std::shared_ptr<AccountState>& state) {
    const std::string base = "/api/users/inventory";
    service.add_route(signed_route("GET", base, "inventory:read", [&service, state](const RouteCall&) {
        std::lock_guard lock(state->mutex);
        // An import hides the fixture even when it was empty: the optional is then filled with an
        // empty list, and that list is the answer.
        if (state->inventory) return Reply::json(*state->inventory);
        return fixture_reply(service, "site/inventory", Json::array());
    }));
    auto import = signed_route("PUT", base, "inventory:write", [&service, state](const RouteCall& call) {
        const auto& items = call.body["items"];
        if (items.size() > 30000) return Reply::error(400, "more than 30000 items");
        // Rows are gathered in a local list and stored only after the last one passed, so a
        // refused import keeps the earlier inventory.
        Json stored = Json::array();
        for (const auto& item : items) {
            if (const auto fault = import_item_fault(item)) return Reply::error(400, *fault);
            Json row = item;
            row.erase("_status");
            row.erase("_old_qty");
            stored.push_back(std::move(row));
        }
        std::lock_guard lock(state->mutex);
        const Json previous =
            state->inventory ? *state->inventory : fixture_or(service, "site/inventory", Json::array());
        // Taken before the move, after which the list can no longer be counted on to hold the
        // rows.
        const auto total = stored.size();
        state->inventory = std::move(stored);
        // An import counts as a full exchange without comparing items: 5 items over 3 stored ones
        // report 5 added, 3 removed and a total of 5, even if some are the same.
        return Reply::json(Json{{"added", total},
                                {"updated", 0},
                                {"removed", previous.is_array() ? previous.size() : 0},
                                {"unchanged", 0},
                                {"total", total}});
    });
    import.body = BodyKind::json;
    import.fields = {{"items", FieldType::array}, { "sync", FieldType::boolean }};
    service.add_route(import);

    add_markup_routes(service, state, base);

    auto imports =
        signed_route("GET", base + "/imports", "inventory:read", [&service](const RouteCall& call) {
            const auto limit = parse_int(call.query("limit").value_or(""));
            const auto offset = parse_int(call.query("offset").value_or(""));
            if (!limit || *limit < 1 || *limit > 100) return Reply::error(400, "limit must be 1 to 100");
            if (!offset || *offset < 0) return Reply::error(400, "offset must not be negative");
            const auto since = since_of(call);
            if (!since) return Reply::error(400, "since is no ISO time");
            // Filters before paging, so offset counts the entries that are later than since and
            // not those of the whole fixture.
            const Json later = entries_since(fixture_or(service, "site/imports", Json::array()), *since);
            Json page = Json::array();
            // With 5 later entries, offset 4 and limit 2 give one entry; offset 5 gives an empty
            // page and no error. The fixture's order is kept.
            for (auto i = static_cast<std::size_t>(*offset);
                 i < later.size() && page.size() < static_cast<std::size_t>(*limit); ++i) {
                page.push_back(later[i]);
            }
            return Reply::json(page);
        });
    imports.query = {{"limit", true, true}, {"offset", true, true}, {"since"}};
    service.add_route(imports);
    service.add_route(signed_route("GET", base + "/imports/{id}/deltas", "inventory:read",
                                   answer_member(service, "site/import_deltas", "id", "import")));
    auto history = signed_route(
        "GET", base + "/imports/value-history", "inventory:read", [&service](const RouteCall& call) {
            const auto since = since_of(call);
            if (!since) return Reply::error(400, "since is no ISO time");
            return Reply::json(
                entries_since(fixture_or(service, "site/value_history", Json::array()), *since));
        });
    history.query = {{"since"}};
    service.add_route(history);
    service.add_route(signed_route("GET", base + "/containers", "inventory:read",
                                   answer_fixture(service, "site/containers", Json::array())));
}

// What the community routes changed: profile and society members written by
// PATCH, join requests decided. A GET answers the fixture with these applied.
struct CommunityState {
    std::mutex mutex;
    // The maps hold changed members alone, not whole records, so members that no PATCH touched
    // still come from the fixture.
    std::map<std::string, Json> profile_changes;  // by decoded name: members of "profile"
    std::map<std::string, Json> society_changes;  // by decoded name: members of "society"
    std::set<std::string> decided_requests;       // ids as text
};

// Gives a string without quotes and other values as JSON text, so the number 7 and the string "7"
// count as the same id.
std::string value_text(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Works on its own copy of the record, and the caller must hold the lock while the state is read.
// Changed members are laid over the society first; then decided requests leave the pending list.
Json society_with_changes(Json record, const CommunityState& state, const std::string& name) {
    if (const auto it = state.society_changes.find(name); it != state.society_changes.end()) {
        for (const auto& [key, value] : it->second.items()) record["society"][key] = value;
    }
    if (record.contains("pending") && record["pending"].is_array()) {
        Json open = Json::array();
        int64_t decided = 0;
        for (const Json& request : record["pending"]) {
            if (state.decided_requests.count(value_text(request.value("id", Json(nullptr))))) {
                ++decided;
            } else {
                open.push_back(request);
            }
        }
        record["pending"] = open;
        // The count is lowered by the decided requests found in this record, not set to the list's
        // length, so it may stay greater than the list: 12 with one decided gives 11. It does not
        // drop below 0.
        if (record.contains("pendingCount") && record["pendingCount"].is_number_integer())
            record["pendingCount"] = std::max<int64_t>(0, record["pendingCount"].get<int64_t>() - decided);
    }
    return record;
}

void add_community_routes(FakeService& service) {
    auto state = std::make_shared<CommunityState>();
    const std::string profiles = "/api/users/profiles/{ident~}";
    service.add_route(signed_route("GET", profiles, "profile:read", [&service, state](const RouteCall& call) {
        const std::string name = call.param("ident");
        Json record = fixture_member(service, "site/profiles", name);
        if (record.is_null()) return Reply::error(404, "profile not found");
        std::lock_guard lock(state->mutex);
        // Changes go over a fresh copy from the fixture on each request, so a null written by
        // PATCH is shown as null and does not bring the old value back.
        if (const auto it = state->profile_changes.find(name); it != state->profile_changes.end()) {
            for (const auto& [key, value] : it->second.items()) record["profile"][key] = value;
        }
        return Reply::json(record);
    }));
    auto update_profile = signed_route("PATCH", profiles, "", [&service, state](const RouteCall& call) {
        const std::string name = call.param("ident");
        const Json record = fixture_member(service, "site/profiles", name);
        if (record.is_null()) return Reply::error(404, "profile not found");
        // A profile without an id gives null, and the next test then refuses every user.
        const Json owner =
            record.contains("profile") ? record["profile"].value("id", Json(nullptr)) : Json(nullptr);
        if (owner.is_null() || value_text(owner) != call.user_id)
            return Reply::error(403, "not your profile");
        std::lock_guard lock(state->mutex);
        // Creates a null entry on the first change. Assigning a member turns it into an object,
        // and one left null has no items for the GET to apply.
        Json& changes = state->profile_changes[name];
        for (const char* key : {"biographyHtml", "defaultTab", "showcaseLoadoutCode"}) {
            // A field left out keeps its earlier change, while a null is stored as a value.
            if (call.body.contains(key)) changes[key] = call.body[key];
        }
        return Reply::json(call.body);
    });
    update_profile.body = BodyKind::json;
    update_profile.fields = {{"biographyHtml", FieldType::text_or_null, false},
                             {"defaultTab", FieldType::text_or_null, false},
                             {"showcaseLoadoutCode", FieldType::text_or_null, false}};
    service.add_route(update_profile);

    const std::string societies = "/api/societies/{ident~}";
    service.add_route(
        signed_route("GET", societies, "profile:read", [&service, state](const RouteCall& call) {
            const std::string name = call.param("ident");
            Json record = fixture_member(service, "site/societies", name);
            if (record.is_null()) return Reply::error(404, "society not found");
            std::lock_guard lock(state->mutex);
            return Reply::json(society_with_changes(std::move(record), *state, name));
        }));
    auto update_society = signed_route("PATCH", societies, "", [&service, state](const RouteCall& call) {
        const std::string name = call.param("ident");
        const Json record = fixture_member(service, "site/societies", name);
        if (record.is_null()) return Reply::error(404, "society not found");
        // Leadership is read from the fixture, and this PATCH has no field that could change it.
        const Json leader =
            record.contains("society") ? record["society"].value("leader_id", Json(nullptr)) : Json(nullptr);
        if (leader.is_null() || value_text(leader) != call.user_id)
            return Reply::error(403, "not your society");
        std::lock_guard lock(state->mutex);
        Json& changes = state->society_changes[name];
        // Pairs the request's names with the record's: discord is stored as discord_code and
        // discordPublic as discord_public, the names under which the GET lays them over the
        // society.
        const std::pair<const char*, const char*> stored[] = {
            {"description", "description"}, {"discord", "discord_code"}, {"discordPublic", "discord_public"}};
        for (const auto& [field, key] : stored) {
            if (call.body.contains(field)) changes[key] = call.body[field];
        }
        return Reply::json(call.body);
    });
    update_society.body = BodyKind::json;
    update_society.fields = {{"description", FieldType::text_or_null, false},
                             {"discord", FieldType::text_or_null, false},
                             {"discordPublic", FieldType::boolean, false}};
    service.add_route(update_society);

    auto join =
        signed_route("PATCH", "/api/societies/requests/{id}", "", [&service, state](const RouteCall& call) {
            const std::string action = call.body["action"].get<std::string>();
            if (action != "approve" && action != "reject")
                return Reply::error(400, "action must be approve or reject");
            const std::string id = call.param("id");
            // All societies are searched, since the path carries a request id but no society.
            const Json all = service.fixture("site/societies");
            std::lock_guard lock(state->mutex);
            bool pending_here = false;
            // A request can be decided once: after that its id is in the set, the search is
            // skipped and the answer is 404.
            if (all.is_object() && !state->decided_requests.count(id)) {
                for (const auto& [name, record] : all.items()) {
                    const Json leader = record.contains("society")
                                            ? record["society"].value("leader_id", Json(nullptr))
                                            : Json(nullptr);
                    // Skips societies that the caller does not lead, so someone else's request
                    // looks the same as an unknown one: 404 and not 403.
                    if (leader.is_null() || value_text(leader) != call.user_id) continue;
                    for (const Json& request : record.value("pending", Json::array())) {
                        if (value_text(request.value("id", Json(nullptr))) == id) pending_here = true;
                    }
                }
            }
            if (!pending_here) return Reply::error(404, "no such pending request");
            // Approval and rejection are stored alike: both take the request off the pending list,
            // and neither adds a member to the society. Only the answer tells them apart.
            state->decided_requests.insert(id);
            return Reply::json(Json{{"id", id}, {"status", action == "approve" ? "approved" : "rejected"}});
        });
    join.body = BodyKind::json;
    join.fields = {{"action", FieldType::text}};
    service.add_route(join);
}

}  // namespace

// One AccountState serves the four groups that take it, so their handlers use one lock; the
// community routes make their own state. New states are made per call, so two services share no
// changes.
void add_site_account_routes(FakeService& service) {
    auto state = std::make_shared<AccountState>();
    add_skill_routes(service, state);
    add_loadout_routes(service, state);
    add_preference_routes(service, state);
    add_inventory_routes(service, state);
    add_community_routes(service);
}

}  // namespace vardant::fake
