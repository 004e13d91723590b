#pragma once
// The Details builders of the item types, and the table that picks a Details
// builder by page type id. Pure functions of the full record; GUI thread only.
#include <string_view>

#include "client/overlay/item_card/detail_rows.h"

namespace vardant::overlay::item_card {

QWidget* build_weapon_details(const Json& record, std::string_view page_type_id,
                              const EntityClick& on_entity);
QWidget* build_amplifier_details(const Json& record, std::string_view page_type_id,
                                 const EntityClick& on_entity);
QWidget* build_armor_details(const Json& record, std::string_view page_type_id, const EntityClick& on_entity);
QWidget* build_medical_details(const Json& record, std::string_view page_type_id,
                               const EntityClick& on_entity);
QWidget* build_tool_details(const Json& record, std::string_view page_type_id, const EntityClick& on_entity);
QWidget* build_blueprint_details(const Json& record, std::string_view page_type_id,
                                 const EntityClick& on_entity);
QWidget* build_vehicle_details(const Json& record, std::string_view page_type_id,
                               const EntityClick& on_entity);
QWidget* build_pet_details(const Json& record, std::string_view page_type_id, const EntityClick& on_entity);

struct TypeBuilder {
    std::string_view page_type_id;
    DetailsBuilder builder;
};

// The Details builder of a page type id; null for one without an entry (the
// generic builder's ids).
DetailsBuilder type_builder(std::string_view page_type_id);
// type_builder, else the generic builder.
DetailsBuilder details_builder_for(std::string_view page_type_id);

// Text helpers of the builders: "-" stays alone ("bare dash"), or the unit
// follows the dash too ("dash with unit").
std::string with_unit(const std::string& value, std::string_view unit);
std::string bare_dash(const std::string& value, std::string_view unit);

}  // namespace vardant::overlay::item_card
