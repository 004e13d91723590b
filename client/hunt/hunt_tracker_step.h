#pragma once
// One step of the hunt tracker: the events its writes produce, published
// only after its unit committed, and what it wrote of each encounter, kept
// only once the unit committed.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/core/event.h"
#include "client/core/event_bus.h"
#include "client/hunt/hunt_tracker.h"

namespace vardant::hunt {

struct HuntTracker::Step {
    std::vector<std::function<void(EventBus&)>> events;
    std::map<std::string, Written> written;

    template <class T>
    void add(const Event<T>& event, T payload) {
        events.emplace_back(
            [&event, payload = std::move(payload)](EventBus& bus) { bus.publish(event, payload); });
    }

    // The encounter's bookkeeping as this step sees it.
    Written& of(const std::map<std::string, Written>& committed, const std::string& id) {
        auto found = written.find(id);
        if (found != written.end()) return found->second;
        auto known = committed.find(id);
        return written.emplace(id, known == committed.end() ? Written{} : known->second).first->second;
    }
};

}  // namespace vardant::hunt
