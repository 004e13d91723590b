#include "client/ui/pages/skills/progression_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include "client/core/clock.h"
#include "client/core/gui_handoff.h"
#include "client/core/thread.h"
#include "client/skills/skill_data_manager.h"
#include "client/skills/skill_listing.h"
#include "client/ui/pages/skills/skills_grid.h"
#include "client/ui/pages/skills/skills_page.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

ProgressionTab::ProgressionTab(SkillsPage& page, const Clock& clock) : page_(page), clock_(clock) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Period:")));
    _period_combo = new QComboBox;
    for (const auto& period : skills::TIME_PERIODS) {
        _period_combo->addItem(QString::fromUtf8(period.label.data(), static_cast<int>(period.label.size())));
    }
    _period_combo->setCurrentText(QString::fromUtf8(skills::DEFAULT_TIME_PERIOD.data()));
    controls->addWidget(_period_combo);
    controls->addWidget(new QLabel(QStringLiteral("Skill:")));
    _skill_combo = new QComboBox;
    _skill_combo->setEditable(true);
    _skill_combo->setInsertPolicy(QComboBox::NoInsert);
    _skill_combo->addItem(QStringLiteral("All"));
    controls->addWidget(_skill_combo);
    _load_button = new QPushButton(QStringLiteral("Load History"));
    controls->addWidget(_load_button);
    controls->addStretch();
    layout->addLayout(controls);
    _status_label = new QLabel(QStringLiteral("Select a skill and time period, then click Load History."));
    _status_label->setTextFormat(Qt::PlainText);
    layout->addWidget(_status_label);
    _table = new QTableWidget(0, 3);
    _table->setHorizontalHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Skill"), QStringLiteral("Value")});
    _table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->verticalHeader()->hide();
    layout->addWidget(_table);
    connect(_load_button, &QPushButton::clicked, this, &ProgressionTab::_load_progression);
}

void ProgressionTab::fill_skills(const QStringList& names) {
    QSignalBlocker blocker(_skill_combo);
    _skill_combo->clear();
    _skill_combo->addItem(QStringLiteral("All"));
    _skill_combo->addItems(names);
}

void ProgressionTab::_load_progression() {
    std::optional<std::vector<std::string>> names;
    QString skill = _skill_combo->currentText();
    if (skill != QStringLiteral("All")) names = std::vector<std::string>{skill.toStdString()};
    std::optional<std::string> from_date =
        skills::history_from_date(clock_.utc_now(), _period_combo->currentText().toStdString());
    _load_button->setEnabled(false);
    _status_label->setText(QStringLiteral("Loading..."));
    std::shared_ptr<skills::SkillDataManager> manager = page_._manager;
    QPointer<ProgressionTab> tab(this);
    start_thread(
        "skills-history",
        [manager, names, from_date, tab] {
            std::optional<Json> entries = manager->get_skill_history(names, from_date);
            vardant::post_to_gui([tab, entries = std::move(entries)] {
                if (tab) tab->_on_progression_loaded(entries);
            });
        },
        true);
}

void ProgressionTab::_on_progression_loaded(const std::optional<Json>& entries) {
    _load_button->setEnabled(true);
    if (!entries || !entries->is_array() || entries->empty()) {
        _status_label->setText(QStringLiteral("No history data found."));
        _table->setRowCount(0);
        return;
    }
    auto rows = skills::history_rows(*entries);
    _table->setRowCount(0);
    _table->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const auto& line = rows[static_cast<std::size_t>(row)];
        _table->setItem(row, 0, new QTableWidgetItem(qs(line.date)));
        _table->setItem(row, 1, new QTableWidgetItem(qs(line.skill)));
        auto* value = new QTableWidgetItem(qs(line.value));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        _table->setItem(row, 2, value);
    }
    _status_label->setText(qs(skills::history_summary(*entries)));
}

}  // namespace vardant::ui
