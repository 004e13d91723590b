/*
 * Runs a search bar whose one row area serves both as result list and as menu. Typing restarts a
 * debounce timer, start_search() queries on a worker thread, and deliver() shows the ranked hits
 * on the GUI thread if their version is still current. Rows and their data sit in row_widgets_ and
 * flat_results_ under the same index, and menu_open_ tells choose() which signal to emit for one.
 * Input, logo and row events pass through eventFilter(). A second window, the category picker,
 * yields a link for creating an entry when a search finds nothing.
 */
#include "client/overlay/search_overlay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/gui_handoff.h"
#include "client/core/thread.h"
#include "client/overlay/entity_reference.h"
#include "client/overlay/overlay_manager.h"
#include "client/overlay/overlay_palette.h"
#include "client/overlay/search_ranking.h"
#include "client/platform/desktop_windows.h"
#include "client/ui/entity_types.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay {

namespace {

// The transparent border is as wide as the highlighted one, so the text does not shift when a row
// lights up.
const QString ROW_NORMAL = "padding: 2px 8px; border: 2px solid transparent; background-color: transparent;";
QString row_highlighted() {
    return QString("padding: 2px 8px; border: 2px solid %1; background-color: %2;")
        .arg(ACCENT, SEARCH_ROW_HOVER_BG);
}

// The logo with the unread dot painted over it.
class LogoLabel : public QLabel {
public:
    using QLabel::QLabel;
    bool dot = false;

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (!dot) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(SEARCH_NOTIF_DOT_COLOR));
        // On the 26-pixel logo the dot starts at x = 17, one pixel below the top edge.
        painter.drawEllipse(width() - 9, 1, SEARCH_NOTIF_DOT_SIZE, SEARCH_NOTIF_DOT_SIZE);
    }
};

QLabel* pill(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    ui::show_plain(label, text);
    label->setStyleSheet(QString("color: %1; font-size: 11px; background-color: %2; border-radius: 3px; "
                                 "padding: 2px 6px; border: none;")
                             .arg(SEARCH_TEXT_DIM, SEARCH_BADGE_BG));
    // Mouse events pass to the row beneath, which carries the event filter.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

SearchOverlayWidget::SearchOverlayWidget(const SearchOverlayArgs& args)
    : OverlayWidget({args.config, args.config_path, "search_overlay_position", args.manager}),
      search_(args.search),
      data_client_(args.data_client),
      url_opener_(args.url_opener) {
    setWindowTitle("Vardant Search");
    // The window follows its layout's size hint, so it grows and shrinks with the rows;
    // resizeEvent() in the base then keeps it on the screens.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A search function in the arguments wins over the client; with neither, start_search() finds
    // search_ empty and just hides the rows.
    if (!search_ && data_client_) {
        search_ = [client = data_client_](const std::string& query) { return client->search(query); };
    }

    container_->setObjectName("searchPanel");
    container_->setFixedWidth(SEARCH_WIDTH);
    // The selector by object name keeps the background off the child widgets, and the call
    // replaces the base's sheet with its padding.
    container_->setStyleSheet(
        QString("#searchPanel { background-color: %1; border-radius: 8px; }").arg(BG_COLOR_DENSE));
    auto* panel = new QVBoxLayout(container_);
    panel->setContentsMargins(6, 6, 6, 6);
    panel->setSpacing(0);

    auto* top = new QHBoxLayout();
    top->setSpacing(4);
    auto* logo = new LogoLabel(container_);
    logo->setFixedSize(26, 26);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(ui::icons::vardant_logo_pixmap(18));
    logo->setCursor(Qt::PointingHandCursor);
    logo->installEventFilter(this);
    logo_ = logo;
    top->addWidget(logo_);

    input_ = new QLineEdit(container_);
    input_->setFixedHeight(26);
    input_->setPlaceholderText("Search...");
    input_->setStyleSheet(QString("QLineEdit { background-color: %1; color: %2; border: 1px solid %3; "
                                  "border-radius: 4px; font-size: 12px; padding: 0 6px; }"
                                  "QLineEdit:focus { border: 1px solid %4; }")
                              .arg(SEARCH_INPUT_BG, TEXT_COLOR, SEARCH_INPUT_BORDER, ACCENT));
    input_->installEventFilter(this);
    connect(input_, &QLineEdit::textChanged, this, &SearchOverlayWidget::on_text_changed);
    top->addWidget(input_, 1);

    menu_button_ = new QPushButton(container_);
    menu_button_->setFixedSize(26, 26);
    menu_button_->setFlat(true);
    menu_button_->setIcon(ui::icons::svg_icon(SEARCH_MENU_BARS, SEARCH_TEXT_DIM, 16));
    menu_button_->setCursor(Qt::PointingHandCursor);
    // A button that took the focus would make the field lose it, and FocusOut would close the menu
    // before the click arrives, so the click would open it again.
    menu_button_->setFocusPolicy(Qt::NoFocus);
    // Without a sheet of its own the application's button padding and minimum
    // height make it taller than the field and push it below the row.
    menu_button_->setStyleSheet(
        QString("QPushButton { background: transparent; border: none; border-radius: 4px; "
                "padding: 0px; min-height: 0px; }"
                "QPushButton:hover { background: %1; }")
            .arg(SEARCH_ROW_HOVER_BG));
    connect(menu_button_, &QPushButton::clicked, this, [this] { menu_open_ ? close_menu() : open_menu(); });
    top->addWidget(menu_button_);
    panel->addLayout(top);

    results_ = new QWidget(container_);
    results_layout_ = new QVBoxLayout(results_);
    results_layout_->setContentsMargins(0, 4, 0, 0);
    results_layout_->setSpacing(0);
    results_layout_->setAlignment(Qt::AlignTop);
    results_->hide();
    panel->addWidget(results_);

    debounce_.setSingleShot(true);
    debounce_.setInterval(args.debounce);
    connect(&debounce_, &QTimer::timeout, this, &SearchOverlayWidget::start_search);
    if (args.manager) {
        connect(args.manager, &OverlayManager::search_hotkey_pressed, this,
                &SearchOverlayWidget::focus_search);
    }
    // Last, since it may show the window at once, when the game is in view or there is no manager.
    set_wants_visible(true);
}

SearchOverlayWidget::~SearchOverlayWidget() = default;

QSize SearchOverlayWidget::sizeHint() const {
    QSize hint = OverlayWidget::sizeHint();
    hint.setWidth(SEARCH_WIDTH);
    return hint;
}

// Repaints when the count crosses zero: 3 to 5 leaves the dot as it is, 1 to 0 takes it away.
void SearchOverlayWidget::set_unread_count(int count) {
    const bool was = unread_ > 0;
    unread_ = count;
    if (was == (count > 0)) return;
    static_cast<LogoLabel*>(logo_)->dot = count > 0;
    logo_->update();
}

void SearchOverlayWidget::on_text_changed(const QString& text) {
    if (menu_open_) close_menu();
    // Blanks at the ends do not count: " a " is one character and clears the list, "ab" starts the
    // timer.
    if (text.trimmed().size() < 2) {
        clear_results();
        debounce_.stop();
        ++search_version_;  // a search under way is dropped on delivery
        return;
    }
    // start() restarts a running timer, so the search waits until the typing has paused for the
    // whole interval.
    debounce_.start();
}

void SearchOverlayWidget::start_search() {
    const std::string query = input_->text().trimmed().toStdString();
    if (query.size() < 2 || !search_) {
        hide_results();
        return;
    }
    // The number marks this search as the newest: if search 1 is still out when search 2 starts,
    // deliver() finds 1 against 2 and drops its hits.
    const int version = ++search_version_;
    QPointer<SearchOverlayWidget> self(this);
    // The worker owns what it uses, so a replaced search runs to its end safely.
    start_thread(
        "overlay-search",
        [search = search_, client = data_client_, query, version, self] {
            Json hits = Json::array();
            try {
                hits = search(query);
            } catch (...) {
                // A failed search is delivered as one without hits, so the add-to-wiki lines
                // appear.
                hits = Json::array();
            }
            vardant::post_to_gui([self, hits = std::move(hits), query, version] {
                // Tested on the GUI thread, where the widget lives, so it cannot vanish between
                // the test and the call.
                if (self) self->deliver(hits, query, version);
            });
        },
        /*daemon*/ true);
}

void SearchOverlayWidget::deliver(const Json& hits, const std::string& query, int version) {
    if (version != search_version_) return;
    show_results(rank_search_hits(hits, query), query);
}

void SearchOverlayWidget::show_results(const std::vector<Json>& hits, const std::string& query) {
    clear_results();
    // The rows are search hits from here on, so choose() must emit result_selected, not
    // menu_action.
    menu_open_ = false;
    has_used_arrows_ = false;
    if (hits.empty()) {
        auto* line = new QLabel(results_);
        ui::show_plain(line, QString::fromStdString("Can't find \"" + query + "\"?"));
        line->setAlignment(Qt::AlignCenter);
        line->setStyleSheet(QString("color: %1; font-size: 11px;").arg(SEARCH_TEXT_DIM));
        auto* add = new QLabel("Add it to the wiki", results_);
        add->setObjectName("addToWiki");
        add->setAlignment(Qt::AlignCenter);
        add->setCursor(Qt::PointingHandCursor);
        add->setStyleSheet(QString("color: %1; font-size: 11px;").arg(ACCENT));
        add->installEventFilter(this);
        results_layout_->addWidget(line);
        results_layout_->addWidget(add);
        other_lines_ = {line, add};
    } else {
        // Each row gets its hit at the same index in flat_results_, which is what choose() goes
        // by. Hits past SEARCH_MAX_VISIBLE_RESULTS get neither.
        for (size_t i = 0; i < hits.size() && i < static_cast<size_t>(SEARCH_MAX_VISIBLE_RESULTS); ++i) {
            std::string name = ref_text(hits[i], "DisplayName");
            if (name.empty()) name = ref_name(hits[i]);
            flat_results_.push_back(hits[i]);
            add_row(QString::fromStdString(name), QString::fromStdString(ui::get_display_type(hits[i])));
        }
    }
    results_->show();
}

void SearchOverlayWidget::add_row(const QString& text, const QString& pill_text) {
    auto* row = new QWidget(results_);
    // Lets a plain widget paint the background its style sheet sets.
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(ROW_NORMAL);
    row->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(6);
    auto* label = new QLabel(row);
    ui::show_plain(label, text);
    label->setWordWrap(true);
    label->setStyleSheet(QString("color: %1; font-size: 12px; border: none; padding: 0;").arg(TEXT_COLOR));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label, 1);
    layout->addWidget(pill(pill_text, row));
    row->installEventFilter(this);
    results_layout_->addWidget(row);
    row_widgets_.push_back(row);
}

// Index -1 leaves no row highlighted. The old index is checked against the rows too, as it is -1
// when nothing was lit.
void SearchOverlayWidget::set_highlight(int index) {
    if (highlighted_index_ >= 0 && highlighted_index_ < static_cast<int>(row_widgets_.size()))
        row_widgets_[static_cast<size_t>(highlighted_index_)]->setStyleSheet(ROW_NORMAL);
    highlighted_index_ = index;
    if (index >= 0 && index < static_cast<int>(row_widgets_.size()))
        row_widgets_[static_cast<size_t>(index)]->setStyleSheet(row_highlighted());
}

// Keeps the rows and their data, unlike clear_results(), so the field can show them again on its
// next focus without a new search.
void SearchOverlayWidget::hide_results() {
    set_highlight(-1);
    results_->hide();
}

void SearchOverlayWidget::clear_results() {
    results_->hide();
    highlighted_index_ = -1;
    for (QWidget* widget : row_widgets_) {
        widget->hide();
        // Deletion is deferred because a click on a row can end up here while that row's event is
        // still being handled; hiding takes it off the screen meanwhile.
        widget->deleteLater();
    }
    for (QWidget* widget : other_lines_) {
        widget->hide();
        widget->deleteLater();
    }
    row_widgets_.clear();
    other_lines_.clear();
    flat_results_.clear();
}

void SearchOverlayWidget::open_menu() {
    clear_results();
    menu_open_ = true;
    has_used_arrows_ = false;
    for (const auto& item : SEARCH_MENU_ITEMS) {
        // Menu entries go into the same list as search hits, so choose() can read the action by
        // row index.
        flat_results_.push_back(Json{{"label", item.label}, {"action", item.action}});
        add_row(item.label, item.shortcut);
    }
    results_->show();
}

void SearchOverlayWidget::close_menu() {
    if (!menu_open_) return;
    menu_open_ = false;
    clear_results();
}

void SearchOverlayWidget::choose(int index) {
    if (index < 0 || index >= static_cast<int>(flat_results_.size())) return;
    // A copy, because close_menu() empties flat_results_ before the action is read.
    const Json chosen = flat_results_[static_cast<size_t>(index)];
    if (menu_open_) {
        close_menu();
        // Releasing before the signal means that a receiver which takes the focus does not lose it
        // to this call afterwards.
        release_focus();
        emit menu_action(QString::fromStdString(chosen.value("action", std::string())));
    } else {
        hide_results();
        release_focus();
        emit result_selected(chosen);
    }
}

void SearchOverlayWidget::focus_search() {
    // A hidden bar ignores the hotkey, so it does not come up while the game is out of view.
    if (!isVisible()) return;
    auto raise_and_activate = [this] {
        raise();
        activateWindow();
    };
    platform::DesktopWindows* desktop = manager_ ? manager_->desktop_windows() : nullptr;
    if (desktop) {
        desktop->bring_to_front(static_cast<platform::NativeWindow>(winId()), raise_and_activate);
    } else {
        raise_and_activate();
    }
    // If the field had lost the focus, this sends FocusIn, and eventFilter() then brings back rows
    // that were merely hidden.
    input_->setFocus(Qt::OtherFocusReason);
    input_->selectAll();
}

void SearchOverlayWidget::release_focus() {
    // Sends FocusOut when the field had the focus, which hides the rows or closes the menu.
    // Without a manager or a backend that is all that happens.
    input_->clearFocus();
    if (platform::DesktopWindows* desktop = manager_ ? manager_->desktop_windows() : nullptr) {
        desktop->give_focus_to_game();
    }
}

bool SearchOverlayWidget::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == input_) {
        if (type == QEvent::FocusIn) {
            // Delayed by one turn of the event loop: the mouse press that gave the focus is
            // handled after FocusIn and would clear a selection made here.
            QTimer::singleShot(0, input_, &QLineEdit::selectAll);
            if (!menu_open_ && results_->isHidden() && (!row_widgets_.empty() || !other_lines_.empty()))
                results_->show();
        } else if (type == QEvent::FocusOut) {
            if (menu_open_) {
                close_menu();
            } else if (results_->isVisible()) {
                hide_results();
            }
        } else if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const int rows = static_cast<int>(row_widgets_.size());
            if (key == Qt::Key_Down) {
                if (results_->isVisible()) {
                    has_used_arrows_ = true;
                    // With three rows, Down goes from -1 to 0, 1 and 2 and then stays; Up stops at
                    // 0. Nothing wraps round.
                    if (highlighted_index_ < rows - 1) set_highlight(highlighted_index_ + 1);
                }
                return true;
            }
            if (key == Qt::Key_Up) {
                if (results_->isVisible()) {
                    has_used_arrows_ = true;
                    if (highlighted_index_ > 0) set_highlight(highlighted_index_ - 1);
                }
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The pointer also sets the highlight, so Return needs an arrow key first;
                // otherwise a mouse resting over the list would pick a row while the user types.
                if (has_used_arrows_ && highlighted_index_ >= 0) choose(highlighted_index_);
                return true;
            }
            if (key == Qt::Key_Escape) {
                clear_results();
                // Clearing a non-empty field runs on_text_changed(), which stops the debounce and
                // makes a search under way stale.
                input_->clear();
                release_focus();
                return true;
            }
        }
        return false;
    }
    if (watched == logo_) {
        // No drag starts on the logo; a left click brings the main window.
        if (type == QEvent::MouseButtonPress) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) emit logo_clicked();
            return true;
        }
        return false;
    }
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
        const auto row = std::find(row_widgets_.begin(), row_widgets_.end(), widget);
        if (row != row_widgets_.end()) {
            const int index = static_cast<int>(row - row_widgets_.begin());
            if (type == QEvent::Enter) set_highlight(index);
            if (type == QEvent::MouseButtonPress &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                choose(index);
                // The press ends here; passed on, it could reach the overlay and start a drag. The
                // row may already be marked for deletion.
                return true;
            }
        } else if (widget->objectName() == "addToWiki" && type == QEvent::MouseButtonPress) {
            open_category_picker();
            return true;
        }
    }
    return OverlayWidget::eventFilter(watched, event);
}

void SearchOverlayWidget::open_category_picker() {
    CategoryPickerDialog dialog(site_base_url(config_), this);
    // Three ways out without a link: the dialog was cancelled, it had no base address to build
    // from, or no opener was given.
    if (dialog.exec() != QDialog::Accepted || dialog.selected_url().empty() || !url_opener_) return;
    ui::open_web_link(*url_opener_, dialog.selected_url());
}

CategoryPickerDialog::CategoryPickerDialog(const std::string& base_url, QWidget* parent)
    : QDialog(parent), base_url_(base_url) {
    setWindowTitle("Select a Category");
    setModal(true);
    setFixedWidth(300);
    setObjectName("categoryPicker");
    setStyleSheet(
        QString("#categoryPicker { background-color: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(BG_COLOR_DENSE, SEARCH_INPUT_BORDER));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(0);
    auto* heading = new QLabel("What category is this?", this);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QString("color: %1; font-size: 13px; font-weight: bold;").arg(TEXT_COLOR));
    outer->addWidget(heading);
    auto* scroll = new QScrollArea(this);
    scroll->setMaximumHeight(350);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet("QScrollArea { background: transparent; border: none; }");
    auto* list = new QWidget(scroll);
    list->setStyleSheet("background: transparent;");
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const auto& group : ui::CREATABLE_CATEGORIES) {
        // The length is passed along, so the group's name need not end in a null.
        auto* header =
            new QLabel(QString::fromUtf8(group.name.data(), static_cast<int>(group.name.size())), list);
        header->setStyleSheet(QString("color: %1; font-size: 10px; font-weight: bold; letter-spacing: 0.5px; "
                                      "border-bottom: 1px solid %2; padding: 6px 8px 2px 8px;")
                                  .arg(SEARCH_TEXT_DIM, SEARCH_INPUT_BORDER));
        rows->addWidget(header);
        for (const auto& category : group.categories) {
            const QString label =
                QString::fromUtf8(category.label.data(), static_cast<int>(category.label.size()));
            auto* row = new QLabel(label, list);
            row->setObjectName(label);
            row->setContentsMargins(8, 3, 8, 3);
            row->setCursor(Qt::PointingHandCursor);
            row->setStyleSheet(QString("color: %1; font-size: 12px; %2").arg(TEXT_COLOR, ROW_NORMAL));
            row->installEventFilter(this);
            rows->addWidget(row);
            rows_.push_back(row);
            // Pushed right after the row, so rows_ and paths_ share an index; eventFilter() finds
            // the path by the row's position.
            paths_.emplace_back(category.path);
        }
    }
    scroll->setWidget(list);
    outer->addWidget(scroll);
}

bool CategoryPickerDialog::eventFilter(QObject* watched, QEvent* event) {
    const auto row = std::find(rows_.begin(), rows_.end(), watched);
    if (row == rows_.end()) return QDialog::eventFilter(watched, event);
    auto* label = static_cast<QWidget*>(watched);
    // Both sheets below repeat the text colour and size, because setStyleSheet() replaces the
    // whole sheet.
    const QString color = QString("color: %1; font-size: 12px; ").arg(TEXT_COLOR);
    if (event->type() == QEvent::Enter) label->setStyleSheet(color + row_highlighted());
    if (event->type() == QEvent::Leave) label->setStyleSheet(color + ROW_NORMAL);
    if (event->type() == QEvent::MouseButtonPress) {
        // No base address gives no link.
        if (!base_url_.empty())
            selected_url_ = base_url_ + paths_[static_cast<size_t>(row - rows_.begin())] + "?mode=create";
        // Closes as accepted also without a link; the caller then sees an empty selected_url() and
        // opens nothing.
        accept();
        return true;
    }
    return false;
}

}  // namespace vardant::overlay
