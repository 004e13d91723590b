#pragma once
// The faults a page must tell apart from "nothing there": the service busy
// or down, a dropped connection, an HTML page where data belongs, and a
// reply that never comes. Each hits every request of its path until the
// faults are cleared, so a client's retry on a fresh connection meets it too.
// A client meets the hang only through a short time-out of its own.
#include <chrono>
#include <string>
#include <vector>

#include "tests/fake_service/fake_types.h"

namespace vardant::fake {

struct FaultCase {
    std::string name;
    Fault fault;
    // A piece of the line the user is shown.
    std::string shown;
};

inline std::vector<FaultCase> page_fault_cases(const std::string& method, const std::string& path) {
    const auto every = [](Fault fault) {
        fault.times = 0;
        return fault;
    };
    Fault busy = Fault::reply(method, path, 429, {{"retryAfter", 5}});
    busy.headers = {{"Retry-After", "5"}};
    return {
        {"503", every(Fault::reply(method, path, 503, {{"error", "maintenance"}})),
         "503 Service Unavailable"},
        {"429", every(busy), "the service is busy (429 Too Many Requests)"},
        {"dropped connection", every(Fault::dropped(method, path, Fault::Drop::before_headers)),
         "no answer from the service ("},
        {"HTML page",
         every(Fault::reply_text(method, path, 200, "<html><body>Down for maintenance</body></html>")),
         "the service's answer could not be read"},
        {"hang", every(Fault::delayed(method, path, std::chrono::minutes(5))),
         "no answer from the service ("},
    };
}

}  // namespace vardant::fake
