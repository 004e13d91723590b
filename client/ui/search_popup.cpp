/*
 * Hands the popup's parent to QWidget and does nothing more.
 */
#include "client/ui/search_popup.h"

namespace vardant::ui {

SearchResultsPopup::SearchResultsPopup(QWidget* parent) : QWidget(parent) {}

}  // namespace vardant::ui
