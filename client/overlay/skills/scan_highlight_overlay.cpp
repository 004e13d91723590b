/*
 * Draws scan results over the game in a frameless, translucent window that covers the primary
 * screen. Event bus callbacks only emit signals, and queued connections carry these to the slots
 * that change the stored regions and matched rows. Painting needs regions: rows collect on top of
 * them until the page changes or new regions arrive, and debug mode adds the reader's layout. A
 * focus poll hides the window when the game loses focus and shows it again while regions are held.
 * Completion starts a countdown that hides the window and drops the data; a hide event does both
 * at once.
 */
#include "client/overlay/skills/scan_highlight_overlay.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/ocr/scan_records.h"
#include "client/overlay/overlay_manager.h"
#include "client/platform/desktop_windows.h"

namespace vardant::overlay {

namespace {

log::Logger& scan_highlight_log() { return log::get_logger("ScanHighlight"); }

// The reader's payloads come from another module; a missing or malformed
// member draws nothing rather than throwing out of paintEvent.
std::optional<double> number_at(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    // NaN and infinity count as missing, so callers can compare the value without a special case.
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Reads x, y, width and height in that order; one bad element rejects the whole rectangle.
std::optional<QRect> rect_of(const Json& value) {
    if (!value.is_array() || value.size() != 4) return std::nullopt;
    int parts[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!value[i].is_number()) return std::nullopt;
        const double part = value[i].get<double>();
        // The limit keeps the cast below within int, since converting an out-of-range double is
        // undefined. Fractions are cut toward zero, so 10.9 becomes 10.
        if (!std::isfinite(part) || std::abs(part) > 1e6) return std::nullopt;
        parts[i] = static_cast<int>(part);
    }
    return QRect(parts[0], parts[1], parts[2], parts[3]);
}

// The pair is a start and an end, not a start and a width: callers subtract, so [100, 160] is
// drawn 60 wide.
std::optional<std::pair<int, int>> span_of(const Json& value) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return std::nullopt;
    const double start = value[0].get<double>();
    const double end = value[1].get<double>();
    if (!std::isfinite(start) || !std::isfinite(end) || std::abs(start) > 1e6 || std::abs(end) > 1e6)
        return std::nullopt;
    return std::pair<int, int>(static_cast<int>(start), static_cast<int>(end));
}

std::optional<QRect> member_rect(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    return found == object.end() ? std::nullopt : rect_of(*found);
}

QFont consolas(int points, bool bold = false) {
    QFont font(HIGHLIGHT_CHECKMARK_FONT, points);
    font.setBold(bold);
    return font;
}

// The label's baseline sits just above the box: a rectangle at (100, 50) gets its text at (102,
// 48).
void outline(QPainter& painter, const QRect& rect, const QColor& color, const QString& label) {
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.setFont(consolas(HIGHLIGHT_LABEL_POINTS));
    painter.drawText(QPoint(rect.x() + 2, rect.y() - 2), label);
}

}  // namespace

// An unknown key gets the same yellow as the table, so a new region still shows up.
QColor highlight_region_color(const std::string& key) {
    if (key == "window") return {255, 51, 51, 180};
    if (key == "sidebar") return {51, 255, 51, 180};
    if (key == "table") return {255, 255, 51, 180};
    if (key == "total") return {255, 200, 51, 180};
    if (key == "indicator") return {255, 140, 0, 200};
    if (key == "pagination") return {255, 51, 255, 180};
    return {255, 255, 51, 180};
}

QColor highlight_column_color(const std::string& name) {
    if (name == "name") return {51, 153, 255, 180};
    if (name == "rank") return {255, 153, 51, 180};
    if (name == "points") return {51, 221, 221, 180};
    return highlight_region_color("table");
}

QColor highlight_bar_color(const std::string& name) {
    if (name == "rank_bar") return {255, 0, 255, 160};
    if (name == "points_bar") return {0, 255, 255, 160};
    return HIGHLIGHT_OTHER_BAR_COLOR;
}

// Without an explicit choice, showing over the game is allowed only if a desktop is given and its
// game capture leaves other windows out; with no desktop the window stays hidden.
ScanHighlightOverlay::ScanHighlightOverlay(const ScanHighlightOverlayArgs& args)
    : QWidget(nullptr, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::Tool),
      config_(args.config),
      event_bus_(args.event_bus),
      overlay_manager_(args.manager),
      desktop_(args.desktop),
      show_over_game_(
          args.show_over_game.value_or(args.desktop && !args.desktop->game_capture_includes_other_windows())),
      debug_(args.config.scan_overlay_debug()) {
    // Queued connections copy their arguments by registered type, so this has to come before the
    // connects below.
    ui::register_payload_types();
    setWindowTitle("Vardant Scan Highlight");
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing the window must not take keyboard focus from the game.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Regions are painted without any offset, so their coordinates count from the top left corner
    // set here.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());

    // The native window exists from here on (no show-and-hide flash).
    if (desktop_) {
        const platform::ClickThrough result =
            desktop_->make_click_through(static_cast<platform::NativeWindow>(winId()));
        // A window that still caught the mouse would block the game beneath it, so a failure sets
        // a flag that show_if_allowed checks before every show.
        if (result.outcome == platform::ClickThrough::Outcome::failed) {
            scan_highlight_log().warning("Failed to set click-through: {}", result.reason);
            click_through_failed_ = true;
        }
    }

    // Queued delivery runs the slots on this widget's thread, whichever thread published the
    // event; widgets may only be touched there.
    connect(this, &ScanHighlightOverlay::regions_received, this, &ScanHighlightOverlay::on_regions,
            Qt::QueuedConnection);
    connect(this, &ScanHighlightOverlay::row_received, this, &ScanHighlightOverlay::on_row,
            Qt::QueuedConnection);
    // The old rows' positions belong to the previous page; the regions stay, so the next page's
    // rows can be drawn at once.
    connect(
        this, &ScanHighlightOverlay::page_changed_received, this,
        [this] {
            matched_rows_.clear();
            update();
        },
        Qt::QueuedConnection);
    connect(this, &ScanHighlightOverlay::complete_received, this, &ScanHighlightOverlay::on_complete,
            Qt::QueuedConnection);
    connect(this, &ScanHighlightOverlay::hide_received, this, &ScanHighlightOverlay::on_hide,
            Qt::QueuedConnection);
    // Only the pointer is queued and it is read when the slot runs, so the config must still exist
    // then. Null leaves the debug setting alone.
    connect(
        this, &ScanHighlightOverlay::config_received, this,
        [this](AppConfig* config) {
            if (config) set_debug(config->scan_overlay_debug());
        },
        Qt::QueuedConnection);

    // Subscribing comes after the connects, so no event can be emitted before its slot is
    // attached.
    subscriptions_.emplace_back(event_bus_, ocr::debug_regions_event,
                                [this](const Json& regions) { emit regions_received(regions); });
    subscriptions_.emplace_back(event_bus_, ocr::debug_row_event,
                                [this](const Json& row) { emit row_received(row); });
    subscriptions_.emplace_back(event_bus_, ocr::ocr_page_changed_event,
                                [this] { emit page_changed_received(); });
    subscriptions_.emplace_back(event_bus_, ocr::ocr_complete_event,
                                [this](const ocr::SkillScanResult&) { emit complete_received(); });
    subscriptions_.emplace_back(event_bus_, ocr::ocr_overlays_hide_event, [this] { emit hide_received(); });
    subscriptions_.emplace_back(event_bus_, config_changed_event,
                                [this](AppConfig* config) { emit config_received(config); });

    hide_timer_.setSingleShot(true);
    hide_timer_.setInterval(args.timing.auto_hide);
    // Dropping the regions matters as much as hiding: check_focus would otherwise bring the
    // finished scan back when the game regains focus.
    connect(&hide_timer_, &QTimer::timeout, this, [this] {
        hide();
        drop_regions();
    });
    focus_timer_.setInterval(args.timing.focus_poll);
    connect(&focus_timer_, &QTimer::timeout, this, &ScanHighlightOverlay::check_focus);
    focus_timer_.start();
}

// The subscriptions go first because their callbacks emit signals on this object, which is about
// to be torn down.
ScanHighlightOverlay::~ScanHighlightOverlay() {
    subscriptions_.clear();
    focus_timer_.stop();
    hide_timer_.stop();
}

// Ends event delivery and polling before closing, so the focus poll can't show the window again.
void ScanHighlightOverlay::stop() {
    subscriptions_.clear();
    focus_timer_.stop();
    hide_timer_.stop();
    close();
}

void ScanHighlightOverlay::set_debug(bool enabled) {
    debug_ = enabled;
    update();
}

// The manager's answer takes precedence; without one the desktop is asked, with this window passed
// along as our own. With neither, the last known focus state stands.
void ScanHighlightOverlay::check_focus() {
    bool focused = false;
    if (overlay_manager_) {
        focused = overlay_manager_->game_focused();
    } else if (desktop_) {
        const platform::NativeWindow ours[] = {static_cast<platform::NativeWindow>(winId())};
        focused = desktop_->in_front(ours) == platform::InFront::game;
    } else {
        return;
    }
    // Acts only on a change, so repeated polls don't hide or show the window again.
    if (focused == game_focused_) return;
    game_focused_ = focused;
    if (!focused)
        hide();
    else if (regions_)
        show_if_allowed();
}

void ScanHighlightOverlay::show_if_allowed() {
    if (show_over_game_ && !click_through_failed_) show();
}

// New regions start a fresh picture. Old rows were placed for the earlier layout, and a countdown
// still running from an earlier completion would wipe the new data. If the game isn't focused, the
// regions are just stored and check_focus shows them later.
void ScanHighlightOverlay::on_regions(const Json& regions) {
    regions_ = regions;
    matched_rows_.clear();
    hide_timer_.stop();
    if (game_focused_) show_if_allowed();
    update();
}

// Keeps matched rows only. Their coordinates aren't checked here; paint_rows skips the unusable
// ones.
void ScanHighlightOverlay::on_row(const Json& row) {
    if (row.is_object()) {
        auto type = row.find("type");
        if (type != row.end() && type->is_string() && type->get<std::string>() == "matched")
            matched_rows_.push_back(row);
    }
    update();
}

void ScanHighlightOverlay::on_hide() {
    hide();
    drop_regions();
    hide_timer_.stop();
}

// Starting a running timer restarts it, so a second completion gives the full delay again.
void ScanHighlightOverlay::on_complete() { hide_timer_.start(); }

// Leaves visibility to the callers, which hide the window themselves.
void ScanHighlightOverlay::drop_regions() {
    regions_.reset();
    matched_rows_.clear();
    update();
}

// With no regions nothing is drawn and the translucent window stays empty. Debug outlines come
// last, on top of the row marks.
void ScanHighlightOverlay::paintEvent(QPaintEvent*) {
    if (!regions_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paint_rows(painter);
    if (debug_) paint_debug(painter);
}

// Combines two sources: the table gives the horizontal extent, each row its own y and height.
// Without a table no row can be placed.
void ScanHighlightOverlay::paint_rows(QPainter& painter) {
    const std::optional<QRect> table = member_rect(*regions_, "table");
    if (matched_rows_.empty() || !table) return;
    painter.setFont(consolas(HIGHLIGHT_CHECKMARK_POINTS, true));
    for (const Json& row : matched_rows_) {
        const std::optional<double> y = number_at(row, "y");
        const std::optional<double> h = number_at(row, "h");
        // Rows at or above the top edge are skipped too, and the upper limit keeps the int casts
        // in range.
        if (!y || !h || *y <= 0 || *h <= 0 || *y > 1e6 || *h > 1e6) continue;
        // The band ends 30 pixels short of the table's right edge: a table at x 200 and 600 wide
        // gives a band from 200 to 770.
        const QRect band(table->x(), static_cast<int>(*y), table->width() - 30, static_cast<int>(*h));
        painter.fillRect(band, HIGHLIGHT_ROW_FILL);
        painter.setPen(QPen(HIGHLIGHT_ROW_BORDER, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band);
        // Set again for each row, because the border pen has replaced it.
        painter.setPen(HIGHLIGHT_CHECKMARK_COLOR);
        // The check mark is centred in a 14-pixel strip just left of the table, so it doesn't
        // cover the row's text.
        painter.drawText(QRect(table->x() - 14, band.y(), 14, band.height()), Qt::AlignCenter,
                         QString(QChar(0x2713)));
    }
}

void ScanHighlightOverlay::paint_debug(QPainter& painter) {
    const Json& regions = *regions_;
    if (!regions.is_object()) return;
    for (const char* key : {"window", "sidebar", "table", "total", "indicator", "pagination"})
        if (auto rect = member_rect(regions, key)) outline(painter, *rect, highlight_region_color(key), key);
    // Returns a pointer into the stored regions, valid for this paint only, or null unless the
    // member is an object whose names and values can be walked.
    auto entries = [&](const char* key) -> const Json* {
        auto found = regions.find(key);
        return found != regions.end() && found->is_object() ? &*found : nullptr;
    };
    if (const Json* columns = entries("columns"))
        for (const auto& [name, value] : columns->items())
            if (auto rect = rect_of(value))
                outline(painter, *rect, highlight_column_color(name), QString::fromStdString(name));
    if (const Json* templates = entries("templates"))
        for (const auto& [name, value] : templates->items())
            if (auto rect = rect_of(value))
                outline(painter, *rect, HIGHLIGHT_TEMPLATE_COLOR, QString::fromStdString(name));

    const std::optional<QRect> table = member_rect(regions, "table");
    const std::optional<double> row_height = number_at(regions, "row_height");
    // The row grid below divides by the row height and hangs from the table, so it needs both.
    if (!table || !row_height || *row_height <= 0 || *row_height > 1e6) return;
    const double split = number_at(regions, "text_split").value_or(HIGHLIGHT_DEFAULT_TEXT_SPLIT);
    // Counts whole rows only: a table 330 high with rows of 32.5 gives 10, unless the cap is
    // lower.
    const int rows =
        std::min<int>(HIGHLIGHT_MAX_DEBUG_ROWS, static_cast<int>(std::floor(table->height() / *row_height)));
    const double step = *row_height;
    // Multiplying before truncating keeps fractional heights from drifting: at 32.5, row 3 starts
    // 97 pixels down, where adding 32 each time would give 96.
    auto row_top = [&](int r) { return table->y() + static_cast<int>(r * step); };
    // The split is the share of the row's height that holds text; the bars are drawn in what
    // remains.
    const int text_height = static_cast<int>(std::floor(*row_height * split));
    if (const Json* col_screen = entries("col_screen")) {
        for (const auto& [name, value] : col_screen->items()) {
            // Other names are skipped here, whereas the bars below are drawn under any name.
            if (name != "name" && name != "rank" && name != "points") continue;
            auto span = span_of(value);
            if (!span) continue;
            painter.setPen(QPen(highlight_column_color(name), 1, Qt::DashLine));
            for (int r = 0; r < rows; ++r)
                painter.drawRect(span->first, row_top(r), span->second - span->first, text_height);
        }
    }
    if (const Json* bars = entries("bars")) {
        for (const auto& [name, value] : bars->items()) {
            auto span = span_of(value);
            if (!span) continue;
            const QColor color = highlight_bar_color(name);
            painter.setPen(QPen(color, 1, Qt::SolidLine));
            // Each bar box starts 2 pixels under the text part and ends 1 pixel before the next
            // row: with a height of 32 and 19 for text, it runs from 21 to 31.
            for (int r = 0; r < rows; ++r)
                painter.drawRect(span->first, row_top(r) + text_height + 2, span->second - span->first,
                                 static_cast<int>(step) - text_height - 3);
            painter.setFont(consolas(HIGHLIGHT_BAR_LABEL_POINTS));
            // Each bar's name is written once, above the table, rather than on every row.
            painter.drawText(QPoint(span->first + 2, table->y() - 2), QString::fromStdString(name));
        }
    }
}

}  // namespace vardant::overlay
