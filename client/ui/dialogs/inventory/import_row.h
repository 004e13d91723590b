#pragma once
// One import of the history: a line with its date, count, value and change
// counts that opens, on a click anywhere on it, into the table of the
// changes the import made. The changes load once, on a daemon "inv-deltas"
// worker, whose reply reaches the row only while the row exists.
// GUI thread only.
#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/core/thread.h"

#include <QFrame>

#include <chrono>
#include <memory>

class QLabel;
class QTableWidget;

namespace vardant::api {
class VardantClient;
}

namespace vardant::ui {

inline constexpr char ADDED_COLOR[] = "#48b868";
inline constexpr char CHANGED_COLOR[] = "#d4a030";
inline constexpr char REMOVED_COLOR[] = "#e06060";

class ImportRow : public QFrame {
    Q_OBJECT
public:
    ImportRow(const Json& import_data, std::shared_ptr<api::VardantClient> client, QWidget* parent = nullptr);

    // Waits up to 1000 ms for a running change load.
    void cleanup();
    void toggle_expand();

    bool expanded() const { return expanded_; }
    QLabel* change_status() const { return change_status_; }
    QTableWidget* change_table() const { return table_; }
    // The texts of the line, left to right, for tests and the screenshot tool.
    QStringList line_texts() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void on_deltas(const std::optional<Json>& deltas, const QString& error);

    Json import_;
    std::shared_ptr<api::VardantClient> client_;
    bool expanded_ = false;
    bool loaded_ = false;
    ThreadHandle loader_;
    QLabel* arrow_ = nullptr;
    QWidget* line_ = nullptr;
    QWidget* changes_ = nullptr;
    QLabel* change_status_ = nullptr;
    QTableWidget* table_ = nullptr;
};

// "{value} PED" of an import (estimate, else TT), "" when both are null.
QString import_value_text(const Json& import_data);

}  // namespace vardant::ui
