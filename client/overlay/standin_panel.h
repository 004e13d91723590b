#pragma once
// The panel of the overlays whose subsystems have not landed yet: their kind,
// a muted line saying so, the entity they were opened for, a row of buttons
// and a close cross. Text from the reference is shown plain.
#include <string>
#include <vector>

#include "client/core/json.h"

class QLabel;
class QPushButton;
class QWidget;

namespace vardant::overlay {

struct StandinPanel {
    QLabel* entity = nullptr;
    QPushButton* close = nullptr;
    std::vector<QPushButton*> buttons;
};

// Builds the panel inside `container`, one button per text of `buttons`.
StandinPanel build_standin_panel(QWidget* container, const std::string& kind,
                                 const std::vector<std::string>& buttons);
// "DisplayName" (else "Name") and "Type" of `ref`, one per line.
void show_standin_entity(QLabel* label, const Json& ref);

}  // namespace vardant::overlay
