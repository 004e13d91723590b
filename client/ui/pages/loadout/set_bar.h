#pragma once
// The bar over a tab of the loadout editor that holds the section's sets:
// the list of sets (shown from two on), "+ Add Set", "Rename" and "Delete".
// It only asks; the page changes the record's sets and shows them back.
// GUI thread only.
#include <QStringList>
#include <QWidget>

#include <cstddef>

class QComboBox;
class QPushButton;

namespace vardant::ui {

class LoadoutSetBar : public QWidget {
    Q_OBJECT
public:
    explicit LoadoutSetBar(QWidget* parent = nullptr);
    QComboBox* list() const { return list_; }
    // The sets' labels with the active one chosen; fewer than two hide the
    // list and the Rename and Delete buttons.
    void show_sets(const QStringList& labels, std::size_t active);

signals:
    void set_chosen(std::size_t index);
    void add_requested();
    void rename_requested();
    void delete_requested();

private:
    QComboBox* list_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* delete_ = nullptr;
};

}  // namespace vardant::ui
