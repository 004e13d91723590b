#include "client/overlay/skills/scan_summary_overlay.h"

#include <cmath>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "client/core/numbers.h"
#include "client/overlay/overlay_palette.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay {

namespace {

QString small_button_style(const QString& color, const QString& border) {
    return QString(
               "QPushButton { color: %1; border: 1px solid %2; border-radius: 3px; font-size: 10px; "
               "padding: 2px 8px; background: transparent; }")
        .arg(color, border);
}

QString title_style(bool body_shown) {
    const char* corners =
        body_shown ? "border-top-left-radius: 8px; border-top-right-radius: 8px;" : "border-radius: 8px;";
    return QString("#scanSummaryTitle { background-color: %1; %2 }").arg(TITLE_BG, corners);
}

// A name that does not fit is cut with an ellipsis rather than widening the
// fixed-width panel.
class ElidingNameLabel : public QLabel {
public:
    ElidingNameLabel(const QString& text, QWidget* parent) : QLabel(parent), _full(text) {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
    }
    const QString& full_text() const { return _full; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        setText(QFontMetrics(font()).elidedText(_full, Qt::ElideRight, width()));
    }

private:
    QString _full;
};

}  // namespace

std::string scan_points_text(double current, double estimated) {
    std::string text = format_fixed(current, 2);
    if (estimated > 0 && current <= 10000) {
        const long long difference = std::llround(round_to(current - estimated, 0));
        text += " (" + std::string(difference >= 0 ? "+" : "") + std::to_string(difference) + ")";
    }
    return text;
}

ScanSummaryOverlay::ScanSummaryOverlay(const ScanSummaryOverlayArgs& args)
    : OverlayWidget(
          {args.config, args.config_path, "scan_summary_overlay_position", args.manager, args.file_ops}),
      _event_bus(args.event_bus),
      _get_previous_values(args.skill_values_fn ? args.skill_values_fn : SkillValuesFn([] {
          return std::map<std::string, double, std::less<>>{};
      })) {
    ui::register_payload_types();
    setWindowTitle("Vardant Scan Summary");
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    _container->setFixedWidth(SUMMARY_WIDTH);
    _container->setObjectName("scanSummaryPanel");
    _container->setStyleSheet(
        QString("#scanSummaryPanel { background-color: %1; border-radius: 8px; padding: 0px; }")
            .arg(BG_COLOR));
    auto* panel = new QVBoxLayout(_container);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);

    _title_bar = new QWidget(_container);
    _title_bar->setObjectName("scanSummaryTitle");
    _title_bar->setFixedHeight(24);
    _title_bar->setStyleSheet(title_style(true));
    auto* title_row = new QHBoxLayout(_title_bar);
    title_row->setContentsMargins(4, 0, 4, 0);
    title_row->setSpacing(4);
    auto* title = new QLabel("Scan Summary", _title_bar);
    title->setStyleSheet(
        QString("color: %1; font-size: 13px; font-weight: bold; background: transparent;").arg(TEXT_COLOR));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_row->addWidget(title, 1);
    _close = new QPushButton(_title_bar);
    _close->setFixedSize(18, 18);
    _close->setCursor(Qt::PointingHandCursor);
    _close->setFocusPolicy(Qt::NoFocus);
    _close->setIcon(ui::icons::svg_icon(ui::icons::CLOSE, TEXT_DIM, 14));
    _close->setStyleSheet(
        "QPushButton { border: none; background: transparent; border-radius: 3px; }"
        "QPushButton:hover { background: rgba(60, 60, 80, 200); }");
    connect(_close, &QPushButton::clicked, this, &ScanSummaryOverlay::on_close);
    title_row->addWidget(_close);
    panel->addWidget(_title_bar);

    _body = new QWidget(_container);
    _body->setStyleSheet("background: transparent;");
    auto* body = new QVBoxLayout(_body);
    body->setContentsMargins(8, 4, 8, 4);
    body->setSpacing(4);
    auto* header = new QHBoxLayout;
    _count = new QLabel("0/165 skills read", _body);
    _count->setStyleSheet(
        QString("color: %1; font-size: 11px; font-weight: bold; background: transparent;").arg(TEXT_COLOR));
    header->addWidget(_count);
    header->addStretch(1);
    _warning = new QLabel(_body);
    _warning->setStyleSheet(
        QString("color: %1; font-size: 11px; background: transparent;").arg(WARNING_COLOR));
    _warning->hide();
    header->addWidget(_warning);
    body->addLayout(header);

    auto* scroll = new QScrollArea(_body);
    scroll->setFixedHeight(SUMMARY_BODY_HEIGHT);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        "QScrollArea { background: transparent; border: none; }"
        "QScrollBar:vertical { width: 6px; background: transparent; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,40); border-radius: 3px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }");
    auto* list = new QWidget;
    list->setStyleSheet("background: transparent;");
    _list = new QVBoxLayout(list);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(1);
    _list->addStretch(1);
    scroll->setWidget(list);
    body->addWidget(scroll);
    panel->addWidget(_body);

    _footer = new QWidget(_container);
    _footer->setObjectName("scanSummaryFooter");
    _footer->setStyleSheet(
        QString("#scanSummaryFooter { background-color: %1; border-bottom-left-radius: 8px; "
                "border-bottom-right-radius: 8px; }")
            .arg(FOOTER_BG));
    auto* footer = new QHBoxLayout(_footer);
    footer->setContentsMargins(8, 4, 8, 4);
    _total = new QLabel("Total: 0", _footer);
    _total->setStyleSheet(
        QString("color: %1; font-size: 10px; font-weight: bold; background: transparent;").arg(TEXT_COLOR));
    footer->addWidget(_total);
    footer->addStretch(1);
    _cancel = new QPushButton("Cancel", _footer);
    _cancel->setCursor(Qt::PointingHandCursor);
    _cancel->setFocusPolicy(Qt::NoFocus);
    _cancel->setStyleSheet(small_button_style(CANCEL_COLOR, CANCEL_COLOR));
    connect(_cancel, &QPushButton::clicked, this, &ScanSummaryOverlay::on_cancel);
    footer->addWidget(_cancel);
    _complete = new QPushButton("Mark Complete", _footer);
    _complete->setFocusPolicy(Qt::NoFocus);
    _complete->setEnabled(false);
    style_complete_button();
    connect(_complete, &QPushButton::clicked, this, &ScanSummaryOverlay::on_mark_complete);
    footer->addWidget(_complete);
    panel->addWidget(_footer);

    connect(this, &ScanSummaryOverlay::reading_received, this, &ScanSummaryOverlay::on_reading,
            Qt::QueuedConnection);
    connect(this, &ScanSummaryOverlay::progress_received, this, &ScanSummaryOverlay::on_progress,
            Qt::QueuedConnection);
    connect(this, &ScanSummaryOverlay::complete_received, this, &ScanSummaryOverlay::on_complete,
            Qt::QueuedConnection);
    // A page change keeps the earlier pages' readings: nothing to do.
    connect(
        this, &ScanSummaryOverlay::hide_received, this,
        [this] {
            // The Skills window closed or was lost: reopening it shows the panel again.
            _dismissed = false;
            set_wants_visible(false);
        },
        Qt::QueuedConnection);

    _subscriptions.emplace_back(_event_bus, ocr::skill_scanned_event,
                                [this](const ocr::SkillReading& reading) { emit reading_received(reading); });
    _subscriptions.emplace_back(
        _event_bus, ocr::ocr_progress_event,
        [this](const ocr::ScanProgress& progress) { emit progress_received(progress); });
    _subscriptions.emplace_back(
        _event_bus, ocr::ocr_complete_event,
        [this](const ocr::SkillScanResult& result) { emit complete_received(result); });
    _subscriptions.emplace_back(_event_bus, ocr::ocr_page_changed_event,
                                [this] { emit page_changed_received(); });
    _subscriptions.emplace_back(_event_bus, ocr::ocr_overlays_hide_event, [this] { emit hide_received(); });
}

ScanSummaryOverlay::~ScanSummaryOverlay() { _subscriptions.clear(); }

void ScanSummaryOverlay::stop() {
    _subscriptions.clear();
    close();
}

bool ScanSummaryOverlay::body_visible() const { return !_body->isHidden(); }

std::vector<QWidget*> ScanSummaryOverlay::line_widgets() const {
    std::vector<QWidget*> lines;
    for (int i = 0; i < _list->count(); ++i)
        if (QWidget* widget = _list->itemAt(i)->widget()) lines.push_back(widget);
    return lines;
}

QWidget* ScanSummaryOverlay::make_skill_row(const ocr::SkillReading& reading) {
    auto* row = new QWidget;
    row->setObjectName("scanSkillRow");
    row->setFixedHeight(18);
    const char* text_color = reading.is_mismatch ? WARNING_COLOR : TEXT_COLOR;
    row->setStyleSheet(
        reading.is_mismatch
            ? QString("#scanSkillRow { background-color: %1; border-radius: 2px; }").arg(SUMMARY_WARNING_BG)
            : QString("#scanSkillRow { background: transparent; }"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(8);
    auto* name = new ElidingNameLabel(QString::fromStdString(reading.skill_name), row);
    name->setStyleSheet(QString("color: %1; font-size: 10px; background: transparent;").arg(text_color));
    line->addWidget(name, 1);
    auto* rank = new QLabel(row);
    rank->setFixedWidth(80);
    rank->setStyleSheet(QString("color: %1; font-size: 10px; background: transparent;").arg(TEXT_DIM));
    ui::show_plain(rank, QString::fromStdString(reading.rank));
    line->addWidget(rank);
    auto* points = new QLabel(row);
    ui::show_plain(
        points, QString::fromStdString(scan_points_text(reading.current_points, reading.estimated_points)));
    points->setFixedWidth(105);
    points->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    points->setStyleSheet(QString("color: %1; font-size: 10px; background: transparent;").arg(text_color));
    line->addWidget(points);
    return row;
}

void ScanSummaryOverlay::on_reading(const ocr::SkillReading& reading) {
    if (_skill_set.contains(reading.skill_name)) {
        auto listed = std::find_if(_skills.begin(), _skills.end(), [&](const ocr::SkillReading& skill) {
            return skill.skill_name == reading.skill_name;
        });
        if (listed->is_mismatch && !reading.is_mismatch)
            _warning_count = std::max(0, _warning_count - 1);
        else if (!listed->is_mismatch && reading.is_mismatch)
            ++_warning_count;
        *listed = reading;
        QWidget*& row = _skill_rows[reading.skill_name];
        const int index = _list->indexOf(row);
        row->deleteLater();
        _list->removeWidget(row);
        row = make_skill_row(reading);
        _list->insertWidget(index, row);
        update_counts();
        return;
    }
    _skill_set.insert(reading.skill_name);
    _skills.push_back(reading);
    if (reading.is_mismatch) ++_warning_count;
    QWidget* row = make_skill_row(reading);
    _skill_rows[reading.skill_name] = row;
    _list->insertWidget(_list->count() - 1, row);
    update_counts();
    if (!_complete->isEnabled()) {
        _complete->setEnabled(true);
        style_complete_button();
    }
    show_unless_dismissed();
}

void ScanSummaryOverlay::on_progress(const ocr::ScanProgress& progress) {
    _total_skill_count = progress.total_skills_expected;
    update_counts();
    show_unless_dismissed();
}

void ScanSummaryOverlay::on_complete(const ocr::SkillScanResult&) {
    _cancel->hide();
    if (!_skills.empty()) {
        _complete->setEnabled(true);
        style_complete_button();
    }
    update_counts();
}

void ScanSummaryOverlay::show_unless_dismissed() {
    if (!_dismissed && !wants_visible()) set_wants_visible(true);
}

void ScanSummaryOverlay::update_counts() {
    _count->setText(QString("%1/%2 skills read").arg(_skills.size()).arg(_total_skill_count));
    if (_warning_count > 0) {
        _warning->setText(QString("%1 warnings").arg(_warning_count));
        _warning->show();
    } else {
        _warning->hide();
    }
    double sum = 0;
    for (const ocr::SkillReading& skill : _skills) sum += skill.current_points;
    _total->setText(QString::fromStdString("Total: " + format_fixed(sum, 2)));
}

void ScanSummaryOverlay::style_complete_button() {
    if (_complete->isEnabled()) {
        _complete->setStyleSheet(small_button_style(ACCENT, ACCENT));
        _complete->setCursor(Qt::PointingHandCursor);
    } else {
        _complete->setStyleSheet(small_button_style(TEXT_DIM, "rgba(100,100,100,80)"));
        _complete->setCursor(Qt::ArrowCursor);
    }
}

void ScanSummaryOverlay::reset() {
    _skills.clear();
    _skill_set.clear();
    for (auto& [name, row] : _skill_rows) {
        _list->removeWidget(row);
        row->deleteLater();
    }
    _skill_rows.clear();
    _warning_count = 0;
    update_counts();
    _cancel->show();
    _cancel->setEnabled(true);
    _complete->setEnabled(false);
    style_complete_button();
}

void ScanSummaryOverlay::on_close() {
    _dismissed = true;
    set_wants_visible(false);
}

void ScanSummaryOverlay::on_cancel() {
    _event_bus.publish(ocr::ocr_cancel_event);
    _dismissed = true;
    reset();
    set_wants_visible(false);
}

void ScanSummaryOverlay::on_mark_complete() {
    // isHidden, not isVisible: the panel itself may be hidden behind the game.
    if (!_cancel->isHidden()) _event_bus.publish(ocr::ocr_cancel_event);
    const std::vector<ocr::SkillReading> accepted = _skills;
    emit scan_marked_complete(accepted);
    _dismissed = true;
    reset();
    set_wants_visible(false);
}

void ScanSummaryOverlay::set_body_visible(bool visible) {
    _body->setVisible(visible);
    _footer->setVisible(visible);
    _title_bar->setStyleSheet(title_style(visible));
    // The fixed-size window follows its content now, not at the next layout pass.
    _container->layout()->activate();
    layout()->activate();
}

void ScanSummaryOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) _click_origin = event->globalPosition().toPoint();
    OverlayWidget::mousePressEvent(event);
}

void ScanSummaryOverlay::mouseReleaseEvent(QMouseEvent* event) {
    OverlayWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !_click_origin) return;
    const QPoint origin = *_click_origin;
    _click_origin.reset();
    const QPoint release = event->globalPosition().toPoint();
    const int title_bottom = _title_bar->mapToGlobal(QPoint(0, _title_bar->height())).y();
    if ((release - origin).manhattanLength() <= SUMMARY_CLICK_SLOP && origin.y() <= title_bottom)
        set_body_visible(_body->isHidden());
}

}  // namespace vardant::overlay
