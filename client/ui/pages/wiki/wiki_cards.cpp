/*
 * Makes the clickable cards, card grids, link labels and placeholder panels of the wiki's
 * navigation. Category tables are first turned into CardEntry lists, which make_card_grid() then
 * lays out in rows. A click on a card reaches the caller's callback with the card's title, so the
 * callback alone decides where it leads. The text labels let the mouse through, which makes the
 * whole card one button.
 */
#include "client/ui/pages/wiki/wiki_cards.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "client/ui/outside_text.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

// Makes the texts that sit on top of a card. They ignore the mouse, since a label that took the
// press or the hover would leave dead spots on the button underneath.
QLabel* styled_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    show_plain(label, text);
    label->setStyleSheet(style);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

WikiCard::WikiCard(const QString& abbreviation, const QString& title, const QString& description,
                   QWidget* parent)
    : QPushButton(parent), title_(title) {
    // The style sheet below selects by this name; without it neither the border nor the hover
    // colours would apply. The id selector also keeps the card's border off the child labels.
    setObjectName(QStringLiteral("wikiCard"));
    setFixedHeight(80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#wikiCard { background: %1; border: 1px solid %2; border-radius: 6px; }"
                                 "#wikiCard:hover { border-color: %3; background: %4; }")
                      .arg(theme::SECONDARY, theme::BORDER, theme::ACCENT, theme::HOVER));
    auto* layout = new QHBoxLayout(this);
    // 8 px above and below: a description wrapped onto three lines fits the 80 px.
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    auto* icon =
        styled_label(abbreviation,
                     QStringLiteral("background: %1; border-radius: 6px; color: %2; font-size: 11px; "
                                    "font-weight: bold; letter-spacing: 0.5px;")
                         .arg(theme::PRIMARY, theme::TEXT),
                     this);
    icon->setFixedSize(48, 48);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(
        styled_label(title,
                     QStringLiteral("color: %1; font-size: 14px; font-weight: bold; background: transparent;")
                         .arg(theme::TEXT),
                     this));
    auto* about = styled_label(
        description,
        QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(theme::TEXT_MUTED), this);
    // Wrapping matters because the card's height is fixed: a long description grows downwards into
    // the 80 px instead of widening the card.
    about->setWordWrap(true);
    texts->addWidget(about);
    // The stretch gives the texts all the spare width, which pushes the arrow to the right edge.
    layout->addLayout(texts, 1);
    auto* arrow = styled_label(
        QStringLiteral("→"),
        QStringLiteral("color: %1; font-size: 16px; background: transparent;").arg(theme::TEXT_MUTED), this);
    arrow->setFixedWidth(20);
    layout->addWidget(arrow);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    // Emitted last, because a receiver may hide this label and schedule its deletion, as the
    // breadcrumbs do when they are rebuilt.
    if (event->button() == Qt::LeftButton) emit pressed();
}

// The returned widget has no parent, so the caller must put it into a layout or otherwise own it.
// Entries are used only during the call.
QWidget* make_card_grid(const std::vector<CardEntry>& cards,
                        const std::function<void(const QString&)>& on_click) {
    auto* grid_widget = new QWidget();
    auto* grid = new QGridLayout(grid_widget);
    grid->setSpacing(12);
    grid->setContentsMargins(0, 8, 0, 0);
    // Equal stretch gives the columns equal shares of the width.
    for (int c = 0; c < GRID_COLUMNS; ++c) grid->setColumnStretch(c, 1);
    int index = 0;
    for (const auto& card_entry : cards) {
        auto* card = new WikiCard(qs(card_entry.abbreviation), qs(card_entry.title),
                                  qs(card_entry.description), grid_widget);
        const QString title = card->title();
        // The lambda holds its own copies of the callback and title, so the arguments may go away;
        // the card as context ends the connection with it.
        QObject::connect(card, &QPushButton::clicked, card, [on_click, title] { on_click(title); });
        // The running index gives the cell: card 4, counted from 0, lands in row 1, column 1.
        grid->addWidget(card, index / GRID_COLUMNS, index % GRID_COLUMNS);
        ++index;
    }
    // Seven cards leave the index at 7, so two spacers fill columns 1 and 2 of row 2. Six cards,
    // or none, need no spacer.
    while (index % GRID_COLUMNS != 0) {
        auto* spacer = new QWidget(grid_widget);
        spacer->setObjectName(QStringLiteral("cardSpacer"));
        spacer->setAttribute(Qt::WA_TranslucentBackground);
        grid->addWidget(spacer, index / GRID_COLUMNS, index % GRID_COLUMNS);
        ++index;
    }
    return grid_widget;
}

// The entries only view the text of the categories, which must outlive the returned list;
// make_card_grid() makes its own strings.
std::vector<CardEntry> category_cards(std::span<const data::WikiCategory> categories) {
    std::vector<CardEntry> cards;
    for (const auto& category : categories)
        cards.push_back({category.abbreviation, category.title, category.description});
    return cards;
}

// Same lifetime rule as for category_cards().
std::vector<CardEntry> subcategory_cards(std::span<const data::WikiSubCategory> subcategories) {
    std::vector<CardEntry> cards;
    for (const auto& sub : subcategories) cards.push_back({sub.abbreviation, sub.title, sub.description});
    return cards;
}

QWidget* make_placeholder_panel(const QString& text, QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto* label = new QLabel(panel);
    show_plain(label, text);
    label->setObjectName(QStringLiteral("wikiPlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(theme::TEXT_MUTED));
    layout->addWidget(label);
    return panel;
}

}  // namespace vardant::ui
