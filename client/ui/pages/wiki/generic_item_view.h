#pragma once
// The detail view of every item page type without a view of its own
// (materials, clothing, attachments, furnishings, consumables and the
// catch-all "items"): one table of per-type configurations decides the
// badge, the headline and stat cards, effects, set and defence cards.
#include "client/ui/pages/wiki/item_view_layout.h"

namespace vardant::ui {

class GenericItemDetailView : public ItemDetailView {
    Q_OBJECT
public:
    explicit GenericItemDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

// The picture kind of a page type; empty for none.
std::string generic_image_kind(std::string_view page_type);

}  // namespace vardant::ui
