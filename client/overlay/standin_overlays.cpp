/*
 * Builds a simple panel with a title, a note, an entity label and optional buttons, and runs the
 * item detail overlay on top of it. The builder returns pointers to the parts that change, and the
 * overlay connects its pin, wiki and close actions to them. The overlay keeps a history of items
 * with an index to the current one, and both the label and the wiki button read the item through
 * that index.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/overlay/detail_overlay.h"
#include "client/overlay/entity_reference.h"
#include "client/overlay/map_overlay.h"
#include "client/overlay/overlay_icons.h"
#include "client/overlay/standin_panel.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay {

// Both functions start empty, and calling an empty std::function throws, so a caller has to test
// them first.
std::function<void(const std::string& planet, int64_t location_id)> _map_overlay_callback;
std::function<void(Json)> _open_entity_callback;

namespace {
constexpr char PANEL_BG[] = "rgba(20, 20, 30, 180)";
constexpr char TEXT_COLOR[] = "#e0e0e0";
constexpr char TEXT_DIM[] = "#999999";
constexpr int PANEL_WIDTH = 300;
}  // namespace

// The container must not have a layout yet, as Qt refuses a second one. It owns all the widgets;
// the returned struct only borrows them and is valid as long as the container lives. The buttons
// keep the order of the texts, and callers pick them by position.
StandinPanel build_standin_panel(QWidget* container, const std::string& kind,
                                 const std::vector<std::string>& buttons) {
    StandinPanel panel;
    container->setObjectName("standinPanel");
    container->setFixedWidth(PANEL_WIDTH);
    container->setStyleSheet(
        QString("#standinPanel { background-color: %1; border-radius: 8px; } QLabel { color: %2; }")
            .arg(PANEL_BG, TEXT_COLOR));
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(10, 8, 10, 10);

    auto* top = new QHBoxLayout();
    auto* title = new QLabel(QString::fromStdString(kind), container);
    title->setStyleSheet("font-weight: bold;");
    top->addWidget(title, 1);
    panel.close = new QPushButton(container);
    panel.close->setFlat(true);
    panel.close->setFixedSize(20, 20);
    panel.close->setIcon(ui::icons::svg_icon(icons::CLOSE_CROSS, TEXT_DIM, 14));
    top->addWidget(panel.close);
    layout->addLayout(top);

    auto* note = new QLabel(QStringLiteral("Not available in this build yet."), container);
    note->setStyleSheet(QString("color: %1;").arg(TEXT_DIM));
    layout->addWidget(note);
    panel.entity = new QLabel(container);
    // The width is fixed, so a long name has to wrap and make the panel taller.
    panel.entity->setWordWrap(true);
    layout->addWidget(panel.entity);

    if (!buttons.empty()) {
        auto* row = new QHBoxLayout();
        for (const auto& text : buttons) {
            auto* button = new QPushButton(QString::fromStdString(text), container);
            row->addWidget(button);
            panel.buttons.push_back(button);
        }
        layout->addLayout(row);
    }
    return panel;
}

// An empty display name falls back on the name, and an empty type adds no second line, so the
// label never ends in a blank one.
void show_standin_entity(QLabel* label, const Json& ref) {
    std::string name = ref_text(ref, "DisplayName");
    if (name.empty()) name = ref_name(ref);
    const std::string type = ref_type(ref);
    ui::show_plain(label, QString::fromStdString(type.empty() ? name : name + "\n" + type));
}

namespace {
// The overlay is the context of the connection, so Qt drops it when the overlay is destroyed and
// the captured pointer is not used after that.
void connect_pin(EntityOverlay* overlay, QPushButton* button) {
    button->setCheckable(true);
    QObject::connect(button, &QPushButton::toggled, overlay, [overlay](bool on) { overlay->set_pinned(on); });
}
// Brings the button in line when the pin state is set from code. Ticking it emits toggled, which
// calls set_pinned once more with the same value; by then the states agree and the round ends.
void sync_pin(const StandinPanel& panel, bool pinned) {
    if (!panel.buttons.empty() && panel.buttons[0]->isChecked() != pinned)
        panel.buttons[0]->setChecked(pinned);
}
}  // namespace

// The item enters the history before the first redraw, which reads it from there. Button 0 is the
// pin and button 1 the wiki link, as in the list given to the builder.
DetailOverlayWidget::DetailOverlayWidget(const DetailOverlayArgs& args)
    : EntityOverlay({args.config, args.config_path, "detail_overlay_position", args.manager}) {
    setWindowTitle("Vardant Item");
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    _history.push_back(args.item);
    _panel = build_standin_panel(_container, "Item", {"Pin", "Open in Wiki"});
    connect_pin(this, _panel.buttons[0]);
    // The item is looked up at the moment of the click, so the link follows the navigation instead
    // of staying with the first item.
    connect(_panel.buttons[1], &QPushButton::clicked, this,
            [this] { emit open_in_wiki(_history[static_cast<size_t>(_history_index)]); });
    connect(_panel.close, &QPushButton::clicked, this, &QWidget::close);
    redraw();
    set_wants_visible(true);
    activateWindow();
}

void DetailOverlayWidget::set_pinned(bool pinned) {
    EntityOverlay::set_pinned(pinned);
    sync_pin(_panel, pinned);
}

// An item with the same name and type as the current one adds no entry. Otherwise the entries
// after the current one are dropped first: with A, B, C and the index on B, going to D leaves A,
// B, D and the index at 2.
void DetailOverlayWidget::_navigate_to(Json item) {
    const Json& current = _history[static_cast<size_t>(_history_index)];
    if (ref_name(item) == ref_name(current) && ref_type(item) == ref_type(current)) return;
    _history.resize(static_cast<size_t>(_history_index) + 1);
    _history.push_back(std::move(item));
    _history_index = static_cast<int>(_history.size()) - 1;
    redraw();
}

// Needs an index inside the history, as the access is unchecked.
void DetailOverlayWidget::redraw() {
    show_standin_entity(_panel.entity, _history[static_cast<size_t>(_history_index)]);
}


}  // namespace vardant::overlay
