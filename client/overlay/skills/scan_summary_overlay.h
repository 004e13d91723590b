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

    const std::vector<ocr::SkillReading>& skills() const { return _skills; }
    int warning_count() const { return _warning_count; }
    bool dismissed() const { return _dismissed; }
    bool body_visible() const;
    QLabel* count_label() const { return _count; }
    QLabel* warning_label() const { return _warning; }
    QLabel* total_label() const { return _total; }
    QPushButton* cancel_button() const { return _cancel; }
    QPushButton* complete_button() const { return _complete; }
    QPushButton* close_button() const { return _close; }
    QWidget* title_bar() const { return _title_bar; }
    // The list's lines in order (the final stretch excluded).
    std::vector<QWidget*> line_widgets() const;
    const SkillValuesFn& skill_values_fn() const { return _get_previous_values; }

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

    EventBus& _event_bus;
    SkillValuesFn _get_previous_values;
    int _total_skill_count = 0;
    bool _dismissed = false;
    std::vector<ocr::SkillReading> _skills;
    std::set<std::string, std::less<>> _skill_set;
    std::map<std::string, QWidget*, std::less<>> _skill_rows;
    int _warning_count = 0;
    std::optional<QPoint> _click_origin;

    QWidget* _title_bar = nullptr;
    QPushButton* _close = nullptr;
    QWidget* _body = nullptr;
    QWidget* _footer = nullptr;
    QLabel* _count = nullptr;
    QLabel* _warning = nullptr;
    QVBoxLayout* _list = nullptr;
    QLabel* _total = nullptr;
    QPushButton* _cancel = nullptr;
    QPushButton* _complete = nullptr;
    std::vector<Subscription> _subscriptions;
};

}  // namespace vardant::overlay
