#pragma once
// The detail view of medical tools and medical chips: headline healing per
// second and per PEC, healing, economy, skill, mindforce (chips), effects and
// properties cards, the tier calculator ("MedicalTool" family) and the
// acquisition and usage cards. GUI thread.
#include "client/ui/pages/wiki/item_view_layout.h"

namespace vardant::ui {

// The picture kind of a medical page type ("medicaltool" for any other).
std::string MEDICAL_IMAGE_TYPE(std::string_view page_type);

class MedicalDetailView : public ItemDetailView {
    Q_OBJECT
public:
    // An empty page type is "medicaltools".
    explicit MedicalDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

}  // namespace vardant::ui
