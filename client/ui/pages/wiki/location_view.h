#pragma once
// The detail view of any location record (teleporters, estates, outposts,
// areas, wave events and the rest), its cards chosen by the location's type.
// Built whole in the constructor on the GUI thread.
#include "client/ui/pages/wiki/info_detail_view.h"

namespace vardant::ui {

class LocationDetailView : public InfoDetailView {
    Q_OBJECT
public:
    explicit LocationDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
    void add_type_card(const QString& type);
    void add_type_articles(const QString& type);
};

// The General card's waypoint button when `coordinates` has a Longitude;
// shared with the vendor view.
void add_waypoint_button(InfoboxSection* card, const QString& planet, const Json& coordinates,
                         const QString& name, const WikiTiming& timing);

}  // namespace vardant::ui
