#pragma once
// The shell shared by the profile and society cards: a fixed-width overlay
// with a title bar (pin, title, optional copy, type badge, close), a vertical
// icon tab strip beside a stack of pages, and a footer link. A click on the
// title bar folds the card to its title bar; a drag moves it. Every web request
// runs on a short-lived daemon thread that owns what it uses; its result comes
// back as a function posted to the GUI thread, which does nothing once the
// card is gone. Stale profile and society replies are recognised by a
// generation counter that the workers share with the card.
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/gui_handoff.h"
#include "client/core/json.h"
#include "client/overlay/entity_overlay.h"

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace vardant {
class ConfigFileOps;
}  // namespace vardant

namespace vardant::api {
class VardantClient;
}  // namespace vardant::api

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::ui {
class DialogPort;
}  // namespace vardant::ui

namespace vardant::overlay {
class ElidedLabel;
}  // namespace vardant::overlay

namespace vardant::overlay::community {

// How long the cards' passing messages and marks stay.
struct CardTiming {
    std::chrono::milliseconds copied{1500};
    std::chrono::milliseconds saved{3000};
    std::chrono::milliseconds failed{5000};
    std::chrono::milliseconds request_done{2000};
    std::chrono::milliseconds flash{2000};
};

// Fetches a picture's bytes from an address; nothing on any failure. Runs on
// a worker thread.
using PictureFetch = std::function<std::optional<std::string>(const std::string& address)>;

// The arguments of both cards (`name` is the user's or the society's).
struct ProfileOverlayArgs {
    std::string name;
    AppConfig& config;
    std::filesystem::path config_path;
    std::shared_ptr<api::VardantClient> vardant_client;
    OverlayManager* manager = nullptr;
    // Where links open; null: nothing opens.
    platform::UrlOpener* url_opener = nullptr;
    // File choosers and boxes; null: the upload does nothing.
    ui::DialogPort* dialogs = nullptr;
    // Empty: no picture is fetched.
    PictureFetch pictures = {};
    // The chat service's picture host (the build's default when empty).
    std::string image_host = {};
    CardTiming timing = {};
    ConfigFileOps* file_ops = nullptr;
};
using SocietyOverlayArgs = ProfileOverlayArgs;

class CommunityCard : public EntityOverlay {
    Q_OBJECT
public:
    struct TabDef {
        const char* icon;
        QString tooltip;
        int id;
    };

    void set_pinned(bool pinned) override;
    void _navigate_to(Json) override {}
    QSize sizeHint() const override;

    // The shell's parts, for the owner and for tests.
    QWidget* title_bar() const { return _title_bar; }
    ElidedLabel* title_label() const { return _title; }
    QPushButton* pin_button() const { return _pin_button; }
    QPushButton* copy_button() const { return _copy_button; }
    QPushButton* close_button() const { return _close_button; }
    QPushButton* footer_button() const { return _footer_button; }
    QWidget* body() const { return _body; }
    QStackedWidget* content_stack() const { return _content_stack; }
    const std::vector<QPushButton*>& tab_buttons() const { return _tab_buttons; }
    const std::vector<int>& tab_ids() const { return _tab_ids; }
    int current_tab() const { return _current_tab; }
    int load_generation() const { return _load_gen->load(); }

    virtual void _switch_tab(int index);

protected:
    struct Shell {
        QString window_title;
        QString badge;
        QString footer_text;
        bool copy_button = false;
    };
    CommunityCard(const ProfileOverlayArgs& args, const std::string& position_key, const Shell& shell);

    // Pages and rows.
    QWidget* _make_scroll(QVBoxLayout** column);
    QWidget* _loading_page();
    QWidget* _error_page(const QString& message, std::function<void()> retry);
    void _show_single_page(QWidget* page);
    void _rebuild_tab_strip(std::vector<TabDef> tabs);
    void _add_page(QWidget* page);
    QLabel* _section_label(const QString& text);
    QWidget* _stat_row(const QString& label, const QString& value);
    QFrame* _separator();
    // A flat link-coloured button with a pointing hand; its text is plain.
    QPushButton* _link_button(const QString& text, int pixel_size, bool bold = false);
    // Opens the site base + `path` (already encoded) in the system browser.
    void open_site_path(const std::string& path);
    void open_address(const std::string& address);
    std::string site_base() const;
    // A new generation: replies of the older ones are dropped.
    int next_generation() { return ++*_load_gen; }
    std::shared_ptr<std::atomic<int>> generation_counter() const { return _load_gen; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    ProfileOverlayArgs _args;
    std::shared_ptr<std::atomic<int>> _load_gen = std::make_shared<std::atomic<int>>(0);

private:
    void build_title_bar(const Shell& shell);
    void build_footer(const QString& text);
    void restyle_tabs();
    void redraw_pin();

    QWidget* _title_bar = nullptr;
    ElidedLabel* _title = nullptr;
    QPushButton* _pin_button = nullptr;
    QPushButton* _copy_button = nullptr;
    QPushButton* _close_button = nullptr;
    QPushButton* _footer_button = nullptr;
    QWidget* _body = nullptr;
    QWidget* _tab_strip = nullptr;
    QStackedWidget* _content_stack = nullptr;
    std::vector<TabDef> _tab_defs;
    std::vector<int> _tab_ids;
    std::vector<QPushButton*> _tab_buttons;
    int _current_tab = 0;
    std::optional<QPoint> _press_global;
};

}  // namespace vardant::overlay::community
