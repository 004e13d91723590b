/*
 * Shows the results of one search as titled groups of clickable rows under a header. Each fill()
 * empties the layout and builds it again from the JSON it is given. A left press on a row goes
 * through a callback to the view's result_selected signal. Every row holds its own copy of its
 * result, so the list passed to fill() may be gone by the time of the press.
 */
#include "client/ui/pages/wiki/wiki_search_results.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "client/data/wiki_record.h"
#include "client/ui/entity_types.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

// Reports a press through a plain callback: without Q_OBJECT the class can't declare a signal of
// its own.
class ClickableSearchRow : public QFrame {
public:
    ClickableSearchRow(const Json& result, std::function<void(const Json&)> on_select, QWidget* parent)
        : QFrame(parent), result_(result), on_select_(std::move(on_select)) {
        setObjectName(QStringLiteral("searchRow"));
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(
            QStringLiteral(
                "#searchRow { background: %1; border-radius: 4px; } #searchRow:hover { background: %2; }")
                .arg(theme::SECONDARY, theme::HOVER));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 6, 12, 6);
        auto* name = new QLabel(this);
        show_plain(name, QString::fromStdString(data::get_item_name(result)));
        name->setStyleSheet(QStringLiteral("font-size: 13px; background: transparent;"));
        // The labels let mouse events through, so a press on the text arrives at the row itself.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(name, 1);
        const Json& type = data::deep_get(result, "Type");
        auto* badge = new QLabel(this);
        // A Type that isn't a string is looked up as empty text. fill() does the same, so the
        // badge agrees with the group the row stands in.
        show_plain(badge,
                   QString::fromStdString(get_type_name(type.is_string() ? type.get<std::string>() : "")));
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; font-size: 11px; border-radius: 3px; "
                                            "padding: 2px 6px;")
                                 .arg(theme::TEXT_MUTED, theme::PRIMARY));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(badge);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QFrame::mousePressEvent(event);
        if (event->button() == Qt::LeftButton) on_select_(result_);
    }

private:
    Json result_;
    std::function<void(const Json&)> on_select_;
};

}  // namespace

SearchResultsView::SearchResultsView(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(16, 8, 16, 8);
    layout_->setSpacing(8);
}

void SearchResultsView::fill(const QString& query, const Json& results) {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        // Deleted later, not at once: a receiver of result_selected may call fill() while the
        // pressed row is still inside its mousePressEvent. The stretch at the end has no widget,
        // hence the test.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    // Cleared before the early return below, so that group_titles() is empty when nothing was
    // found.
    groups_.clear();
    auto* header = new QLabel(this);
    show_plain(header, QStringLiteral("Search results for \"%1\"").arg(query));
    header->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    layout_->addWidget(header);
    if (!results.is_array() || results.empty()) {
        auto* none = new QLabel(this);
        show_plain(none, QStringLiteral("No results found."));
        none->setObjectName(QStringLiteral("noResults"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(theme::TEXT_MUTED));
        layout_->addWidget(none);
        return;
    }
    // A vector, not a map, keeps the groups in order of first appearance: type names A, B, A give
    // A with results one and three, then B. The pointers lead into `results`, which outlives this
    // call.
    std::vector<std::pair<std::string, std::vector<const Json*>>> groups;
    for (const Json& result : results) {
        const Json& type = data::deep_get(result, "Type");
        const std::string name = get_type_name(type.is_string() ? type.get<std::string>() : "");
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&name](const auto& group) { return group.first == name; });
        // Inserting may move the vector's elements, so `it` is taken anew from insert().
        if (it == groups.end()) it = groups.insert(groups.end(), {name, {}});
        it->second.push_back(&result);
    }
    auto select = [this](const Json& result) { emit result_selected(result); };
    for (const auto& [name, members] : groups) {
        const QString title = QString::fromStdString(name).toUpper();
        groups_.push_back(title);
        auto* label = new QLabel(this);
        show_plain(label, title);
        label->setStyleSheet(
            QStringLiteral("font-size: 11px; font-weight: bold; color: %1; letter-spacing: 0.5px; "
                           "margin-top: 8px; margin-bottom: 4px;")
                .arg(theme::TEXT_MUTED));
        layout_->addWidget(label);
        for (const Json* result : members) layout_->addWidget(new ClickableSearchRow(*result, select, this));
    }
    // Takes up the spare height, so that a short list stays at the top.
    layout_->addStretch(1);
}

}  // namespace vardant::ui
