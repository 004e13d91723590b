#pragma once
// A door that records what views ask of it, and a widget offering it to its
// children (a stand-in for the window or an overlay card).
#include "client/core/json.h"
#include "client/ui/ui_wiring.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vardant::test {

class RecordingNavigation : public ui::Navigation {
public:
    void open_maps_page_at(const QString& planet_name, const Json& location_id) override {
        maps_pages.emplace_back(planet_name, location_id);
    }
    void show_location(const std::string& planet_name, int64_t location_id) override {
        locations.emplace_back(planet_name, location_id);
    }
    void open_entity_overlay(const Json& reference) override { entities.push_back(reference); }
    QWidget* ensure_page(int index) override {
        ensured.push_back(index);
        return nullptr;
    }
    QWidget* built_page(int) const override { return nullptr; }

    std::vector<std::pair<QString, Json>> maps_pages;
    std::vector<std::pair<std::string, int64_t>> locations;
    std::vector<Json> entities;
    std::vector<int> ensured;
};

class NavigationHostWidget : public QWidget, public ui::NavigationHost {
public:
    explicit NavigationHostWidget(ui::Navigation* door) : door_(door) {}
    ui::Navigation* navigation() override { return door_; }

private:
    ui::Navigation* door_;
};

}  // namespace vardant::test
