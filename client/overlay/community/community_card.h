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
    void navigate_to(Json) override {}
    QSize sizeHint() const override;

    // The shell's parts, for the owner and for tests.
    QWidget* title_bar() const { return title_bar_; }
    ElidedLabel* title_label() const { return title_; }
    QPushButton* pin_button() const { return pin_button_; }
    QPushButton* copy_button() const { return copy_button_; }
    QPushButton* close_button() const { return close_button_; }
    QPushButton* footer_button() const { return footer_button_; }
    QWidget* body() const { return body_; }
    QStackedWidget* content_stack() const { return content_stack_; }
    const std::vector<QPushButton*>& tab_buttons() const { return tab_buttons_; }
    const std::vector<int>& tab_ids() const { return tab_ids_; }
    int current_tab() const { return current_tab_; }
    int load_generation() const { return load_gen_->load(); }

    virtual void switch_tab(int index);

protected:
    struct Shell {
        QString window_title;
        QString badge;
        QString footer_text;
        bool copy_button = false;
    };
    CommunityCard(const ProfileOverlayArgs& args, const std::string& position_key, const Shell& shell);

    // The looks of the pages' texts, links and lines. The page stack carries
    // one sheet with a rule per look, which a widget takes by its "look"
    // property: a sheet of a widget's own is parsed for that widget alone and
    // restyles it anew on every move into the card, which made long lists slow.
    enum class Look {
        section,    // a section's caption
        separator,  // the line between sections
        text11,
        text12,
        dim10,
        dim11,
        dim12,
        group10,     // a group's caption inside a list
        stat_value,  // the value of a stat row
        stale10,
        error10,
        link11,
        link12,
    };
    static void set_look(QWidget* widget, Look look);
    // A plain-text label of one look.
    static QLabel* text_label(const QString& text, Look look, QWidget* parent = nullptr);

    // Pages and rows. A page is made in its parent (the page stack unless
    // given) and its rows in the page, so that each widget is styled once.
    QWidget* make_scroll(QVBoxLayout** column, QWidget* parent = nullptr);
    QWidget* loading_page();
    QWidget* error_page(const QString& message, std::function<void()> retry);
    void show_single_page(QWidget* page);
    void rebuild_tab_strip(std::vector<TabDef> tabs);
    void add_page(QWidget* page);
    QLabel* section_label(const QString& text, QWidget* parent = nullptr);
    QWidget* stat_row(const QString& label, const QString& value, QWidget* parent = nullptr);
    QFrame* separator(QWidget* parent = nullptr);
    // A flat link-coloured button (Look::link11 or Look::link12) with a
    // pointing hand; its text is plain.
    QPushButton* link_button(const QString& text, Look look, QWidget* parent = nullptr);
    // Opens the site base + `path` (already encoded) in the system browser.
    void open_site_path(const std::string& path);
    void open_address(const std::string& address);
    std::string site_base() const;
    // A new generation: replies of the older ones are dropped.
    int next_generation() { return ++*load_gen_; }
    std::shared_ptr<std::atomic<int>> generation_counter() const { return load_gen_; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    ProfileOverlayArgs args_;
    std::shared_ptr<std::atomic<int>> load_gen_ = std::make_shared<std::atomic<int>>(0);

private:
    void build_title_bar(const Shell& shell);
    void build_footer(const QString& text);
    // Takes every page out of the stack and deletes it later.
    void clear_pages();
    void restyle_tabs();
    void redraw_pin();

    QWidget* title_bar_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QPushButton* pin_button_ = nullptr;
    QPushButton* copy_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QPushButton* footer_button_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* tab_strip_ = nullptr;
    QStackedWidget* content_stack_ = nullptr;
    std::vector<TabDef> tab_defs_;
    std::vector<int> tab_ids_;
    std::vector<QPushButton*> tab_buttons_;
    int current_tab_ = 0;
    std::optional<QPoint> press_global_;
};

}  // namespace vardant::overlay::community
