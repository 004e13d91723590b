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
        painter.drawEllipse(width() - 9, 1, SEARCH_NOTIF_DOT_SIZE, SEARCH_NOTIF_DOT_SIZE);
    }
};

QLabel* pill(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    ui::show_plain(label, text);
    label->setStyleSheet(QString("color: %1; font-size: 11px; background-color: %2; border-radius: 3px; "
                                 "padding: 2px 6px; border: none;")
                             .arg(SEARCH_TEXT_DIM, SEARCH_BADGE_BG));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

SearchOverlayWidget::SearchOverlayWidget(const SearchOverlayArgs& args)
    : OverlayWidget({args.config, args.config_path, "search_overlay_position", args.manager}),
      _search(args.search),
      _data_client(args.data_client),
      _url_opener(args.url_opener) {
    setWindowTitle("Vardant Search");
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (!_search && _data_client) {
        _search = [client = _data_client](const std::string& query) { return client->search(query); };
    }

    _container->setObjectName("searchPanel");
    _container->setFixedWidth(SEARCH_WIDTH);
    _container->setStyleSheet(
        QString("#searchPanel { background-color: %1; border-radius: 8px; }").arg(BG_COLOR_DENSE));
    auto* panel = new QVBoxLayout(_container);
    panel->setContentsMargins(6, 6, 6, 6);
    panel->setSpacing(0);

    auto* top = new QHBoxLayout();
    top->setSpacing(4);
    auto* logo = new LogoLabel(_container);
    logo->setFixedSize(26, 26);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(ui::icons::vardant_logo_pixmap(18));
    logo->setCursor(Qt::PointingHandCursor);
    logo->installEventFilter(this);
    _logo = logo;
    top->addWidget(_logo);

    _input = new QLineEdit(_container);
    _input->setFixedHeight(26);
    _input->setPlaceholderText("Search...");
    _input->setStyleSheet(QString("QLineEdit { background-color: %1; color: %2; border: 1px solid %3; "
                                  "border-radius: 4px; font-size: 12px; padding: 0 6px; }"
                                  "QLineEdit:focus { border: 1px solid %4; }")
                              .arg(SEARCH_INPUT_BG, TEXT_COLOR, SEARCH_INPUT_BORDER, ACCENT));
    _input->installEventFilter(this);
    connect(_input, &QLineEdit::textChanged, this, &SearchOverlayWidget::on_text_changed);
    top->addWidget(_input, 1);

    _menu_button = new QPushButton(_container);
    _menu_button->setFixedSize(26, 26);
    _menu_button->setFlat(true);
    _menu_button->setIcon(ui::icons::svg_icon(SEARCH_MENU_BARS, SEARCH_TEXT_DIM, 16));
    _menu_button->setCursor(Qt::PointingHandCursor);
    _menu_button->setFocusPolicy(Qt::NoFocus);
    // Without a sheet of its own the application's button padding and minimum
    // height make it taller than the field and push it below the row.
    _menu_button->setStyleSheet(
        QString("QPushButton { background: transparent; border: none; border-radius: 4px; "
                "padding: 0px; min-height: 0px; }"
                "QPushButton:hover { background: %1; }")
            .arg(SEARCH_ROW_HOVER_BG));
    connect(_menu_button, &QPushButton::clicked, this, [this] { _menu_open ? close_menu() : open_menu(); });
    top->addWidget(_menu_button);
    panel->addLayout(top);

    _results = new QWidget(_container);
    _results_layout = new QVBoxLayout(_results);
    _results_layout->setContentsMargins(0, 4, 0, 0);
    _results_layout->setSpacing(0);
    _results_layout->setAlignment(Qt::AlignTop);
    _results->hide();
    panel->addWidget(_results);

    _debounce.setSingleShot(true);
    _debounce.setInterval(args.debounce);
    connect(&_debounce, &QTimer::timeout, this, &SearchOverlayWidget::start_search);
    if (args.manager) {
        connect(args.manager, &OverlayManager::search_hotkey_pressed, this,
                &SearchOverlayWidget::_focus_search);
    }
    set_wants_visible(true);
}

SearchOverlayWidget::~SearchOverlayWidget() = default;

QSize SearchOverlayWidget::sizeHint() const {
    QSize hint = OverlayWidget::sizeHint();
    hint.setWidth(SEARCH_WIDTH);
    return hint;
}

void SearchOverlayWidget::set_unread_count(int count) {
    const bool was = _unread > 0;
    _unread = count;
    if (was == (count > 0)) return;
    static_cast<LogoLabel*>(_logo)->dot = count > 0;
    _logo->update();
}

void SearchOverlayWidget::on_text_changed(const QString& text) {
    if (_menu_open) close_menu();
    if (text.trimmed().size() < 2) {
        clear_results();
        _debounce.stop();
        ++_search_version;  // a search under way is dropped on delivery
        return;
    }
    _debounce.start();
}

void SearchOverlayWidget::start_search() {
    const std::string query = _input->text().trimmed().toStdString();
    if (query.size() < 2 || !_search) {
        hide_results();
        return;
    }
    const int version = ++_search_version;
    QPointer<SearchOverlayWidget> self(this);
    // The worker owns what it uses, so a replaced search runs to its end safely.
    start_thread(
        "overlay-search",
        [search = _search, client = _data_client, query, version, self] {
            Json hits = Json::array();
            try {
                hits = search(query);
            } catch (...) {
                hits = Json::array();
            }
            vardant::post_to_gui([self, hits = std::move(hits), query, version] {
                if (self) self->deliver(hits, query, version);
            });
        },
        /*daemon*/ true);
}

void SearchOverlayWidget::deliver(const Json& hits, const std::string& query, int version) {
    if (version != _search_version) return;
    show_results(rank_search_hits(hits, query), query);
}

void SearchOverlayWidget::show_results(const std::vector<Json>& hits, const std::string& query) {
    clear_results();
    _menu_open = false;
    _has_used_arrows = false;
    if (hits.empty()) {
        auto* line = new QLabel(_results);
        ui::show_plain(line, QString::fromStdString("Can't find \"" + query + "\"?"));
        line->setAlignment(Qt::AlignCenter);
        line->setStyleSheet(QString("color: %1; font-size: 11px;").arg(SEARCH_TEXT_DIM));
        auto* add = new QLabel("Add it to the wiki", _results);
        add->setObjectName("addToWiki");
        add->setAlignment(Qt::AlignCenter);
        add->setCursor(Qt::PointingHandCursor);
        add->setStyleSheet(QString("color: %1; font-size: 11px;").arg(ACCENT));
        add->installEventFilter(this);
        _results_layout->addWidget(line);
        _results_layout->addWidget(add);
        _other_lines = {line, add};
    } else {
        for (size_t i = 0; i < hits.size() && i < static_cast<size_t>(SEARCH_MAX_VISIBLE_RESULTS); ++i) {
            std::string name = ref_text(hits[i], "DisplayName");
            if (name.empty()) name = ref_name(hits[i]);
            _flat_results.push_back(hits[i]);
            add_row(QString::fromStdString(name), QString::fromStdString(ui::get_display_type(hits[i])));
        }
    }
    _results->show();
}

void SearchOverlayWidget::add_row(const QString& text, const QString& pill_text) {
    auto* row = new QWidget(_results);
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
    _results_layout->addWidget(row);
    _row_widgets.push_back(row);
}

void SearchOverlayWidget::set_highlight(int index) {
    if (_highlighted_index >= 0 && _highlighted_index < static_cast<int>(_row_widgets.size()))
        _row_widgets[static_cast<size_t>(_highlighted_index)]->setStyleSheet(ROW_NORMAL);
    _highlighted_index = index;
    if (index >= 0 && index < static_cast<int>(_row_widgets.size()))
        _row_widgets[static_cast<size_t>(index)]->setStyleSheet(row_highlighted());
}

void SearchOverlayWidget::hide_results() {
    set_highlight(-1);
    _results->hide();
}

void SearchOverlayWidget::clear_results() {
    _results->hide();
    _highlighted_index = -1;
    for (QWidget* widget : _row_widgets) {
        widget->hide();
        widget->deleteLater();
    }
    for (QWidget* widget : _other_lines) {
        widget->hide();
        widget->deleteLater();
    }
    _row_widgets.clear();
    _other_lines.clear();
    _flat_results.clear();
}

void SearchOverlayWidget::open_menu() {
    clear_results();
    _menu_open = true;
    _has_used_arrows = false;
    for (const auto& item : SEARCH_MENU_ITEMS) {
        _flat_results.push_back(Json{{"label", item.label}, {"action", item.action}});
        add_row(item.label, item.shortcut);
    }
    _results->show();
}

void SearchOverlayWidget::close_menu() {
    if (!_menu_open) return;
    _menu_open = false;
    clear_results();
}

void SearchOverlayWidget::choose(int index) {
    if (index < 0 || index >= static_cast<int>(_flat_results.size())) return;
    const Json chosen = _flat_results[static_cast<size_t>(index)];
    if (_menu_open) {
        close_menu();
        _release_focus();
        emit menu_action(QString::fromStdString(chosen.value("action", std::string())));
    } else {
        hide_results();
        _release_focus();
        emit result_selected(chosen);
    }
}

void SearchOverlayWidget::_focus_search() {
    if (!isVisible()) return;
    auto raise_and_activate = [this] {
        raise();
        activateWindow();
    };
    platform::DesktopWindows* desktop = _manager ? _manager->desktop_windows() : nullptr;
    if (desktop) {
        desktop->bring_to_front(static_cast<platform::NativeWindow>(winId()), raise_and_activate);
    } else {
        raise_and_activate();
    }
    _input->setFocus(Qt::OtherFocusReason);
    _input->selectAll();
}

void SearchOverlayWidget::_release_focus() {
    _input->clearFocus();
    if (platform::DesktopWindows* desktop = _manager ? _manager->desktop_windows() : nullptr) {
        desktop->give_focus_to_game();
    }
}

bool SearchOverlayWidget::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == _input) {
        if (type == QEvent::FocusIn) {
            QTimer::singleShot(0, _input, &QLineEdit::selectAll);
            if (!_menu_open && _results->isHidden() && (!_row_widgets.empty() || !_other_lines.empty()))
                _results->show();
        } else if (type == QEvent::FocusOut) {
            if (_menu_open) {
                close_menu();
            } else if (_results->isVisible()) {
                hide_results();
            }
        } else if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const int rows = static_cast<int>(_row_widgets.size());
            if (key == Qt::Key_Down) {
                if (_results->isVisible()) {
                    _has_used_arrows = true;
                    if (_highlighted_index < rows - 1) set_highlight(_highlighted_index + 1);
                }
                return true;
            }
            if (key == Qt::Key_Up) {
                if (_results->isVisible()) {
                    _has_used_arrows = true;
                    if (_highlighted_index > 0) set_highlight(_highlighted_index - 1);
                }
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (_has_used_arrows && _highlighted_index >= 0) choose(_highlighted_index);
                return true;
            }
            if (key == Qt::Key_Escape) {
                clear_results();
                _input->clear();
                _release_focus();
                return true;
            }
        }
        return false;
    }
    if (watched == _logo) {
        // No drag starts on the logo; a left click brings the main window.
        if (type == QEvent::MouseButtonPress) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) emit logo_clicked();
            return true;
        }
        return false;
    }
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
        const auto row = std::find(_row_widgets.begin(), _row_widgets.end(), widget);
        if (row != _row_widgets.end()) {
            const int index = static_cast<int>(row - _row_widgets.begin());
            if (type == QEvent::Enter) set_highlight(index);
            if (type == QEvent::MouseButtonPress &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                choose(index);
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
    CategoryPickerDialog dialog(site_base_url(_config), this);
    if (dialog.exec() != QDialog::Accepted || dialog.selected_url().empty() || !_url_opener) return;
    ui::open_web_link(*_url_opener, dialog.selected_url());
}

CategoryPickerDialog::CategoryPickerDialog(const std::string& base_url, QWidget* parent)
    : QDialog(parent), _base_url(base_url) {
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
            _rows.push_back(row);
            _paths.emplace_back(category.path);
        }
    }
    scroll->setWidget(list);
    outer->addWidget(scroll);
}

bool CategoryPickerDialog::eventFilter(QObject* watched, QEvent* event) {
    const auto row = std::find(_rows.begin(), _rows.end(), watched);
    if (row == _rows.end()) return QDialog::eventFilter(watched, event);
    auto* label = static_cast<QWidget*>(watched);
    const QString color = QString("color: %1; font-size: 12px; ").arg(TEXT_COLOR);
    if (event->type() == QEvent::Enter) label->setStyleSheet(color + row_highlighted());
    if (event->type() == QEvent::Leave) label->setStyleSheet(color + ROW_NORMAL);
    if (event->type() == QEvent::MouseButtonPress) {
        // No base address gives no link.
        if (!_base_url.empty())
            _selected_url = _base_url + _paths[static_cast<size_t>(row - _rows.begin())] + "?mode=create";
        accept();
        return true;
    }
    return false;
}

}  // namespace vardant::overlay
