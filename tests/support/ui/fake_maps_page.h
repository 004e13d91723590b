#pragma once
// The Maps page as other views drive it: a journaling fake page that takes
// navigate_to_location and records each call.
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "tests/support/ui/fake_pages.h"

namespace vardant::test {

class FakeMapsPage : public FakePage, public ui::MapsNavigation {
    Q_OBJECT
public:
    FakeMapsPage(std::shared_ptr<Journal> journal, QWidget* parent = nullptr);

    void navigate_to_location(const QString& planet_name, const Json& location_id) override;
    // (planet, location id) per call, in order.
    const std::vector<std::pair<QString, Json>>& locations() const { return locations_; }

private:
    std::vector<std::pair<QString, Json>> locations_;
};

// The fake pages' table with a FakeMapsPage at the Maps index; `built`
// (optional) receives it once the window creates it.
ui::UiWiring fake_page_wiring_with_maps(std::shared_ptr<Journal> journal, FakeMapsPage** built = nullptr);

}  // namespace vardant::test
