#pragma once
// The full list of a title-bar search: results grouped by their type's
// display name, in the order of each group's first result. Built once by the
// wiki page and refilled for every search. GUI thread only.
#include <QWidget>

#include "client/core/json.h"

class QVBoxLayout;

namespace vardant::ui {

class SearchResultsView : public QWidget {
    Q_OBJECT
public:
    explicit SearchResultsView(QWidget* parent = nullptr);
    void fill(const QString& query, const Json& results);
    // Group titles in order (upper case, as shown).
    QStringList group_titles() const { return groups_; }

signals:
    void result_selected(const vardant::Json& result);

private:
    QVBoxLayout* layout_ = nullptr;
    QStringList groups_;
};

}  // namespace vardant::ui
