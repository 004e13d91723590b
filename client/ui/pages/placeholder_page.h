#pragma once
// What the window shows at a page index whose page this build does not have:
// the page's name and a muted line saying so.
#include "client/ui/page_base.h"

namespace vardant::ui {

class PlaceholderPage : public PageBase {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& page_name, QWidget* parent = nullptr);
};

}  // namespace vardant::ui
