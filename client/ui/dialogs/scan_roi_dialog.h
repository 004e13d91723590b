#pragma once
// Lets the user move the five scan regions of the Skills panel as pixel
// offsets from the matched title. Every change is published at once as
// "roi_config_changed" (a JSON object of all five regions in ROI_NAMES order,
// each [x, y, w, h]), so the scanner and its debug outline follow while the
// dialog is open; only "Save" stores the regions that differ from their
// defaults. GUI thread only; the bus calls the scanner's handler synchronously.
#include "client/core/json.h"
#include "client/ocr/panel_regions.h"

#include <QDialog>

#include <array>
#include <filesystem>
#include <map>
#include <string>

class QSpinBox;

namespace vardant {
class AppServices;
class ConfigFileOps;
}  // namespace vardant

namespace vardant::ui {

struct ScanRoiDialogArgs {
    AppServices& services;
    std::filesystem::path config_path;
    // Null: the real file operations.
    ConfigFileOps* config_ops = nullptr;
};

class ScanRoiDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScanRoiDialog(ScanRoiDialogArgs args, QWidget* parent = nullptr);

    // The region's current values from its boxes.
    ocr::RoiPixels read_spinboxes(const std::string& name) const;
    Json read_all() const;
    void on_value_changed(const std::string& name);
    void reset_one(const std::string& name);
    void reset_all();
    void save();

    // The X, Y, W and H boxes of a region (for tests and the shot tool).
    const std::array<QSpinBox*, 4>& spin_boxes(const std::string& name) const { return boxes_.at(name); }

private:
    QWidget* build_roi_group(const std::string& name, const ocr::RoiPixels& initial);
    void set_boxes(const std::string& name, const ocr::RoiPixels& pixels);
    void publish();

    AppServices& services_;
    std::filesystem::path config_path_;
    ConfigFileOps& config_ops_;
    std::map<std::string, std::array<QSpinBox*, 4>, std::less<>> boxes_;
};

}  // namespace vardant::ui
