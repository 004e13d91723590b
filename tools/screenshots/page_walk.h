#pragma once
// The page walk: the shot table run as a check rather than for pictures. While
// a walk is recorded it notes every request made on the GUI thread, every
// route of the fake service that answered, every crash report, and after each
// shot the texts the visible windows show; it can also serve the answers of
// chosen routes in a mutated shape, to show how the program reads replies of
// an unexpected shape.
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/core/json.h"

namespace vardant::fake {
class FakeService;
}  // namespace vardant::fake

namespace vardant::tools {

// The reply shapes a walk can serve instead of the route's own.
// "null-element", "text-element": that element put first in every list the
// reply holds (the reply itself or its members that are lists);
// "number-for-text": the texts of the first record of each list (or of the
// reply itself when it is no list) become numbers; "object-for-list": every
// list becomes an object; "empty-object": the whole reply is {}.
const std::vector<std::string>& reply_mutations();
// False for an unknown mutation; the reply is left as it is then.
bool mutate_reply(const std::string& mutation, Json& reply);

// One record of walks recorded in parts (PageWalk::record's shape).
Json merge_walk_records(const std::vector<Json>& records);

class PageWalk {
public:
    // `mutation` empty: the routes answer as they do.
    PageWalk(fake::FakeService& fake, std::string mutation, std::set<std::string> mutated_routes);
    ~PageWalk();
    PageWalk(const PageWalk&) = delete;
    PageWalk& operator=(const PageWalk&) = delete;

    // Notes the texts the visible windows show after the shot `name`.
    void after_shot(const std::string& name);
    // {"gui_thread_requests": [...], "routes": [...], "crash_reports": [...],
    //  "shots": {name: [texts]}}
    Json record() const;

    struct Recorder;

private:
    fake::FakeService& fake_;
    std::shared_ptr<Recorder> recorder_;
};

}  // namespace vardant::tools
