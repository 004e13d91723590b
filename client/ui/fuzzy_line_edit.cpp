#include "client/ui/fuzzy_line_edit.h"

#include <QString>

namespace vardant::ui {

int score_search(std::string_view, std::string_view) { return 0; }

int score_search(const QString& name, const QString& query) {
    return score_search(name.toStdString(), query.toStdString());
}

}  // namespace vardant::ui
