/*
 * Picks the view class for a wiki page type and constructs it. make_detail_view stores the page
 * type in the arguments, scans a constant table of function pointers for an exact match and calls
 * the maker it finds. A page type without a row gets the generic item view, so the lookup does not
 * fail.
 */
#include "client/ui/pages/wiki/detail_dispatch.h"

#include <array>
#include <functional>

#include "client/ui/pages/wiki/amplifier_view.h"
#include "client/ui/pages/wiki/armor_set_view.h"
#include "client/ui/pages/wiki/blueprint_view.h"
#include "client/ui/pages/wiki/generic_item_view.h"
#include "client/ui/pages/wiki/location_view.h"
#include "client/ui/pages/wiki/medical_view.h"
#include "client/ui/pages/wiki/mission_chain_view.h"
#include "client/ui/pages/wiki/mission_view.h"
#include "client/ui/pages/wiki/mob_view.h"
#include "client/ui/pages/wiki/pet_view.h"
#include "client/ui/pages/wiki/profession_view.h"
#include "client/ui/pages/wiki/skill_view.h"
#include "client/ui/pages/wiki/tool_view.h"
#include "client/ui/pages/wiki/vehicle_view.h"
#include "client/ui/pages/wiki/vendor_view.h"
#include "client/ui/pages/wiki/weapon_view.h"

namespace vardant::ui {

namespace {

using ViewMaker = WikiDetailView* (*)(DetailViewArgs, QWidget*);

// The fallback maker, used when no row matches.
WikiDetailView* generic(DetailViewArgs args, QWidget* parent) {
    return new GenericItemDetailView(std::move(args), parent);
}

// Each instance is an ordinary function with the ViewMaker signature, so its address fits the
// constexpr table. View must derive from WikiDetailView and be constructible from the arguments
// and a parent.
template <class View>
WikiDetailView* make(DetailViewArgs args, QWidget* parent) {
    return new View(std::move(args), parent);
}

struct DispatchRow {
    std::string_view page_type;
    ViewMaker make;
};

// The size has to match the rows: one row too many does not compile, but one too few leaves an
// entry with an empty page type and a null maker.
constexpr std::array<DispatchRow, 21> kViews{{
    {"weapons", make<WeaponDetailView>},
    {"blueprints", make<BlueprintDetailView>},
    {"armorsets", make<ArmorSetDetailView>},
    {"vehicles", make<VehicleDetailView>},
    {"pets", make<PetDetailView>},
    {"medicaltools", make<MedicalDetailView>},
    {"medicalchips", make<MedicalDetailView>},
    {"finders", make<ToolDetailView>},
    {"excavators", make<ToolDetailView>},
    {"scanners", make<ToolDetailView>},
    {"refiners", make<ToolDetailView>},
    {"teleportationchips", make<ToolDetailView>},
    {"misctools", make<ToolDetailView>},
    {"weaponamplifiers", make<AmplifierDetailView>},
    {"mobs", make<MobDetailView>},
    {"skills", make<SkillDetailView>},
    {"professions", make<ProfessionDetailView>},
    {"vendors", make<VendorDetailView>},
    {"missions", make<MissionDetailView>},
    {"missionchains", make<MissionChainDetailView>},
    {"locations", make<LocationDetailView>},
}};

}  // namespace

// Matching is exact and case-sensitive. With a null parent the caller owns the returned view.
WikiDetailView* make_detail_view(std::string_view page_type_id, DetailViewArgs args, QWidget* parent) {
    // Overwrites whatever the caller had set, and must happen before args is moved into the maker.
    args.page_type_id = std::string(page_type_id);
    for (const auto& row : kViews) {
        if (row.page_type == page_type_id) return row.make(std::move(args), parent);
    }
    return generic(std::move(args), parent);
}

}  // namespace vardant::ui
