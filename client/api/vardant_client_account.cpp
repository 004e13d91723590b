// The signed-in user's own records: skills, loadouts, preferences, inventory,
// profile and society.
#include "client/api/json_answer.h"
#include "client/api/url_encoding.h"
#include "client/api/vardant_client.h"
#include "client/core/logger.h"

namespace vardant::api {

using api::encode_name_segment;
using api::encode_path_segment;
using api::HttpBody;
using api::HttpMethod;

// Uses the default rules, like the other value_call() operations here: a failure is logged as
// "Failed to get skills: ..." and comes back as nothing.
std::optional<Json> VardantClient::get_skills() {
    return value_call(
        call(HttpMethod::get, "/tools/skills", Access::signed_in, timeouts_.standard, "get skills"));
}

std::optional<Json> VardantClient::upload_skills(const Json& skills, bool track_import) {
    Call request =
        call(HttpMethod::put, "/tools/skills", Access::signed_in, timeouts_.standard, "upload skills");
    // track_import travels inside the body next to the skills, not as a query parameter.
    request.body = HttpBody::json(Json{{"skills", skills}, {"trackImport", track_import}});
    return value_call(request);
}

std::optional<Json> VardantClient::get_skill_history(
    const std::optional<std::vector<std::string>>& skill_names, const std::optional<std::string>& from_date,
    const std::optional<std::string>& to_date) {
    Call request = call(HttpMethod::get, "/tools/skills/history", Access::signed_in, timeouts_.standard,
                        "get skill history");
    if (skill_names) {
        // Each name becomes a "skill" pair of its own: {"a", "", "b"} gives skill=a and skill=b.
        // An empty list adds no pair, just like no list.
        for (const auto& name : *skill_names) {
            if (!name.empty()) request.query.emplace_back("skill", name);
        }
    }
    // An empty date is treated like a missing one, so the service never gets a blank "from" or
    // "to".
    if (from_date && !from_date->empty()) request.query.emplace_back("from", *from_date);
    if (to_date && !to_date->empty()) request.query.emplace_back("to", *to_date);
    return value_call(request);
}

std::optional<Json> VardantClient::get_loadouts() {
    return value_call(
        call(HttpMethod::get, "/tools/loadout", Access::signed_in, timeouts_.standard, "get loadouts"));
}

// The id is encoded for the path but stays raw in the action text, so the log shows it as the
// caller gave it: "a/b" is requested as "a%2Fb" and logged as "a/b".
std::optional<Json> VardantClient::get_loadout(const ValueText& loadout_id) {
    return value_call(call(HttpMethod::get, "/tools/loadout/" + encode_path_segment(loadout_id.str()),
                           Access::signed_in, timeouts_.standard, "get loadout " + loadout_id.str()));
}

std::optional<Json> VardantClient::save_loadout(const ValueText& loadout_id, const Json& data) {
    Call request = call(HttpMethod::put, "/tools/loadout/" + encode_path_segment(loadout_id.str()),
                        Access::signed_in, timeouts_.standard, "save loadout " + loadout_id.str());
    // The data is the whole body, with no wrapping member; the loadout is named by the path alone.
    request.body = HttpBody::json(data);
    return value_call(request);
}

// Posts to the collection path without an id, whereas save_loadout() puts to the path of an
// existing id.
std::optional<Json> VardantClient::create_loadout(const Json& data) {
    Call request =
        call(HttpMethod::post, "/tools/loadout", Access::signed_in, timeouts_.standard, "create loadout");
    request.body = HttpBody::json(data);
    return value_call(request);
}

// True for any answer below 400; the body is not read, so one that is not JSON does no harm.
bool VardantClient::delete_loadout(const ValueText& loadout_id) {
    return flag_call(call(HttpMethod::del, "/tools/loadout/" + encode_path_segment(loadout_id.str()),
                          Access::signed_in, timeouts_.standard, "delete loadout " + loadout_id.str()));
}

// Sent with open access, so no token is attached even when the user is signed in. Because it goes
// through plain_call(), a 403 here publishes no scope event, and the action stays empty since the
// log line below has its own words.
std::optional<Json> VardantClient::get_shared_loadout(const ValueText& share_code) {
    api::JsonAnswer answer =
        plain_call(call(HttpMethod::get, "/tools/loadout/share/" + encode_path_segment(share_code.str()),
                        Access::open, timeouts_.standard, {}));
    if (!answer.value) logger().error("Failed to get shared loadout {}: {}", share_code.str(), answer.error);
    // The move is needed: a member of a local is not moved implicitly on return, and the whole
    // JSON tree would be copied.
    return std::move(answer.value);
}

std::optional<Json> VardantClient::get_preferences() {
    return value_call(call(HttpMethod::get, "/users/preferences", Access::signed_in, timeouts_.standard,
                           "get preferences"));
}

// The key goes into the body, not the path, so it needs no percent-encoding; in the action text it
// is only quoted for the log.
bool VardantClient::save_preference(std::string_view key, const Json& data) {
    Call request = call(HttpMethod::put, "/users/preferences", Access::signed_in, timeouts_.standard,
                        "save preference '" + std::string(key) + "'");
    request.body = HttpBody::json(Json{{"key", key}, {"data", data}});
    return flag_call(request);
}

// Waits for the extended time-out, 15 seconds by default instead of the standard 10, and holds the
// whole answer in memory.
std::optional<Json> VardantClient::get_inventory() {
    return value_call(
        call(HttpMethod::get, "/users/inventory", Access::signed_in, timeouts_.extended, "get inventory"));
}

// The same request as above, but run() feeds `each` while the answer arrives. An exception from
// `each` ends the transfer and leaves this call unchanged, so callers must expect their own
// exceptions here.
std::optional<Json> VardantClient::get_inventory(const ElementSink& each) {
    return list_call(
        call(HttpMethod::get, "/users/inventory", Access::signed_in, timeouts_.extended, "get inventory"),
        Rules{}, each);
}

std::optional<Json> VardantClient::get_inventory_markups() {
    return value_call(call(HttpMethod::get, "/users/inventory/markups", Access::signed_in, timeouts_.standard,
                           "get inventory markups"));
}

bool VardantClient::save_inventory_markups(const Json& items) {
    Call request = call(HttpMethod::put, "/users/inventory/markups", Access::signed_in, timeouts_.standard,
                        "save inventory markups");
    // The list is wrapped in an object with the single member "items"; it is not sent as a bare
    // array.
    request.body = HttpBody::json(Json{{"items", items}});
    return flag_call(request);
}

// Removes the markup of one item, named in the path, while saving sends a list to the path without
// an id.
bool VardantClient::delete_inventory_markup(const ValueText& item_id) {
    return flag_call(call(HttpMethod::del, "/users/inventory/markups/" + encode_path_segment(item_id.str()),
                          Access::signed_in, timeouts_.standard, "delete inventory markup " + item_id.str()));
}

// Puts to the same path that get_inventory() reads. It has the longest time-out, 30 seconds by
// default, and a failure gives nothing rather than an exception, since no upload rule is set.
std::optional<Json> VardantClient::import_inventory(const Json& items, bool sync) {
    Call request = call(HttpMethod::put, "/users/inventory", Access::signed_in, timeouts_.long_transfer,
                        "import inventory");
    request.body = HttpBody::json(Json{{"items", items}, {"sync", sync}});
    return value_call(request);
}

std::optional<Json> VardantClient::get_import_history(int limit, int offset,
                                                      const std::optional<std::string>& since) {
    Call request = call(HttpMethod::get, "/users/inventory/imports", Access::signed_in, timeouts_.standard,
                        "get import history");
    // This assignment replaces the whole query, so "since" has to be added after it. With the
    // defaults the pairs are limit=20 and offset=0; the numbers are not range-checked here.
    request.query = {{"limit", ValueText(limit).str()}, {"offset", ValueText(offset).str()}};
    // Unlike the dates of the skill history, an empty text is sent on as given.
    if (since) request.query.emplace_back("since", *since);
    return value_call(request);
}

std::optional<Json> VardantClient::get_import_deltas(const ValueText& import_id) {
    // Only the id is encoded; "/deltas" is appended afterwards, so its slash still separates
    // segments while one inside the id does not.
    return value_call(call(HttpMethod::get,
                           "/users/inventory/imports/" + encode_path_segment(import_id.str()) + "/deltas",
                           Access::signed_in, timeouts_.standard, "get import deltas " + import_id.str()));
}

// "value-history" stands where get_import_deltas() puts an import id, so the two paths share their
// prefix but not their meaning.
std::optional<Json> VardantClient::get_value_history(const std::optional<std::string>& since) {
    Call request = call(HttpMethod::get, "/users/inventory/imports/value-history", Access::signed_in,
                        timeouts_.standard, "get value history");
    if (since) request.query.emplace_back("since", *since);
    return value_call(request);
}

std::optional<Json> VardantClient::get_inventory_containers() {
    return value_call(call(HttpMethod::get, "/users/inventory/containers", Access::signed_in,
                           timeouts_.standard, "get inventory containers"));
}

// Names go through encode_name_segment(), unlike ids: "A B" is requested as "/users/profiles/A~B",
// while the action text keeps the blank.
std::optional<Json> VardantClient::get_profile(std::string_view identifier) {
    return value_call(call(HttpMethod::get, "/users/profiles/" + encode_name_segment(identifier),
                           Access::signed_in, timeouts_.standard,
                           "get profile '" + std::string(identifier) + "'"));
}

// Sends the caller's data as a PATCH body without checking or completing it.
std::optional<Json> VardantClient::update_profile(std::string_view identifier, const Json& data) {
    Call request =
        call(HttpMethod::patch, "/users/profiles/" + encode_name_segment(identifier), Access::signed_in,
             timeouts_.standard, "update profile '" + std::string(identifier) + "'");
    request.body = HttpBody::json(data);
    return value_call(request);
}

std::optional<Json> VardantClient::upload_profile_image(const ValueText& user_id, std::string image_data,
                                                        std::string content_type) {
    Call request = call(HttpMethod::post, "/image/user/" + encode_path_segment(user_id.str()),
                        Access::signed_in, timeouts_.long_transfer, "upload profile image " + user_id.str());
    // Both texts are taken by value and moved on, so a caller that moves its image in avoids a
    // copy of the bytes here.
    request.body = HttpBody::multipart({"image", "profile", std::move(content_type), std::move(image_data)});
    return value_call(request);
}

// Uses the same path as the upload but the standard time-out, as no image is transferred.
bool VardantClient::delete_profile_image(const ValueText& user_id) {
    return flag_call(call(HttpMethod::del, "/image/user/" + encode_path_segment(user_id.str()),
                          Access::signed_in, timeouts_.standard, "delete profile image " + user_id.str()));
}

// The identifier follows the same naming rule as a profile's, with blanks written as "~".
std::optional<Json> VardantClient::get_society(std::string_view identifier) {
    return value_call(call(HttpMethod::get, "/societies/" + encode_name_segment(identifier),
                           Access::signed_in, timeouts_.standard,
                           "get society '" + std::string(identifier) + "'"));
}

std::optional<Json> VardantClient::update_society(std::string_view identifier, const Json& data) {
    Call request = call(HttpMethod::patch, "/societies/" + encode_name_segment(identifier), Access::signed_in,
                        timeouts_.standard, "update society '" + std::string(identifier) + "'");
    request.body = HttpBody::json(data);
    return value_call(request);
}

// The action serves twice, as the "action" member of the body and as the verb of the log text:
// "accept" with id 7 fails as "Failed to accept join request 7: ...". Its value is not checked
// here, so the service has to judge it.
std::optional<Json> VardantClient::handle_join_request(const ValueText& request_id, std::string_view action) {
    Call request = call(HttpMethod::patch, "/societies/requests/" + encode_path_segment(request_id.str()),
                        Access::signed_in, timeouts_.standard,
                        std::string(action) + " join request " + request_id.str());
    request.body = HttpBody::json(Json{{"action", action}});
    return value_call(request);
}

}  // namespace vardant::api
