// The two blocking polls of the notification manager: the service's own
// notifications and the creators who went live.
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/unicode_text.h"
#include "client/notifications/manager.h"
#include "client/notifications/notifications_log.h"

namespace vardant::notifications {

namespace {

// An id as a key of the seen sets; nothing when there is none.
std::optional<std::string> id_key(const Json& record) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find("id");
    if (it == record.end() || it->is_null()) return std::nullopt;
    // The written form lets ids of different JSON types share one set of strings.
    return write_json(*it);
}

Json viewer_count(const Json& creator) {
    const auto it = creator.find("viewer_count");
    return it == creator.end() || it->is_null() ? Json(0) : *it;
}

// The result refers into answer, which must outlive it. The throw ends in the calling poll's
// catch, so a malformed answer is logged and the poll ends.
const Json& list_member(const Json& answer, const char* key) {
    const auto it = answer.is_object() ? answer.find(key) : answer.end();
    if (!answer.is_object() || it == answer.end() || !it->is_array()) {
        throw std::runtime_error(std::string("the answer has no list of ") + key);
    }
    return *it;
}

}  // namespace

void NotificationManager::poll_server_notifications() {
    // Signed out: no request, so an offline user sees neither errors nor a
    // prompt to sign in again.
    if (!client_ || !client_->is_authenticated()) return;
    try {
        constexpr size_t kPageSize = 20;
        const std::optional<Json> answer = client_->get_notifications(1, static_cast<int>(kPageSize));
        // Leaving here, before server_polls_started_ is set, keeps the silent first pass for the
        // first poll that gets a list.
        if (!answer) return;
        const Json& rows = list_member(*answer, "rows");
        std::vector<Json> fresh;
        {
            std::lock_guard lock(mutex_);
            const bool first = !server_polls_started_;
            server_polls_started_ = true;
            // No more rows than the page asked for, however long the answer.
            for (size_t i = 0; i < rows.size() && i < kPageSize; ++i) {
                const Json& row = rows[i];
                const auto key = id_key(row);
                // The insert comes before the test of first, so the first page is remembered
                // though none of it is announced. If the first poll brings ids 1 and 2 and the
                // next 1, 2 and 3, only 3 is fresh. A row repeated within a page fails the insert.
                if (!key || !seen_server_ids_.insert(*key).second || first) continue;
                fresh.push_back(row);
            }
        }
        // create takes mutex_, so the rows wait in fresh until it is released.
        for (const Json& row : fresh) {
            const Json& id = row["id"];
            // Only an integer id fills server_id; another kind stays in the metadata alone.
            const std::optional<int64_t> server_id =
                id.is_number_integer() ? std::optional(id.get<int64_t>()) : std::nullopt;
            create(SOURCE_VARDANT, server_notice(row), {{"server_id", id}}, server_id);
        }
    } catch (const std::exception& error) {
        notifications_log().debug("Server notification poll failed: {}", error.what());
    }
}

void NotificationManager::poll_streams() {
    if (!config_.stream_notifications_enabled() || !client_) return;
    try {
        const std::optional<Json> creators = client_->get_streams();
        if (!creators) return;
        if (!creators->is_array()) throw std::runtime_error("the creators are not a list");
        std::set<std::string> live_now;
        for (const Json& creator : *creators) {
            // Excluded creators are recorded too, so taking one off the exclude list during a
            // stream causes no late notice.
            if (const auto key = id_key(creator); key && flag_member(creator, "is_live"))
                live_now.insert(*key);
        }
        std::vector<Json> went_live;
        {
            std::lock_guard lock(mutex_);
            // The first poll has nothing to compare with, so it only records who is live.
            if (stream_polls_started_) {
                std::set<std::string> notified;
                for (const Json& creator : *creators) {
                    const auto key = id_key(creator);
                    if (!key || !flag_member(creator, "is_live") || live_creators_.count(*key) != 0) continue;
                    if (stream_exclude_.count(lower_text(text_member(creator, "name"))) != 0) continue;
                    // A creator listed twice in one answer notifies once.
                    if (notified.insert(*key).second) went_live.push_back(creator);
                }
            }
            stream_polls_started_ = true;
            // Replaced, not merged, so a creator who went offline can notify again: with nobody
            // excluded, live sets {A}, {A, B}, {B}, {A, B} announce nobody, B, nobody, A.
            live_creators_ = std::move(live_now);
        }
        for (const Json& creator : went_live) {
            create(SOURCE_STREAM, stream_notice(creator),
                   {{"creator_id", creator["id"]},
                    {"name", text_member(creator, "name")},
                    {"platform", text_member(creator, "platform")},
                    {"channel_url", text_member(creator, "channel_url")},
                    {"viewer_count", viewer_count(creator)}});
        }
    } catch (const std::exception& error) {
        notifications_log().debug("Stream poll failed: {}", error.what());
    }
}

}  // namespace vardant::notifications
