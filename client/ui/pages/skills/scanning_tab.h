#pragma once
// Tab 5 of the Skills page: the scan settings, the live readings of the
// screen reader, and the exporting and loading of skill files. A reading
// changes no held value; only Mark Complete on the scan summary does. GUI
// thread only; a loaded file's upload runs on a daemon thread.
#include <QString>
#include <QWidget>

#include <filesystem>
#include <map>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vardant {
class AppConfig;
class EventBus;
class ScreenReaderState;
}  // namespace vardant

namespace vardant::ocr {
struct ScanProgress;
struct SkillReading;
struct SkillScanResult;
}  // namespace vardant::ocr

namespace vardant::ui {

class DialogPort;
class SkillsPage;

// The row colour of a mismatching reading.
inline constexpr QRgb SCAN_WARNING_COLOR = 0xfff59e0b;

struct ScanningTabArgs {
    SkillsPage& page;
    AppConfig* config;
    std::filesystem::path config_path;
    EventBus* event_bus;
    DialogPort& dialogs;
    // Null: taken as running.
    const ScreenReaderState* screen_reader = nullptr;
};

class ScanningTab : public QWidget {
    Q_OBJECT
public:
    explicit ScanningTab(ScanningTabArgs args);

    void on_skill_scanned(const ocr::SkillReading& reading);
    void on_ocr_progress(const ocr::ScanProgress& progress);
    void on_ocr_page_changed();
    void on_ocr_complete(const ocr::SkillScanResult& result);
    void on_debug_toggled(bool checked);
    void on_manual_scan();
    void export_skills();
    void import_skills();

    std::map<QString, int> scan_skill_rows_;
    int scan_warning_count_ = 0;

    QCheckBox* debug_check_ = nullptr;
    QPushButton* manual_scan_button_ = nullptr;
    QPushButton* export_button_ = nullptr;
    QPushButton* import_button_ = nullptr;
    QGroupBox* results_group_ = nullptr;
    QLabel* info_label_ = nullptr;
    QTableWidget* results_table_ = nullptr;

private:
    ScanningTabArgs args_;
};

}  // namespace vardant::ui
