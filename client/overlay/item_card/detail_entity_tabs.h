#pragma once
// The contents of the card's type-specific tabs: maturities, loots, locations, steps,
// rewards, offers, unlocks, acquisition, usage and the description. Each
// builder takes the loaded record (or reply, or text) and returns one new
// content widget for its tab's page; the map tab lives with the card, which
// owns its fetch. GUI thread only.
#include <optional>
#include <string>
#include <string_view>

#include "client/overlay/item_card/detail_rows.h"

class QScrollArea;

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::overlay::item_card {

struct FrequencyColor {
    std::string_view frequency;
    const char* color;
};

// In sort order.
inline constexpr FrequencyColor FREQ_COLORS[] = {
    {"Always", "#4ade80"},    {"Very often", "#22d3ee"},     {"Often", "#60a5fa"},
    {"Common", "#818cf8"},    {"Uncommon", "#a78bfa"},       {"Rare", "#c084fc"},
    {"Very rare", "#e879f9"}, {"Extremely rare", "#f472b6"}, {"Discontinued", "#6b7280"},
};
inline constexpr char BOSS_COLOR[] = "#fbbf24";

// What the acquisition and usage lists need besides their reply.
struct ListTabContext {
    EntityClick on_entity;
    // The tab's own page, which the pills scroll.
    QScrollArea* page = nullptr;
    // The entity's exchange listing address, when it has one.
    std::optional<std::string> exchange_url;
    platform::UrlOpener* opener = nullptr;
};

QWidget* build_maturities_content(const Json& record);
QWidget* build_loots_content(const Json& record, const EntityClick& on_entity);
// One block per spawn of the creature: its maturities there, the other
// creatures and the density, and the waypoint and map buttons.
QWidget* build_locations_content(const Json& record);
QWidget* build_steps_content(const Json& record);
QWidget* build_rewards_content(const Json& record, const EntityClick& on_entity);
QWidget* build_offers_content(const Json& record, const EntityClick& on_entity);
// "skills": the professions that unlock it; else the skills a profession unlocks.
QWidget* build_unlocks_content(const Json& record, std::string_view page_type_id,
                               const EntityClick& on_entity);
QWidget* build_acquisition_tab(const Json& reply, const ListTabContext& context);
QWidget* build_usage_tab(const Json& reply, const ListTabContext& context);
// Plain text unless it may be rich text, which then passes the program's
// sanitiser with the description policy; links open through `opener` (null: nothing opens).
QWidget* build_description_content(const QString& text, platform::UrlOpener* opener);

}  // namespace vardant::overlay::item_card
