/*
 * Shows the screen reader's readings as they arrive, stores the debug overlay setting, and writes
 * or reads skill files. During a scan, on_skill_scanned adds or updates a row per skill name,
 * on_ocr_progress updates the title, and on_ocr_complete frees the scan button and has the value
 * tabs refreshed. An import is read and confirmed on the GUI thread and applied on a worker
 * thread, which reaches the page again only through posted calls. Config, event bus and screen
 * reader may each be null.
 */
#include "client/ui/pages/skills/scanning_tab.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/gui_handoff.h"
#include "client/core/screen_reader_state.h"
#include "client/core/thread.h"
#include "client/ocr/scan_records.h"
#include "client/skills/skill_data_manager.h"
#include "client/skills/skill_files.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/pages/skills/skills_grid.h"
#include "client/ui/pages/skills/skills_page.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

// Goes through UTF-16 so that a name with letters outside the system's narrow encoding still shows
// correctly.
QString file_name_of(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.filename().u16string());
}

}  // namespace

// The argument is moved from in the initialiser, so the body has to use args_ and not args.
ScanningTab::ScanningTab(ScanningTabArgs args) : args_(std::move(args)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* settings = new QGroupBox(QStringLiteral("Scan Settings"));
    auto* settings_layout = new QVBoxLayout(settings);
    debug_check_ = new QCheckBox(QStringLiteral("Debug overlay (show detected regions)"));
    // Set before the toggled signal is connected; otherwise opening the tab would save the config
    // and publish a change.
    debug_check_->setChecked(args_.config && args_.config->scan_overlay_debug());
    settings_layout->addWidget(debug_check_);
    auto* scan_row = new QHBoxLayout;
    manual_scan_button_ = new QPushButton(QStringLiteral("Run Manual Scan"));
    scan_row->addWidget(manual_scan_button_);
    scan_row->addStretch();
    settings_layout->addLayout(scan_row);
    layout->addWidget(settings);

    auto* files = new QGroupBox(QStringLiteral("Import / Export"));
    auto* files_layout = new QVBoxLayout(files);
    auto* files_note = new QLabel(QStringLiteral("Export or import skill values as CSV, TSV, or JSON."));
    files_note->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(theme::TEXT_MUTED));
    files_layout->addWidget(files_note);
    auto* files_row = new QHBoxLayout;
    export_button_ = new QPushButton(QStringLiteral("Export Skills"));
    import_button_ = new QPushButton(QStringLiteral("Import Skills"));
    files_row->addWidget(export_button_);
    files_row->addWidget(import_button_);
    files_row->addStretch();
    files_layout->addLayout(files_row);
    layout->addWidget(files);

    results_group_ = new QGroupBox(QStringLiteral("Scan Results"));
    auto* results_layout = new QVBoxLayout(results_group_);
    info_label_ = new QLabel;
    // The label can hold the screen reader's failure text, which must not be interpreted as
    // markup.
    info_label_->setTextFormat(Qt::PlainText);
    info_label_->setStyleSheet(QStringLiteral("font-size: 10px; color: #999;"));
    results_layout->addWidget(info_label_);
    results_table_ = new QTableWidget(0, 4);
    results_table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Rank"),
                                               QStringLiteral("Est. Points"),
                                               QStringLiteral("Skill Points")});
    // The name takes the room left; the others are as wide as caption and figures.
    results_table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    results_table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    results_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_table_->verticalHeader()->hide();
    results_layout->addWidget(results_table_);
    // The stretch of 1 gives spare height to the results, while the two groups above keep their
    // natural size.
    layout->addWidget(results_group_, 1);

    connect(debug_check_, &QCheckBox::toggled, this, &ScanningTab::on_debug_toggled);
    connect(manual_scan_button_, &QPushButton::clicked, this, &ScanningTab::on_manual_scan);
    connect(export_button_, &QPushButton::clicked, this, &ScanningTab::export_skills);
    connect(import_button_, &QPushButton::clicked, this, &ScanningTab::import_skills);
}

void ScanningTab::on_debug_toggled(bool checked) {
    // The new value is set and saved before the event goes out, so a listener that reads the
    // config finds it already changed. Without a config nothing is stored, yet the event is still
    // published, with a null pointer.
    if (args_.config) {
        args_.config->set_scan_overlay_debug(checked);
        save_config(*args_.config, args_.config_path);
    }
    // The live object, never a copy: the highlight overlay reads it on the event.
    if (args_.event_bus) args_.event_bus->publish(config_changed_event, args_.config);
}

void ScanningTab::on_manual_scan() {
    // Only a running screen reader ever completes a scan; without one the
    // button would wait for good.
    const std::optional<std::string> failure =
        args_.screen_reader ? args_.screen_reader->failure() : std::nullopt;
    // An empty failure means the reader runs, and so does a missing reader. In the failure case
    // the button stays enabled, so the user can try again after starting the reader.
    if (failure) {
        results_group_->setTitle(QStringLiteral("Scan Results (screen reader not running)"));
        info_label_->setText(
            QStringLiteral("No scan was started: the screen reader is not running (%1).").arg(qs(*failure)));
        return;
    }
    results_group_->setTitle(QStringLiteral("Scan Results (scanning...)"));
    // Only on_ocr_complete enables it again.
    manual_scan_button_->setEnabled(false);
}

// The first reading of a skill appends a row; a later one rewrites it. If three skills were read
// into rows 0 to 2 and the second is read again, row 1 is replaced and the count stays 3.
void ScanningTab::on_skill_scanned(const ocr::SkillReading& reading) {
    QString name = qs(reading.skill_name);
    auto found = scan_skill_rows_.find(name);
    int row = 0;
    if (found == scan_skill_rows_.end()) {
        row = results_table_->rowCount();
        results_table_->insertRow(row);
        // Row numbers are kept in the map, so the table must not be sorted and no row removed or
        // inserted above others without updating it.
        scan_skill_rows_.emplace(name, row);
    } else {
        row = found->second;
    }
    // The order matches the table's four headers, and the loop below relies on there being exactly
    // four entries.
    QString cells[] = {name, qs(reading.rank), QString::number(reading.rank_threshold),
                       two_decimals(reading.current_points)};
    if (reading.is_mismatch) ++scan_warning_count_;
    for (int column = 0; column < 4; ++column) {
        // setItem deletes the cell that was there, so a new item also drops the warning colour
        // when a later reading of the same skill matches.
        auto* item = new QTableWidgetItem(cells[column]);
        if (reading.is_mismatch) item->setForeground(QBrush(QColor::fromRgb(SCAN_WARNING_COLOR)));
        results_table_->setItem(row, column, item);
    }
    results_table_->scrollToBottom();
    int count = results_table_->rowCount();
    results_group_->setTitle(QStringLiteral("Scan Results (%1 skills read)").arg(count));
    info_label_->setText(QStringLiteral("%1 read, %2 warnings").arg(count).arg(scan_warning_count_));
}

// Writes to the same title as on_skill_scanned; whichever call came last is what the user sees.
void ScanningTab::on_ocr_progress(const ocr::ScanProgress& progress) {
    results_group_->setTitle(QStringLiteral("Scan Results (%1/%2 skills)")
                                 .arg(progress.skills_found)
                                 .arg(progress.total_skills_expected));
}

// Nothing to do: rows are found by skill name, so readings from the next page simply go on in the
// same table.
void ScanningTab::on_ocr_page_changed() {}

// The totals come from the result rather than from the table's rows, while the warnings are those
// counted by on_skill_scanned.
void ScanningTab::on_ocr_complete(const ocr::SkillScanResult& result) {
    manual_scan_button_->setEnabled(true);
    results_group_->setTitle(
        QStringLiteral("Scan Results (%1/%2 skills)").arg(result.total_found).arg(result.total_expected));
    info_label_->setText(QStringLiteral("%1/%2 read, %3 warnings")
                             .arg(result.total_found)
                             .arg(result.total_expected)
                             .arg(scan_warning_count_));
    // An empty table means no skill was read, so the other tabs are left as they are.
    if (results_table_->rowCount() > 0) args_.page.refresh_value_tabs();
}

void ScanningTab::export_skills() {
    // Fetched once, before the dialogs, so the values written and the number reported at the end
    // belong to the same set.
    skills::SkillValues values = args_.page.manager_->get_all_values();
    const QString title = QStringLiteral("Export Skills");
    if (values.empty()) {
        args_.dialogs.information(&args_.page, title, QStringLiteral("No skill data to export."));
        return;
    }
    auto path = args_.dialogs.save_file(&args_.page, title, QStringLiteral("skills"),
                                        QString::fromLatin1(skills::EXPORT_FILTERS));
    // No path means the user cancelled, which ends the export without a message.
    if (!path) return;
    // A failed write ends in the error dialog and returns, so the success message below is reached
    // only if export_skill_file came back without throwing.
    try {
        skills::export_skill_file(*path, values);
    } catch (const std::exception& error) {
        args_.dialogs.critical(&args_.page, QStringLiteral("Export Failed"), QString::fromUtf8(error.what()));
        return;
    }
    args_.dialogs.information(
        &args_.page, title,
        QStringLiteral("Exported %1 skills to %2").arg(values.size()).arg(file_name_of(*path)));
}

// Choosing, reading and confirming can each end the import early; until the question is answered
// with yes, no held value has been touched.
void ScanningTab::import_skills() {
    const QString title = QStringLiteral("Import Skills");
    auto path = args_.dialogs.open_file(&args_.page, title, QString::fromLatin1(skills::IMPORT_FILTERS));
    if (!path) return;
    skills::SkillValues values;
    // Handlers are tried in order, so the one for a wrong format stands before the general one and
    // can add its own heading to the message.
    try {
        values = skills::import_skill_file(*path);
    } catch (const skills::SkillFileFormatError& error) {
        args_.dialogs.critical(&args_.page, QStringLiteral("Import Failed"),
                               QStringLiteral("Invalid file format:\n") + QString::fromUtf8(error.what()));
        return;
    } catch (const std::exception& error) {
        args_.dialogs.critical(&args_.page, QStringLiteral("Import Failed"), QString::fromUtf8(error.what()));
        return;
    }
    // A file may be read without error and still hold no usable skill; this spares the user a
    // question about importing 0 skills.
    if (values.empty()) {
        args_.dialogs.warning(&args_.page, title, QStringLiteral("No valid skills found in file."));
        return;
    }
    // Name and count are taken now because values is moved into the thread below, while the
    // closing message still needs both.
    QString name = file_name_of(*path);
    std::size_t count = values.size();
    if (!args_.dialogs.question(&args_.page, title,
                                QStringLiteral("Import %1 skills from %2?\n\n"
                                               "This will overwrite current values for matching skills.")
                                    .arg(count)
                                    .arg(name),
                                QMessageBox::Yes | QMessageBox::No)) {
        return;
    }
    // The upload may take the client's whole time limit; the GUI goes on.
    std::shared_ptr<skills::SkillDataManager> manager = args_.page.manager_;
    // The page may be closed while the upload runs. The thread only carries this pointer along; it
    // is tested in the posted call on the GUI thread.
    QPointer<SkillsPage> page(&args_.page);
    start_thread(
        "skills-import",
        [manager, values = std::move(values), page] {
            // Only posts the work, so it may be called from the worker thread although refreshing
            // the tabs is GUI work.
            auto refresh = [page] {
                vardant::post_to_gui([page] {
                    if (page) page->refresh_value_tabs();
                });
            };
            // Once stored, and again after an upload that merged the account's values in.
            manager->apply_imported_values(values, refresh);
            // Posted once more after apply_imported_values returns, whether or not that call used
            // the callback.
            refresh();
        },
        true);
    // Shown without waiting for the thread; the count is the number of values read from the file.
    args_.dialogs.information(&args_.page, title,
                              QStringLiteral("Imported %1 skills from %2").arg(count).arg(name));
}

}  // namespace vardant::ui
