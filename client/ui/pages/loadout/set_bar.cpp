/*
 * Turns clicks on a row of widgets into signals and redraws the row from what its owner passes in;
 * no set data is kept here beyond the list's labels. A request alters no set by itself: the owner
 * acts on the signal and calls show_sets() again. The constructor hides nothing, so show_sets()
 * has to run once before the bar fits the section.
 */
#include "client/ui/pages/loadout/set_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace vardant::ui {

LoadoutSetBar::LoadoutSetBar(QWidget* parent) : QWidget(parent) {
    // The theme's background, as a plain QWidget gets it.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(4);
    list_ = new QComboBox;
    list_->setMinimumWidth(150);
    const QString button_style = QStringLiteral("padding: 2px 8px; font-size: 11px;");
    auto* add = new QPushButton(QStringLiteral("+ Add Set"));
    rename_ = new QPushButton(QStringLiteral("Rename"));
    delete_ = new QPushButton(QStringLiteral("Delete"));
    for (QPushButton* button : {add, rename_, delete_}) {
        button->setFixedHeight(24);
        button->setStyleSheet(button_style);
    }
    layout->addWidget(list_);
    layout->addWidget(add);
    layout->addWidget(rename_);
    layout->addWidget(delete_);
    layout->addStretch(1);
    // activated fires when the user picks an entry, not on setCurrentIndex(), so a refill does not
    // come back as set_chosen. The check keeps -1 from turning into a huge std::size_t.
    connect(list_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) emit set_chosen(static_cast<std::size_t>(index));
    });
    connect(add, &QPushButton::clicked, this, &LoadoutSetBar::add_requested);
    connect(rename_, &QPushButton::clicked, this, &LoadoutSetBar::rename_requested);
    connect(delete_, &QPushButton::clicked, this, &LoadoutSetBar::delete_requested);
}

void LoadoutSetBar::show_sets(const QStringList& labels, std::size_t active) {
    const auto count = static_cast<std::size_t>(labels.size());
    {
        const QSignalBlocker blocker(list_);
        list_->clear();
        if (count >= 2) {
            for (const QString& label : labels) list_->addItem(label);
            // An index past the end falls to the last set: two labels with active 5 give min(5, 1)
            // = 1. count - 1 cannot wrap, as count is at least 2 here.
            list_->setCurrentIndex(static_cast<int>(std::min(active, count - 1)));
        }
    }
    list_->setVisible(count >= 2);
    rename_->setVisible(count >= 2);
    delete_->setVisible(count >= 2);
}

}  // namespace vardant::ui
