#pragma once
// The modal column chooser that goes with a FancyTable: the columns a table
// offers on the left, the chosen ones in display order on the right. The
// first CONDENSED_COLUMN_COUNT chosen columns carry an "E" mark: those stay
// when the window is narrow. The dialog changes nothing outside itself; the
// caller reads selected_keys() after Apply. GUI thread only.
#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vardant::ui {

inline constexpr int CONDENSED_COLUMN_COUNT = 5;

// One column the table offers; an empty header shows the key.
struct ColumnChoice {
    std::string key;
    QString header;
};

class ColumnConfigDialog : public QDialog {
    Q_OBJECT
public:
    // `all_defs` in the order of the Available list; current keys without a
    // definition are left out.
    ColumnConfigDialog(std::vector<ColumnChoice> all_defs, const std::vector<std::string>& current_keys,
                       QWidget* parent = nullptr);

    // The Selected list's keys from top to bottom.
    std::vector<std::string> selected_keys() const;

    QListWidget* available_list() const { return available_; }
    QListWidget* selected_list() const { return selected_; }
    QPushButton* add_button() const { return add_button_; }
    QPushButton* remove_button() const { return remove_button_; }
    QPushButton* up_button() const { return up_button_; }
    QPushButton* down_button() const { return down_button_; }
    QPushButton* apply_button() const { return apply_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }

private:
    void populate(const std::vector<std::string>& current_keys);
    void refresh_badges();
    void add_current();
    void remove_current();
    void move_current(int step);
    QListWidgetItem* make_item(const std::string& key) const;
    QString caption_of(const QString& key) const;

    std::vector<ColumnChoice> defs_;
    QListWidget* available_ = nullptr;
    QListWidget* selected_ = nullptr;
    QPushButton* add_button_ = nullptr;
    QPushButton* remove_button_ = nullptr;
    QPushButton* up_button_ = nullptr;
    QPushButton* down_button_ = nullptr;
    QPushButton* apply_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};

}  // namespace vardant::ui
