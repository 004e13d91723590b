/*
 * Adds a Maps page to the fake page table that both journals each navigation call as text and
 * keeps its arguments for direct comparison.
 */
#include "tests/support/ui/fake_maps_page.h"

#include <nlohmann/json.hpp>

#include "client/core/json_text.h"
#include "client/ui/shell/main_window.h"

namespace vardant::test {

FakeMapsPage::FakeMapsPage(std::shared_ptr<Journal> journal, QWidget* parent)
    : FakePage("maps", std::move(journal), parent) {}

void FakeMapsPage::navigate_to_location(const QString& planet_name, const Json& location_id) {
    note("navigate_to_location(" + planet_name.toStdString() + ", " + fancy_text(location_id) + ")");
    locations_.emplace_back(planet_name, location_id);
}

ui::UiWiring fake_page_wiring_with_maps(std::shared_ptr<Journal> journal, FakeMapsPage** built) {
    // The journal is passed by copy because the factory below captures it as well.
    ui::UiWiring wiring = fake_page_wiring(journal);
    // Replaces the plain fake already placed at this index. The built pointer is kept until the
    // factory runs, so its target must live that long.
    wiring.pages[ui::PAGE_MAPS] = [journal, built](const ui::PageContext&, QWidget* parent) -> QWidget* {
        journal->add("maps.create");
        auto* page = new FakeMapsPage(journal, parent);
        if (built) *built = page;
        return page;
    };
    return wiring;
}

}  // namespace vardant::test
