#pragma once
// The pieces of the wiki's navigation: category cards and their grids, the
// breadcrumb links and the centred placeholder panels. GUI thread only.
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <span>

#include "client/data/wiki_links.h"

namespace vardant::ui {

inline constexpr int GRID_COLUMNS = 3;

class WikiCard : public QPushButton {
    Q_OBJECT
public:
    WikiCard(const QString& abbreviation, const QString& title, const QString& description,
             QWidget* parent = nullptr);
    const QString& title() const { return title_; }

private:
    QString title_;
};

// A label that reports a left press: the breadcrumbs' links.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

struct CardEntry {
    std::string_view abbreviation;
    std::string_view title;
    std::string_view description;
};

// Cards GRID_COLUMNS to a row; a short last row is padded with spacers so
// every card keeps the same width. `on_click` gets the card's title.
QWidget* make_card_grid(const std::vector<CardEntry>& cards,
                        const std::function<void(const QString&)>& on_click);

std::vector<CardEntry> category_cards(std::span<const data::WikiCategory> categories);
std::vector<CardEntry> subcategory_cards(std::span<const data::WikiSubCategory> subcategories);

// A centred muted line: "Coming soon ..." and "Loading ...".
QWidget* make_placeholder_panel(const QString& text, QWidget* parent = nullptr);

}  // namespace vardant::ui
