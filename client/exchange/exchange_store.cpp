#include "client/exchange/exchange_store.h"

#include <utility>

namespace vardant::exchange {

ExchangeStore::ExchangeStore(std::shared_ptr<api::VardantClient> vardant_client, EventBus& event_bus)
    : _client(std::move(vardant_client)), _bus(event_bus) {}

void ExchangeStore::load_items() { ++_load_calls; }

FavouritesStore::FavouritesStore(std::shared_ptr<api::VardantClient> vardant_client)
    : _client(std::move(vardant_client)) {}

}  // namespace vardant::exchange
