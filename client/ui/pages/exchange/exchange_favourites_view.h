#pragma once
// The Favourites view: the user's favourite items in named folders, then the
// unfiled ones, with menus to view, remove, move, rename and delete. Every
// change goes through the favourites store, whose `changed` rebuilds the tree.
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vardant::ui {

class ExchangeViews;

class ExchangeFavouritesView : public QWidget {
    Q_OBJECT
public:
    // The text that starts every folder row; Rename strips exactly this.
    static const QString FOLDER_PREFIX;
    static const QString SEPARATOR_TEXT;

    explicit ExchangeFavouritesView(ExchangeViews& views, QWidget* parent = nullptr);

    void populate_favourites();
    void on_add_folder();
    void on_fav_double_clicked(QTreeWidgetItem* row);
    void on_fav_context_menu(const QPoint& pos);
    // The row's menu, its entries connected; null for a row without one. The caller owns it.
    QMenu* make_fav_menu(QTreeWidgetItem* row);

    QPushButton* add_folder_button = nullptr;
    QTreeWidget* tree = nullptr;
    QLabel* empty_label = nullptr;

private:
    void rename_folder(const QString& folder_id, const QString& row_text);

    ExchangeViews& views_;
};

}  // namespace vardant::ui
