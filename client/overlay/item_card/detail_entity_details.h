#pragma once
// The Details builders of creatures, locations, professions, skills, vendors
// and missions. Pure functions of the full record; GUI thread only.
#include <string_view>

#include "client/overlay/item_card/detail_rows.h"

namespace vardant::overlay::item_card {

QWidget* build_mob_details(const Json& record, std::string_view page_type_id, const EntityClick& on_entity);
QWidget* build_location_details(const Json& record, std::string_view page_type_id,
                                const EntityClick& on_entity);
QWidget* build_profession_details(const Json& record, std::string_view page_type_id,
                                  const EntityClick& on_entity);
QWidget* build_skill_details(const Json& record, std::string_view page_type_id, const EntityClick& on_entity);
QWidget* build_vendor_details(const Json& record, std::string_view page_type_id,
                              const EntityClick& on_entity);
QWidget* build_mission_details(const Json& record, std::string_view page_type_id,
                               const EntityClick& on_entity);

// The entries of a list ordered by `Weight`, highest first, equal weights in
// list order (a missing weight counts 0).
std::vector<const Json*> by_weight(const Json& list);

}  // namespace vardant::overlay::item_card
