/*
 * Asks for the history of skill values and lists it as date, skill and value. load_progression
 * reads the two boxes on the GUI thread, then a worker thread makes the request and posts the
 * answer back to on_progression_loaded. The load button is off from the click until that answer,
 * so clicks cannot start overlapping requests.
 */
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
    period_combo_ = new QComboBox;
    for (const auto& period : skills::TIME_PERIODS) {
        period_combo_->addItem(QString::fromUtf8(period.label.data(), static_cast<int>(period.label.size())));
    }
    // Works only if the default's text equals one of the labels just added; otherwise the first
    // period stays selected. The text is read up to its terminating zero.
    period_combo_->setCurrentText(QString::fromUtf8(skills::DEFAULT_TIME_PERIOD.data()));
    controls->addWidget(period_combo_);
    controls->addWidget(new QLabel(QStringLiteral("Skill:")));
    skill_combo_ = new QComboBox;
    // The user may type a name instead of scrolling the list. With NoInsert the typed text is used
    // for the request but does not become an entry.
    skill_combo_->setEditable(true);
    skill_combo_->setInsertPolicy(QComboBox::NoInsert);
    skill_combo_->addItem(QStringLiteral("All"));
    controls->addWidget(skill_combo_);
    load_button_ = new QPushButton(QStringLiteral("Load History"));
    controls->addWidget(load_button_);
    controls->addStretch();
    layout->addLayout(controls);
    status_label_ = new QLabel(QStringLiteral("Select a skill and time period, then click Load History."));
    // The label later shows a summary made from received data; plain text keeps any markup in it
    // from being interpreted.
    status_label_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_label_);
    table_ = new QTableWidget(0, 3);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Skill"), QStringLiteral("Value")});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    layout->addWidget(table_);
    connect(load_button_, &QPushButton::clicked, this, &ProgressionTab::load_progression);
}

// Refilling puts the box back on "All", so a chosen or typed skill is lost.
void ProgressionTab::fill_skills(const QStringList& names) {
    QSignalBlocker blocker(skill_combo_);
    skill_combo_->clear();
    skill_combo_->addItem(QStringLiteral("All"));
    skill_combo_->addItems(names);
}

void ProgressionTab::load_progression() {
    // Left empty, this asks for all skills. Any other text, typed ones included, goes into the
    // request as a list of one name.
    std::optional<std::vector<std::string>> names;
    QString skill = skill_combo_->currentText();
    if (skill != QStringLiteral("All")) names = std::vector<std::string>{skill.toStdString()};
    // The label shown in the box is also the key for the period, so rewording a label means
    // checking history_from_date.
    std::optional<std::string> from_date =
        skills::history_from_date(clock_.utc_now(), period_combo_->currentText().toStdString());
    load_button_->setEnabled(false);
    status_label_->setText(QStringLiteral("Loading..."));
    // The thread holds its own share of the manager, which therefore stays alive even if the page
    // is closed during the request.
    std::shared_ptr<skills::SkillDataManager> manager = page_.manager_;
    // Becomes null when the tab is destroyed. It is tested only inside the posted call, on the GUI
    // thread, where the tab cannot vanish between test and use.
    QPointer<ProgressionTab> tab(this);
    start_thread(
        "skills-history",
        [manager, names, from_date, tab] {
            std::optional<Json> entries = manager->get_skill_history(names, from_date);
            vardant::post_to_gui([tab, entries = std::move(entries)] {
                if (tab) tab->on_progression_loaded(entries);
            });
        },
        true);
}

void ProgressionTab::on_progression_loaded(const std::optional<Json>& entries) {
    // Comes before the checks so that the button is usable again after a failed or empty answer
    // too.
    load_button_->setEnabled(true);
    // No answer, an answer that is not an array and an empty array all end the same way. The table
    // is emptied so that rows of an earlier request do not stand under the message.
    if (!entries || !entries->is_array() || entries->empty()) {
        status_label_->setText(QStringLiteral("No history data found."));
        table_->setRowCount(0);
        return;
    }
    auto rows = skills::history_rows(*entries);
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const auto& line = rows[static_cast<std::size_t>(row)];
        table_->setItem(row, 0, new QTableWidgetItem(qs(line.date)));
        table_->setItem(row, 1, new QTableWidgetItem(qs(line.skill)));
        auto* value = new QTableWidgetItem(qs(line.value));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, 2, value);
    }
    // Made from the received entries, not from the table rows, and replaces "Loading...".
    status_label_->setText(qs(skills::history_summary(*entries)));
}

}  // namespace vardant::ui
