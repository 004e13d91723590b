#pragma once
// The run's exchange catalogue and the user's favourite items, shared by the
// exchange page and the exchange overlay. Until the exchange lands these only
// hold their inputs: load_items() downloads nothing yet.
#include <memory>

namespace vardant {
class EventBus;
}  // namespace vardant

namespace vardant::api {
class VardantClient;
}  // namespace vardant::api

namespace vardant::exchange {

class ExchangeStore {
public:
    ExchangeStore(std::shared_ptr<api::VardantClient> vardant_client, EventBus& event_bus);

    void load_items();
    int load_items_calls() const { return _load_calls; }

private:
    std::shared_ptr<api::VardantClient> _client;
    EventBus& _bus;
    int _load_calls = 0;
};

class FavouritesStore {
public:
    explicit FavouritesStore(std::shared_ptr<api::VardantClient> vardant_client);

private:
    std::shared_ptr<api::VardantClient> _client;
};

}  // namespace vardant::exchange
