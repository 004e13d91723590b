#pragma once
// "Import History": the imports the web service recorded for the signed-in
// user, newest first and 20 at a time, each opening into its changes, with a
// chart of the inventory's value and time-span filters above them.
//
// Page loads run on daemon "inv-history" workers holding the client; a reply
// reaches the dialog only while it exists and only when it belongs to the
// current filter. GUI thread only.
#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/core/thread.h"

#include <QDialog>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vardant {
class Clock;
}

namespace vardant::api {
class VardantClient;
}

namespace vardant::ui {

class ImportRow;
class ValueChart;

struct TimeFilter {
    const char* label;
    std::optional<std::chrono::hours> span;  // none: no limit
};

inline const std::array<TimeFilter, 8> TIME_FILTERS = {{{"24h", std::chrono::hours(24)},
                                                        {"7d", std::chrono::hours(24 * 7)},
                                                        {"30d", std::chrono::hours(24 * 30)},
                                                        {"90d", std::chrono::hours(24 * 90)},
                                                        {"1y", std::chrono::hours(24 * 365)},
                                                        {"5y", std::chrono::hours(24 * 1825)},
                                                        {"10y", std::chrono::hours(24 * 3650)},
                                                        {"All", std::nullopt}}};

inline constexpr int PAGE_SIZE = 20;

struct HistoryDialogArgs {
    std::shared_ptr<api::VardantClient> vardant_client;
    const Clock& clock;
    QWidget* parent = nullptr;
};

class InventoryHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit InventoryHistoryDialog(HistoryDialogArgs args);
    ~InventoryHistoryDialog() override;

    void on_filter_clicked(std::size_t filter);
    void load_more();
    std::optional<std::string> get_since_iso() const;

    // For tests and the screenshot tool.
    const std::vector<ImportRow*>& rows() const { return rows_; }
    QLabel* status_label() const { return status_; }
    QPushButton* load_more_button() const { return load_more_; }
    QPushButton* filter_button(std::size_t filter) const { return filter_buttons_.at(filter); }
    ValueChart* chart() const { return chart_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct PageReply {
        uint64_t generation = 0;
        bool first = false;
        std::optional<Json> imports;
        std::optional<Json> value_history;
        QString error;
    };

    void load_initial();
    void start_loader(int offset, bool first);
    void on_page(PageReply reply);
    void add_rows(const Json& imports);
    void style_filters();

    std::shared_ptr<api::VardantClient> client_;
    const Clock& clock_;
    std::size_t active_filter_ = TIME_FILTERS.size() - 1;
    uint64_t generation_ = 0;
    std::size_t loaded_count_ = 0;
    ThreadHandle loader_;

    ValueChart* chart_ = nullptr;
    std::vector<QPushButton*> filter_buttons_;
    QVBoxLayout* rows_layout_ = nullptr;
    std::vector<ImportRow*> rows_;
    QLabel* status_ = nullptr;
    QPushButton* load_more_ = nullptr;
};

}  // namespace vardant::ui
