// The hunt page's History tab: stored sessions with their hunts and
// encounters, and the merge and split of hunts.
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

#include "client/core/json.h"
#include "client/core/uuid.h"
#include "client/hunt/hunt_store.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/pages/hunt/hunt_page.h"
#include "client/ui/pages/hunt/hunt_page_cells.h"

namespace vardant::ui {

using namespace hunt_cells;

namespace {

QString first19(const QString& text) { return text.left(19); }

// The row's record ({"type", "id"[, "session_id"]}), or null for other rows.
Json record_of(const QTreeWidgetItem* item) {
    const QVariant data = item->data(0, Qt::UserRole);
    if (!data.isValid()) return nullptr;
    return Json::parse(data.toString().toStdString(), nullptr, false);
}

void set_record(QTreeWidgetItem* item, const Json& record) {
    item->setData(0, Qt::UserRole, QString::fromStdString(record.dump()));
}

void encounter_row(QTreeWidgetItem* parent, const Json& encounter) {
    auto* row = new QTreeWidgetItem(parent);
    row->setText(0, text(encounter, "mob_name", QStringLiteral("?")));
    row->setText(1, text(encounter, "mob_name_source", QStringLiteral("?")));
    row->setText(2, QStringLiteral("1"));
    row->setText(3, fixed(number(encounter, "damage_dealt"), 1));
    row->setText(4, fixed(number(encounter, "loot_total_ped"), 2));
    row->setText(5, first19(text(encounter, "start_time", QString())));
    row->setText(6, first19(text(encounter, "end_time", QString())));
}

}  // namespace

void HuntPage::build_history_tab(QWidget* tab) {
    auto* layout = new QVBoxLayout(tab);
    auto* buttons = new QHBoxLayout();
    refresh_btn_ = new QPushButton(QStringLiteral("Refresh"), tab);
    merge_btn_ = new QPushButton(QStringLiteral("Merge Hunts"), tab);
    split_btn_ = new QPushButton(QStringLiteral("Split Hunt"), tab);
    delete_session_btn_ = new QPushButton(QStringLiteral("Delete Session"), tab);
    for (auto* button : {merge_btn_, split_btn_, delete_session_btn_}) button->setEnabled(false);
    for (auto* button : {refresh_btn_, merge_btn_, split_btn_, delete_session_btn_})
        buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    history_tree_ = new QTreeWidget(tab);
    history_tree_->setHeaderLabels(
        {"Session / Hunt / Encounter", "Mob", "Kills", "Damage", "Loot (PED)", "Start", "End"});
    history_tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    history_tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    history_tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(history_tree_, 1);
    connect(refresh_btn_, &QPushButton::clicked, this, &HuntPage::load_history);
    connect(merge_btn_, &QPushButton::clicked, this, &HuntPage::on_merge_hunts);
    connect(split_btn_, &QPushButton::clicked, this, &HuntPage::on_split_hunt);
    connect(delete_session_btn_, &QPushButton::clicked, this, &HuntPage::on_delete_session);
    connect(history_tree_, &QTreeWidget::itemSelectionChanged, this, &HuntPage::on_history_selection_changed);
}

void HuntPage::load_history() {
    history_tree_->clear();
    for (const auto& session : hunt::get_recent_sessions(db_, 50)) {
        const std::string session_id = string_member(session, "id");
        auto* session_row = new QTreeWidgetItem(history_tree_);
        session_row->setText(0, QStringLiteral("Session: ") + qs(session_id).left(8) + QStringLiteral("..."));
        session_row->setText(1, text(session, "primary_mob", QStringLiteral("-")));
        session_row->setText(5, first19(text(session, "start_time", QString())));
        const QString end = text(session, "end_time", QString());
        session_row->setText(6, end.isEmpty() ? QStringLiteral("active") : first19(end));
        set_record(session_row, Json{{"type", "session"}, {"id", session_id}});

        int n = 0;
        for (const auto& hunt : hunt::get_session_hunts(db_, session_id)) {
            const std::string hunt_id = string_member(hunt, "id");
            auto* hunt_row = new QTreeWidgetItem(session_row);
            hunt_row->setText(0, QStringLiteral("Hunt %1").arg(++n));
            hunt_row->setText(1, text(hunt, "primary_mob", QStringLiteral("-")));
            hunt_row->setText(5, first19(text(hunt, "start_time", QString())));
            hunt_row->setText(6, first19(text(hunt, "end_time", QString())));
            set_record(hunt_row, Json{{"type", "hunt"}, {"id", hunt_id}, {"session_id", session_id}});
            for (const auto& encounter : hunt::get_hunt_encounters(db_, hunt_id))
                encounter_row(hunt_row, encounter);
        }
        QTreeWidgetItem* ungrouped = nullptr;
        for (const auto& encounter : hunt::get_session_encounters(db_, session_id)) {
            if (!string_member(encounter, "hunt_id").empty()) continue;
            if (!ungrouped) {
                ungrouped = new QTreeWidgetItem(session_row);
                ungrouped->setText(0, QStringLiteral("Ungrouped Encounters"));
            }
            encounter_row(ungrouped, encounter);
        }
    }
    on_history_selection_changed();
}

std::vector<Json> HuntPage::selected_history_records() const {
    std::vector<Json> records;
    for (const auto* item : history_tree_->selectedItems()) records.push_back(record_of(item));
    return records;
}

void HuntPage::on_history_selection_changed() {
    const auto records = selected_history_records();
    std::vector<Json> hunts;
    std::set<std::string> hunt_sessions;
    bool touches_running = false;
    bool one_session_row = false;
    for (const auto& record : records) {
        if (!record.is_object()) continue;
        const std::string type = string_member(record, "type");
        if (type == "session" && records.size() == 1) one_session_row = true;
        const std::string session =
            type == "session" ? string_member(record, "id") : string_member(record, "session_id");
        if (active_session_id_ && session == *active_session_id_) touches_running = true;
        if (type == "hunt") {
            hunts.push_back(record);
            hunt_sessions.insert(session);
        }
    }
    // The running session's rows stay as they are: the tracker still writes to them.
    merge_btn_->setEnabled(hunts.size() >= 2 && hunt_sessions.size() == 1 && !touches_running);
    split_btn_->setEnabled(hunts.size() == 1 && !touches_running);
    delete_session_btn_->setEnabled(one_session_row && !touches_running);
}

void HuntPage::on_merge_hunts() {
    hunt::IdList ids;
    for (const auto& record : selected_history_records()) {
        if (record.is_object() && string_member(record, "type") == "hunt")
            ids.push_back(string_member(record, "id"));
    }
    if (ids.size() < 2) return;
    const std::string target = ids.front();
    ids.erase(ids.begin());
    hunt::merge_hunts(db_, target, ids);
    load_history();
}

void HuntPage::on_split_hunt() {
    const auto records = selected_history_records();
    if (records.empty() || !records.front().is_object() || string_member(records.front(), "type") != "hunt")
        return;
    const std::string hunt_id = string_member(records.front(), "id");
    const auto encounters = hunt::get_hunt_encounters(db_, hunt_id);
    if (encounters.size() < 2) return;
    const size_t from = encounters.size() / 2;
    hunt::IdList moved;
    for (size_t i = from; i < encounters.size(); ++i) moved.push_back(string_member(encounters[i], "id"));
    const Json& first = encounters[from];
    const auto mob = first.find("mob_name");
    hunt::split_hunt(
        db_, hunt_id, random_uuid(), text(first, "start_time", QString()).toStdString(), moved,
        mob != first.end() && mob->is_string() ? hunt::OptText(mob->get<std::string>()) : std::nullopt);
    load_history();
}

void HuntPage::on_delete_session() {
    const auto records = selected_history_records();
    if (records.empty() || !records.front().is_object() ||
        string_member(records.front(), "type") != "session")
        return;
    const std::string session_id = string_member(records.front(), "id");
    // The tracker still writes to the running session; it may also have been
    // resumed while the box was open, so look again after the answer.
    const auto running = [&] { return active_session_id_ && session_id == *active_session_id_; };
    if (session_id.empty() || running()) return;
    if (!dialogs_.question(
            this, QStringLiteral("Delete Session"),
            QStringLiteral("Are you sure you want to delete this session and all its data?")) ||
        running()) {
        return;
    }
    hunt::delete_hunt_session(db_, session_id);
    load_history();
}

}  // namespace vardant::ui
