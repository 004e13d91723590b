#pragma once
// The calculator's gear field: a one-line field whose drop-down lists the
// best fuzzy matches among its candidate records after a short pause in
// typing. It reports choices and clearings through item_selected only.
// GUI thread only. Candidate names are outside text and shown plainly.
#include <chrono>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "client/core/json.h"
#include "client/ui/payloads.h"

class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace vardant::overlay::item_card {

// A record's DisplayName, else its Name, else empty.
QString calc_item_name(const Json& record);

// The records to show for `query`: scored with ui::fuzzy_score against their
// display names, best first, equal scores in list order, at most MAX_RESULTS.
std::vector<const Json*> calc_search_matches(const std::vector<Json>& records, const QString& query);

// The drop-down of a CalcSearchInput: its own top-level window that never
// takes the focus from the game or the field.
class ResultPopup : public QWidget {
    Q_OBJECT
public:
    ResultPopup();

    void set_results(std::vector<Json> records);
    void highlight(int index);
    // The record at the highlight, or nothing.
    std::optional<Json> highlighted_item() const;
    int highlight_index() const { return highlight_; }
    int result_count() const { return static_cast<int>(records_.size()); }
    // The row labels, top to bottom (tests, screenshots).
    const std::vector<QLabel*>& rows() const { return rows_; }

signals:
    void result_clicked(const vardant::Json& record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* panel_;
    QVBoxLayout* rows_layout_;
    std::vector<QLabel*> rows_;
    std::vector<Json> records_;
    int highlight_ = -1;
};

struct CalcSearchTiming {
    std::chrono::milliseconds search{120};
    std::chrono::milliseconds blur{150};
};

class CalcSearchInput : public QWidget {
    Q_OBJECT
public:
    explicit CalcSearchInput(std::vector<Json> items = {},
                             const QString& placeholder = QStringLiteral("Search..."),
                             CalcSearchTiming timing = {}, QWidget* parent = nullptr);
    ~CalcSearchInput() override;

    // The selection and an open popup stay as they are.
    void set_items(std::vector<Json> records);
    const std::vector<Json>& items() const { return items_; }
    const std::optional<Json>& selected_item() const { return selection_; }
    // Nothing when nothing is chosen or its name is empty.
    std::optional<QString> selected_name() const;
    void clear_selection();

    QLineEdit* line_edit() const { return edit_; }
    QLabel* clear_mark() const { return clear_; }
    ResultPopup* popup() const { return popup_; }

signals:
    // The chosen record, or an empty record when a choice is dropped.
    void item_selected(const vardant::Json& record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void on_text_changed();
    void update_results();
    void position_popup();
    void select_item(const Json& record);
    void on_blur_timeout();
    bool handle_key(QKeyEvent* event);

    std::vector<Json> items_;
    std::optional<Json> selection_;
    QLineEdit* edit_;
    QLabel* clear_;
    ResultPopup* popup_;
    QTimer* debounce_;
    QTimer* blur_;
};

}  // namespace vardant::overlay::item_card
