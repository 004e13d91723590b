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

    void _on_skill_scanned(const ocr::SkillReading& reading);
    void _on_ocr_progress(const ocr::ScanProgress& progress);
    void _on_ocr_page_changed();
    void _on_ocr_complete(const ocr::SkillScanResult& result);
    void _on_debug_toggled(bool checked);
    void _on_manual_scan();
    void _export_skills();
    void _import_skills();

    std::map<QString, int> _scan_skill_rows;
    int _scan_warning_count = 0;

    QCheckBox* _debug_check = nullptr;
    QPushButton* _manual_scan_button = nullptr;
    QPushButton* _export_button = nullptr;
    QPushButton* _import_button = nullptr;
    QGroupBox* _results_group = nullptr;
    QLabel* _info_label = nullptr;
    QTableWidget* _results_table = nullptr;

private:
    ScanningTabArgs args_;
};

}  // namespace vardant::ui
