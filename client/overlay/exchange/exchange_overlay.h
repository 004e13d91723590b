#pragma once
// The in-game exchange window: a title bar that drags the window and, on a
// click, collapses its body; an icon strip of five views; the catalogue list
// of the Browse view; a resize grip. It shares the one exchange store and
// favourites store with the Exchange page. While it wants to be visible it
// holds exactly one polling registration with the store.
#include <QPointer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

#include "client/core/json.h"
#include "client/overlay/overlay_widget.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace vardant {
class AppConfig;
class Clock;
class ConfigFileOps;
}  // namespace vardant

namespace vardant::exchange {
class ExchangeStore;
class FavouritesStore;
}  // namespace vardant::exchange

namespace vardant::ui {
class DialogPort;
class ExchangeDialogFrame;
class ExchangeItemModel;
class ExchangeOrderBook;
class ExchangeViews;
class ExchangeViewsCallbacks;
}  // namespace vardant::ui

namespace vardant::overlay {

class OverlayManager;

struct ExchangeOverlayArgs {
    AppConfig& config;
    std::filesystem::path config_path;
    std::shared_ptr<exchange::ExchangeStore> store;
    std::shared_ptr<exchange::FavouritesStore> favourites;
    OverlayManager* manager = nullptr;
    // Asks for folder names. Null: Qt's own input dialogs.
    ui::DialogPort* dialogs = nullptr;
    // Null: the machine's clock.
    const Clock* clock = nullptr;
    // Null: the real file operations.
    ConfigFileOps* file_ops = nullptr;
};

// Drags the window's bottom-right corner; the window never gets smaller than
// its least size, and the size is saved on release.
class ResizeGrip : public QWidget {
    Q_OBJECT
public:
    explicit ResizeGrip(QWidget* window);

signals:
    void resize_finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPoint> press_;
    QSize start_size_;
};

class ExchangeOverlay : public OverlayWidget {
    Q_OBJECT
public:
    static constexpr int MIN_WIDTH = 500;
    static constexpr int MIN_HEIGHT = 400;
    static constexpr int TITLE_H = 28;

    explicit ExchangeOverlay(const ExchangeOverlayArgs& args);
    ~ExchangeOverlay() override;

    void set_wants_visible(bool visible) override;
    void set_tab(int index);
    void update_auth_visibility();
    void filter_items();
    void show_order_book(int64_t item_id);
    // Remembers `dialog` as the window's last one; the one before is forgotten.
    void remember_dialog(ui::ExchangeDialogFrame* dialog);

    int active_tab() const;
    bool body_visible() const;
    bool polling_registered() const;

    QWidget* title_bar = nullptr;
    QPushButton* close_button = nullptr;
    QWidget* body = nullptr;
    // The five views; the members below are its Browse view's widgets.
    ui::ExchangeViews* views = nullptr;
    QLineEdit* search = nullptr;
    QComboBox* category = nullptr;
    QTreeView* item_tree = nullptr;
    ui::ExchangeItemModel* item_model = nullptr;
    QStackedWidget* browse_pages = nullptr;
    ui::ExchangeOrderBook* order_book = nullptr;
    ResizeGrip* grip = nullptr;

signals:
    void open_entity(const vardant::Json& item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* build_title_bar();
    void place_grip();
    void save_size();

    std::unique_ptr<ui::DialogPort> own_dialogs_;
    std::unique_ptr<ui::ExchangeViewsCallbacks> host_;
    std::optional<QPoint> click_origin_;
    bool click_in_title_ = false;
    // Whether the views' remembered dialog was hidden together with the window.
    bool dialog_hidden_with_window_ = false;
};

}  // namespace vardant::overlay
