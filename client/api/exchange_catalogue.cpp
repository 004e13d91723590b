#include "client/api/exchange_catalogue.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace vardant::api {

Json flatten_exchange_catalogue(Json tree) {
    if (tree.is_array()) return tree;
    Json items = Json::array();
    // An explicit stack: a hostile nesting depth cannot exhaust the thread's stack.
    std::vector<Json*> pending{&tree};
    while (!pending.empty()) {
        Json* node = pending.back();
        pending.pop_back();
        if (node->is_array()) {
            for (Json& item : *node) items.push_back(std::move(item));
        } else if (node->is_object()) {
            for (auto it = node->rbegin(); it != node->rend(); ++it) pending.push_back(&*it);
        }
    }
    return items;
}

}  // namespace vardant::api
