#pragma once
// The inventory item dialog: the item's name, category and type, its values
// and where it is kept, and "Open in Wiki" for items of the catalogue.
// Modal; everything from the service is shown as plain text. GUI thread only.
#include "client/core/json.h"

#include <QDialog>

namespace vardant::ui {

class ItemDetailDialog : public QDialog {
    Q_OBJECT
public:
    ItemDetailDialog(const Json& enriched, QWidget* parent = nullptr);

signals:
    void open_wiki(int item_id, const QString& item_type, const QString& item_name);
};

}  // namespace vardant::ui
