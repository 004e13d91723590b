#pragma once
// The small in-game panel listing what the screen reader reads from the
// game's Skills window: one line per skill (rank, points and the difference
// from the rank bar's estimate), a count, the mismatches and a total, with
// Cancel (end the scan) and Mark Complete (hand the list on). Bus callbacks
// run on the reader's thread and only forward their record to the GUI thread.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QPoint>

#include "client/core/event_bus.h"
#include "client/ocr/scan_records.h"
#include "client/overlay/overlay_widget.h"
#include "client/ui/payloads.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vardant::overlay {

// The summary panel's own sizes and colours; the rest are the overlay
// palette's.
inline constexpr int SUMMARY_WIDTH = 360;
inline constexpr int SUMMARY_BODY_HEIGHT = 300;
inline constexpr char SUMMARY_WARNING_BG[] = "rgba(245, 158, 11, 20)";
// A press and release closer than this (Manhattan) on the title bar is a click.
inline constexpr int SUMMARY_CLICK_SLOP = 5;

// "1003.40 (+3)": two decimals, then the whole difference from the estimate
// (ties to even) while an estimate exists and the points are at most 10000.
std::string scan_points_text(double current, double estimated);

using SkillValuesFn = std::function<std::map<std::string, double, std::less<>>()>;

struct ScanSummaryOverlayArgs {
    AppConfig& config;
    std::filesystem::path config_path;
    EventBus& event_bus;
    OverlayManager* manager = nullptr;
    // Held for the application; the panel never calls it.
    SkillValuesFn skill_values_fn;
    ConfigFileOps* file_ops = nullptr;
};

class ScanSummaryOverlay : public OverlayWidget {
    Q_OBJECT
public:
    explicit ScanSummaryOverlay(const ScanSummaryOverlayArgs& args);
    ~ScanSummaryOverlay() override;

    void reset();
    // Drops the bus callbacks (waiting for one running), then closes.
    void stop();

    const std::vector<ocr::SkillReading>& skills() const { return skills_; }
    int warning_count() const { return warning_count_; }
    bool dismissed() const { return dismissed_; }
    bool body_visible() const;
    QLabel* count_label() const { return count_; }
    QLabel* warning_label() const { return warning_; }
    QLabel* total_label() const { return total_; }
    QPushButton* cancel_button() const { return cancel_; }
    QPushButton* complete_button() const { return complete_; }
    QPushButton* close_button() const { return close_; }
    QWidget* title_bar() const { return title_bar_; }
    // The list's lines in order (the final stretch excluded).
    std::vector<QWidget*> line_widgets() const;
    const SkillValuesFn& skill_values_fn() const { return get_previous_values_; }

signals:
    void scan_marked_complete(const std::vector<vardant::ocr::SkillReading>& skills);

    void reading_received(const vardant::ocr::SkillReading& reading);
    void progress_received(const vardant::ocr::ScanProgress& progress);
    void complete_received(const vardant::ocr::SkillScanResult& result);
    void page_changed_received();
    void hide_received();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void on_reading(const ocr::SkillReading& reading);
    void on_progress(const ocr::ScanProgress& progress);
    void on_complete(const ocr::SkillScanResult& result);
    void on_close();
    void on_cancel();
    void on_mark_complete();
    void show_unless_dismissed();
    void update_counts();
    void style_complete_button();
    void set_body_visible(bool visible);
    QWidget* make_skill_row(const ocr::SkillReading& reading);

    EventBus& event_bus_;
    SkillValuesFn get_previous_values_;
    int total_skill_count_ = 0;
    bool dismissed_ = false;
    std::vector<ocr::SkillReading> skills_;
    std::set<std::string, std::less<>> skill_set_;
    std::map<std::string, QWidget*, std::less<>> skill_rows_;
    int warning_count_ = 0;
    std::optional<QPoint> click_origin_;

    QWidget* title_bar_ = nullptr;
    QPushButton* close_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* warning_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* complete_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

}  // namespace vardant::overlay
