/*
 * Edits the scan regions as four number boxes each and turns the boxes into JSON for two readers.
 * On opening, each region takes its stored override or else its built-in default. From then on the
 * boxes are the only copy of the values: an edit or a reset publishes all regions on the event
 * bus, while saving writes just the changed ones to the settings and the config file. The box map
 * must hold an entry for each name in ROI_NAMES before anything reads or publishes.
 */
#include "client/ui/dialogs/scan_roi_dialog.h"

#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/ocr/scan_records.h"
#include "client/ui/theme.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace vardant::ui {
namespace {

// Bounds each box in both directions, since an offset from the title can be negative. A stored
// value outside is clamped when shown: 2500 appears as 2000, and saving would then store 2000.
constexpr int BOX_LIMIT = 2000;

log::Logger& scan_roi_log() { return log::get_logger("ScanROI"); }

// A name that is not in the table gives a value-initialised RoiPixels rather than an error.
ocr::RoiPixels default_pixels(std::string_view name) {
    for (const auto& region : ocr::DEFAULT_ROI_PIXELS) {
        if (region.name == name) return region.pixels;
    }
    return {};
}

// Fixes the order x, y, width, height that the box arrays, their letters and the JSON arrays
// share; read_spinboxes relies on the same order in reverse.
std::array<int, 4> values_of(const ocr::RoiPixels& p) { return {p.x, p.y, p.width, p.height}; }

// Each stored entry is read by the scanner's own rule, one at a time, so an
// entry the scanner would refuse only costs its own region.
ocr::RoiPixels initial_pixels(const Json& stored, const std::string& name) {
    // Anything but an object, such as null, counts as having no overrides.
    if (stored.is_object() && stored.contains(name)) {
        try {
            // The entry is wrapped in an object of its own because the scanner's reader takes a
            // whole set of overrides; a throw then concerns this region alone. An entry it leaves
            // out of its result also falls through to the default.
            const auto read = ocr::roi_overrides_from_json(Json::object({{name, stored.at(name)}}));
            if (auto it = read.find(name); it != read.end()) return it->second;
        } catch (const std::invalid_argument&) {
            // Texts or a number beyond int: the defaults show, as the scanner uses them.
        }
    }
    return default_pixels(name);
}

QString muted_label_sheet(int pixels) {
    return QStringLiteral("color: %1; font-size: %2px;").arg(QLatin1String(theme::TEXT_MUTED)).arg(pixels);
}

QString group_sheet() {
    return QStringLiteral(
               "QGroupBox { color: %1; border: 1px solid %2; border-radius: 4px; margin-top: 8px;"
               " padding-top: 14px; }"
               "QGroupBox::title { subcontrol-origin: margin; left: 8px; color: %3; }"
               "QSpinBox { background: %4; color: %1; border: 1px solid %2; }"
               "QSpinBox:focus { border: 1px solid %3; }")
        .arg(QLatin1String(theme::TEXT), QLatin1String(theme::BORDER), QLatin1String(theme::ACCENT),
             QLatin1String(theme::PRIMARY));
}

// The markers are filled by number, not by place in the text, so the padding can be %6 and still
// stand before %4.
QString plain_button_sheet(const char* text_color, const char* padding = "4px 10px") {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px solid %3; padding: %6; }"
               "QPushButton:hover { background: %4; color: %5; }")
        .arg(QLatin1String(theme::PRIMARY), QLatin1String(text_color), QLatin1String(theme::BORDER),
             QLatin1String(theme::HOVER), QLatin1String(theme::TEXT), QLatin1String(padding));
}

}  // namespace

ScanRoiDialog::ScanRoiDialog(ScanRoiDialogArgs args, QWidget* parent)
    : QDialog(parent),
      services_(args.services),
      config_path_(std::move(args.config_path)),
      config_ops_(args.config_ops ? *args.config_ops : real_config_file_ops()) {
    setWindowTitle(QStringLiteral("Scan ROI Configuration"));
    setMinimumWidth(420);
    setStyleSheet(QStringLiteral("QDialog { background: %1; }").arg(QLatin1String(theme::SECONDARY)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    auto* size_note = new QLabel(QStringLiteral("Pixel offsets from SKILLS template (%1×%2)")
                                     .arg(ocr::NATIVE_TEMPLATE_W)
                                     .arg(ocr::NATIVE_TEMPLATE_H),
                                 this);
    size_note->setStyleSheet(muted_label_sheet(11));
    layout->addWidget(size_note);
    auto* live_note = new QLabel(QStringLiteral("Changes update the debug overlay immediately."), this);
    live_note->setStyleSheet(muted_label_sheet(10));
    layout->addWidget(live_note);

    // Read once, so all groups start from the same stored object.
    const Json stored = services_.settings().scan_roi_overrides();
    for (std::string_view name : ocr::ROI_NAMES) {
        const std::string key(name);
        layout->addWidget(build_roi_group(key, initial_pixels(stored, key)));
    }
    // Connected only once every box holds its first value, so opening publishes nothing.
    for (const auto& [name, boxes] : boxes_) {
        for (QSpinBox* box : boxes) {
            // The key is copied into the lambda, which lives as long as the connection.
            connect(box, &QSpinBox::valueChanged, this, [this, key = name] { on_value_changed(key); });
        }
    }

    auto* buttons = new QHBoxLayout;
    auto* reset_all = new QPushButton(QStringLiteral("Reset All to Defaults"), this);
    reset_all->setStyleSheet(plain_button_sheet(theme::TEXT_MUTED));
    connect(reset_all, &QPushButton::clicked, this, &ScanRoiDialog::reset_all);
    buttons->addWidget(reset_all);
    buttons->addStretch();
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; font-weight: bold; border: none;"
                       " padding: 4px 14px; }"
                       "QPushButton:hover { background: %3; }")
            .arg(QLatin1String(theme::ACCENT), QLatin1String(theme::MAIN_DARK),
                 QLatin1String(theme::ACCENT_HOVER)));
    connect(save, &QPushButton::clicked, this, &ScanRoiDialog::save);
    buttons->addWidget(save);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setStyleSheet(plain_button_sheet(theme::TEXT));
    // Closing neither saves nor publishes, so edits already published are not taken back here.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

// Builds one region's row and enters its boxes in boxes_, which the constructor then walks to
// connect them.
QWidget* ScanRoiDialog::build_roi_group(const std::string& name, const ocr::RoiPixels& initial) {
    auto* group = new QGroupBox(QString::fromStdString(name), this);
    group->setStyleSheet(group_sheet());
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);

    std::array<QSpinBox*, 4> boxes{};
    const std::array<int, 4> values = values_of(initial);
    static constexpr std::array<const char*, 4> LETTERS = {"X:", "Y:", "W:", "H:"};
    for (size_t i = 0; i < boxes.size(); ++i) {
        auto* label = new QLabel(QString::fromLatin1(LETTERS[i]), group);
        label->setFixedWidth(16);
        label->setStyleSheet(muted_label_sheet(11) + QStringLiteral(" border: none;"));
        row->addWidget(label);
        auto* box = new QSpinBox(group);
        // The range must come before the value: with a spin box's default range of 0 to 99, -20
        // would turn into 0 and 150 into 99.
        box->setRange(-BOX_LIMIT, BOX_LIMIT);
        box->setValue(values[i]);
        row->addWidget(box);
        boxes[i] = box;
    }
    boxes_[name] = boxes;

    auto* reset = new QPushButton(QStringLiteral("↺"), group);
    reset->setFixedWidth(26);
    reset->setToolTip(QStringLiteral("Reset %1 to default").arg(QString::fromStdString(name)));
    // The button is narrower than the others' padding.
    reset->setStyleSheet(plain_button_sheet(theme::TEXT_MUTED, "0px"));
    // The name is captured by value, as the reference parameter is gone by the time the button is
    // clicked.
    connect(reset, &QPushButton::clicked, this, [this, name] { reset_one(name); });
    row->addWidget(reset);
    return group;
}

// An unknown name makes at() throw std::out_of_range; names from ROI_NAMES are there once the
// constructor has built the groups.
ocr::RoiPixels ScanRoiDialog::read_spinboxes(const std::string& name) const {
    const auto& b = boxes_.at(name);
    return {b[0]->value(), b[1]->value(), b[2]->value(), b[3]->value()};
}

// Includes regions that still have their defaults, unlike save, so a listener gets the full state
// from one event and need not merge it with earlier ones.
Json ScanRoiDialog::read_all() const {
    Json all = Json::object();
    for (std::string_view name : ocr::ROI_NAMES) {
        const std::string key(name);
        const auto v = values_of(read_spinboxes(key));
        all[key] = Json::array({v[0], v[1], v[2], v[3]});
    }
    return all;
}

// The name goes unused because the event carries every region anyway.
void ScanRoiDialog::on_value_changed(const std::string&) { publish(); }

void ScanRoiDialog::publish() { services_.bus().publish(ocr::roi_config_changed_event, read_all()); }

// Blocks each box's signals while it is set. Otherwise a reset that alters all four would publish
// four times, three of them with a mix of old and new values. Callers therefore have to publish
// once themselves.
void ScanRoiDialog::set_boxes(const std::string& name, const ocr::RoiPixels& pixels) {
    const auto values = values_of(pixels);
    const auto& boxes = boxes_.at(name);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QSignalBlocker blocker(boxes[i]);
        boxes[i]->setValue(values[i]);
    }
}

void ScanRoiDialog::reset_one(const std::string& name) {
    set_boxes(name, default_pixels(name));
    publish();
}

// Publishes after the loop, so listeners see one event with all regions reset and no half-reset
// state.
void ScanRoiDialog::reset_all() {
    for (std::string_view name : ocr::ROI_NAMES) set_boxes(std::string(name), default_pixels(name));
    publish();
}

// Builds the overrides from nothing, so a region put back to its default loses its stored entry.
// If only one region differs, the object has one key; if none does, an empty object replaces the
// old overrides.
void ScanRoiDialog::save() {
    Json overrides = Json::object();
    for (std::string_view name : ocr::ROI_NAMES) {
        const std::string key(name);
        const ocr::RoiPixels current = read_spinboxes(key);
        if (current == default_pixels(name)) continue;
        const auto v = values_of(current);
        overrides[key] = Json::array({v[0], v[1], v[2], v[3]});
    }
    services_.settings().set_scan_roi_overrides(overrides);
    // The settings object is updated first, because it is what gets written to the file.
    save_config(services_.settings(), config_path_, config_ops_);
    scan_roi_log().info("Saved ROI overrides: {}", overrides.empty()
                                                       ? std::string("(all defaults)")
                                                       : write_json(overrides, JsonStyle::spaced()));
}

}  // namespace vardant::ui
