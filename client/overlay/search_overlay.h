#pragma once
// The in-game search bar: logo, search field and menu button, with the best
// ten hits of the public data search listed below the field. Ctrl+F moves the
// keyboard into the field while the bar is visible; choosing a hit or Escape
// gives it back to the game. GUI thread only; each search runs on a worker of
// its own and only the latest one's answer is shown.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include "client/core/json.h"
#include "client/overlay/overlay_widget.h"
#include "client/ui/payloads.h"
#include "client/ui/ui_wiring.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vardant::api {
class DataClient;
}  // namespace vardant::api

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::overlay {

// The search bar's own sizes and colours; the rest are the overlay palette's.
inline constexpr int SEARCH_WIDTH = 350;
inline constexpr int SEARCH_MAX_VISIBLE_RESULTS = 10;
inline constexpr char SEARCH_INPUT_BG[] = "rgba(40, 40, 55, 230)";
inline constexpr char SEARCH_INPUT_BORDER[] = "rgba(80, 80, 100, 180)";
inline constexpr char SEARCH_ROW_HOVER_BG[] = "rgba(60, 60, 80, 200)";
inline constexpr char SEARCH_TEXT_DIM[] = "#888888";
inline constexpr char SEARCH_BADGE_BG[] = "rgba(50, 50, 70, 200)";
inline constexpr int SEARCH_NOTIF_DOT_SIZE = 8;
inline constexpr char SEARCH_NOTIF_DOT_COLOR[] = "#e53935";
// Three bars on the 24 grid: the menu button.
inline constexpr char SEARCH_MENU_BARS[] = R"(<path d="M3 6h18v2H3zm0 5h18v2H3zm0 5h18v2H3z"/>)";

struct SearchMenuItem {
    const char* label;
    const char* shortcut;
    const char* action;
};
inline constexpr SearchMenuItem SEARCH_MENU_ITEMS[] = {
    {"Map", "Ctrl+M", "map"},
    {"Exchange", "Ctrl+E", "exchange"},
    {"Notifications", "Ctrl+N", "notifications"},
};

// Runs one search off the GUI thread; the data client's search by default.
using SearchFunction = std::function<Json(const std::string& query)>;

struct SearchOverlayArgs {
    AppConfig& config;
    std::filesystem::path config_path;
    std::shared_ptr<api::DataClient> data_client;
    OverlayManager* manager = nullptr;
    // Empty: data_client->search.
    SearchFunction search;
    std::chrono::milliseconds debounce{300};
    // Opens the "Add it to the wiki" link; null opens nothing.
    platform::UrlOpener* url_opener = nullptr;
};

class SearchOverlayWidget : public OverlayWidget, public ui::UnreadIndicator {
    Q_OBJECT
public:
    explicit SearchOverlayWidget(const SearchOverlayArgs& args);
    ~SearchOverlayWidget() override;

    void set_unread_count(int count) override;
    QSize sizeHint() const override;

    void focus_search();
    void release_focus();

    QLineEdit* field() const { return input_; }
    QLabel* logo() const { return logo_; }
    QPushButton* menu_button() const { return menu_button_; }
    QWidget* results_area() const { return results_; }
    const std::vector<Json>& flat_results() const { return flat_results_; }
    const std::vector<QWidget*>& row_widgets() const { return row_widgets_; }
    int highlighted_index() const { return highlighted_index_; }
    bool menu_open() const { return menu_open_; }
    int search_version() const { return search_version_; }
    bool dot_shown() const { return unread_ > 0; }

signals:
    void result_selected(const vardant::Json& hit);
    void logo_clicked();
    void menu_action(const QString& action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_text_changed(const QString& text);
    void start_search();
    void deliver(const Json& hits, const std::string& query, int version);
    void show_results(const std::vector<Json>& hits, const std::string& query);
    void add_row(const QString& text, const QString& pill);
    void set_highlight(int index);
    void hide_results();
    void clear_results();
    void open_menu();
    void close_menu();
    void choose(int index);
    void open_category_picker();

    SearchFunction search_;
    std::shared_ptr<api::DataClient> data_client_;
    platform::UrlOpener* url_opener_;
    QLabel* logo_ = nullptr;
    QLineEdit* input_ = nullptr;
    QPushButton* menu_button_ = nullptr;
    QWidget* results_ = nullptr;
    QVBoxLayout* results_layout_ = nullptr;
    std::vector<Json> flat_results_;
    std::vector<QWidget*> row_widgets_;
    std::vector<QWidget*> other_lines_;
    int highlighted_index_ = -1;
    bool has_used_arrows_ = false;
    bool menu_open_ = false;
    int search_version_ = 0;
    int unread_ = 0;
    QTimer debounce_;
};

}  // namespace vardant::overlay

#include <QDialog>

namespace vardant::overlay {

// Asks which kind of wiki page to create; accepted with the chosen page's
// creation address ("<base><path>?mode=create").
class CategoryPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit CategoryPickerDialog(const std::string& base_url, QWidget* parent = nullptr);

    const std::string& selected_url() const { return selected_url_; }
    // The category rows, in order, with their labels as object names.
    const std::vector<QWidget*>& rows() const { return rows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string base_url_;
    std::string selected_url_;
    std::vector<QWidget*> rows_;
    std::vector<std::string> paths_;
};

}  // namespace vardant::overlay
