/*
 * Builds the application's Qt style sheet as one string and offers smaller helpers for damage
 * colours, source tags and asset paths. get_stylesheet appends rules from the general QWidget base
 * to single widget types and then to named splash widgets, filling the numbered placeholders from
 * the theme's constants. Its arrow images come from asset_path, which builds on assets_dir and so
 * on AppPaths; the package directory must therefore be known before the sheet is built. Nothing is
 * cached or applied here: the caller gets a fresh string.
 */
#include "client/ui/theme.h"

#include <QColor>

#include "client/core/app_paths.h"

namespace vardant::ui::theme {

// Linear search with an exact, case-sensitive match; the first entry wins. An unknown type returns
// the caller's own fallback pointer, null included, so that string must outlive the use of the
// result.
const char* damage_color(std::string_view type, const char* fallback) {
    for (const auto& entry : DAMAGE_COLORS) {
        if (entry.type == type) return entry.color;
    }
    return fallback;
}

// Derives text, fill and frame from one colour. For "#60b0ff" the text keeps that colour, the fill
// is rgba(96, 176, 255, 0.15) and the frame is the same at 0.5.
QString source_tag_declarations(const QString& colour) {
    const QColor base(colour);
    const auto tint = [&](double alpha) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(base.red())
            .arg(base.green())
            .arg(base.blue())
            .arg(QString::number(alpha));
    };
    // 1 px frame and 4 px inner spacing on each side: SOURCE_TAG_EXTRA_WIDTH.
    return QStringLiteral(
               "color: %1; background: %2; border: 1px solid %3; border-radius: 3px; "
               "padding: 0px 4px;")
        .arg(base.name(), tint(0.15), tint(0.5));
}

// Looked up again on each call, so it follows whatever AppPaths holds at that moment.
std::filesystem::path assets_dir() { return AppPaths::get().package_dir / "assets"; }

// Qt style sheets want "/" in url() on every system.
QString asset_path(std::string_view file) {
    // `file` has to be relative: joining an absolute path would drop the assets directory. Whether
    // the file exists is not checked.
    const auto path = (assets_dir() / file).generic_u8string();
    // The cast is needed because u8string yields char8_t in C++20, while fromUtf8 is given plain
    // char data.
    return QString::fromUtf8(reinterpret_cast<const char*>(path.data()), static_cast<qsizetype>(path.size()));
}

QString get_stylesheet() {
    const QString arrow_up = asset_path("arrow-up.svg");
    const QString arrow_down = asset_path("arrow-down.svg");
    // Later rules of equal weight win, so the order below matters. The sidebar
    // and status bar use object-name selectors to beat the QWidget background.
    QString sheet;
    // A QWidget selector matches subclasses too, so this paints an opaque background on everything
    // that no later or more specific rule changes. The three strings fill %1 to %3 in one call;
    // the font size then takes %4.
    sheet +=
        QStringLiteral("QWidget { background-color: %1; color: %2; font-family: %3; font-size: %4px; }\n")
            .arg(PRIMARY, TEXT, FONT_FAMILY)
            .arg(FONT_SIZE);
    sheet += QStringLiteral("#iconSidebar { background-color: %1; border-right: 1px solid %2; }\n")
                 .arg(MAIN_DARK, BORDER);
    sheet += QStringLiteral("#statusBar { background-color: %1; border-top: 1px solid %2; }\n")
                 .arg(MAIN_DARK, BORDER);
    // Without this, labels would inherit the base rule's PRIMARY box and show it on panels of
    // another colour.
    sheet += QStringLiteral("QLabel { background: transparent; }\n");
    // A label opts into this look through its object name. The rule sets no background, so the
    // transparent one above still applies.
    sheet += QStringLiteral(
        "QLabel#pageHeader { font-size: 18px; font-weight: bold; padding: 4px 0px; margin-bottom: 4px; }\n");
    sheet += QStringLiteral("QLabel#summaryValue { font-size: 16px; font-weight: bold; }\n");
    sheet += QStringLiteral("QLabel#mutedText { color: %1; font-style: italic; }\n").arg(TEXT_MUTED);

    // min-height counts the content only: 20 px plus 2 x 6 padding and 2 x 1 border makes a button
    // at least 34 px high.
    sheet += QStringLiteral(
                 "QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px; "
                 "padding: 6px 16px; min-height: 20px; }\n")
                 .arg(SECONDARY, TEXT, BORDER);
    sheet += QStringLiteral("QPushButton:hover { background-color: %1; border-color: %2; }\n")
                 .arg(HOVER, BORDER_HOVER);
    // Must follow the hover rule: a button being pressed is normally hovered as well, and both
    // rules weigh the same.
    sheet += QStringLiteral("QPushButton:pressed { background-color: %1; }\n").arg(MAIN_DARK);
    sheet += QStringLiteral("QPushButton:disabled { background-color: %1; color: %2; border-color: %3; }\n")
                 .arg(SECONDARY, DISABLED, BORDER);
    // Padding and min-height still come from the plain button rule. The object name outweighs the
    // general pressed and disabled rules, so a different look in those states needs a rule with
    // the name in it, as splashLoginBtn has.
    sheet += QStringLiteral(
                 "QPushButton#accentButton { background-color: %1; color: %2; border: none; font-weight: "
                 "bold; }\n")
                 .arg(ACCENT, MAIN_DARK);
    sheet += QStringLiteral("QPushButton#accentButton:hover { background-color: %1; }\n").arg(ACCENT_HOVER);

    sheet += QStringLiteral(
                 "QLineEdit, QSpinBox, QDoubleSpinBox, QKeySequenceEdit { background-color: %1; color: %2; "
                 "border: 1px solid %3; border-radius: 3px; padding: 4px 8px; min-height: 20px; }\n")
                 .arg(MAIN_DARK, TEXT, BORDER);
    // Only the border colour changes; its width stays 1 px, so the field does not shift on focus.
    sheet += QStringLiteral(
                 "QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QKeySequenceEdit:focus { "
                 "border-color: %1; "
                 "}\n")
                 .arg(ACCENT);
    // Sets no border, so a focused read-only field still gets the ACCENT frame.
    sheet += QStringLiteral("QLineEdit:read-only { color: %1; background-color: %2; }\n")
                 .arg(TEXT_MUTED, SECONDARY);
    // Once a spin box has a styled box, its buttons and arrows need rules of their own, which is
    // why the whole set follows. The bottom border here is the line between the up and down
    // buttons.
    sheet += QStringLiteral(
                 "QSpinBox::up-button, QDoubleSpinBox::up-button { background-color: %1; border-left: 1px "
                 "solid %2; "
                 "border-bottom: 1px solid %2; width: 16px; }\n")
                 .arg(SECONDARY, BORDER);
    sheet += QStringLiteral(
                 "QSpinBox::down-button, QDoubleSpinBox::down-button { background-color: %1; border-left: "
                 "1px solid "
                 "%2; width: 16px; }\n")
                 .arg(SECONDARY, BORDER);
    sheet += QStringLiteral(
                 "QSpinBox::up-button:hover, QSpinBox::down-button:hover, QDoubleSpinBox::up-button:hover, "
                 "QDoubleSpinBox::down-button:hover { background-color: %1; }\n")
                 .arg(HOVER);
    // The quotes inside url() keep a path with spaces in one piece.
    sheet +=
        QStringLiteral(
            "QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: url(\"%1\"); width: 8px; height: 8px; }\n")
            .arg(arrow_up);
    sheet +=
        QStringLiteral(
            "QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { image: url(\"%1\"); width: 8px; height: 8px; "
            "}\n")
            .arg(arrow_down);

    // Same box as the line edits, 20 + 2 x 4 + 2 x 1 = 30 px, so both line up in a form row.
    sheet += QStringLiteral(
                 "QComboBox { background-color: %1; color: %2; border: 1px solid %3; border-radius: 3px; "
                 "padding: 4px 8px; min-height: 20px; }\n")
                 .arg(MAIN_DARK, TEXT, BORDER);
    sheet += QStringLiteral("QComboBox:focus { border-color: %1; }\n").arg(ACCENT);
    sheet += QStringLiteral(
                 "QComboBox::drop-down { background-color: %1; border-left: 1px solid %2; width: 20px; }\n")
                 .arg(SECONDARY, BORDER);
    sheet += QStringLiteral("QComboBox::down-arrow { image: url(\"%1\"); width: 8px; height: 8px; }\n")
                 .arg(arrow_down);
    // The drop-down list is a separate view and needs its own colours. %2 serves both text
    // colours, so selecting a row changes only its background.
    sheet += QStringLiteral(
                 "QComboBox QAbstractItemView { background-color: %1; color: %2; border: 1px solid %3; "
                 "selection-background-color: %4; selection-color: %2; }\n")
                 .arg(SECONDARY, TEXT, BORDER, HOVER);

    // The top margin reserves the band in which the title is drawn.
    sheet += QStringLiteral(
                 "QGroupBox { border: 1px solid %1; border-radius: 6px; margin-top: 12px; "
                 "padding: 16px 8px 8px 8px; font-weight: bold; }\n")
                 .arg(BORDER);
    // Positions the title from the margin's edge, above the frame; its PRIMARY background hides
    // the frame line where the two overlap.
    sheet +=
        QStringLiteral(
            "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; padding: 0px 8px; "
            "color: %1; background-color: %2; }\n")
            .arg(TEXT, PRIMARY);

    // One flat look for every table (the style turns grids off and rows
    // alternating on): a line under the header, none between columns.
    sheet += QStringLiteral(
                 "QTableView { background-color: %1; alternate-background-color: %4; gridline-color: %2; "
                 "color: %3; border: 1px solid %2; border-radius: 4px; }\n")
                 .arg(PRIMARY, BORDER, TEXT, TABLE_ROW_ALT);
    // No side padding: the sheet draws only the selected and hovered cells itself, and a
    // padding there would move their text away from where the other rows' text stands.
    sheet += QStringLiteral("QTableView::item { padding: 4px 0px; }\n");
    sheet +=
        QStringLiteral("QTableView::item:selected { background-color: %1; color: %2; }\n").arg(ACCENT, TEXT);
    // Equal in weight to the selected rule and later, so a hovered selected cell shows this tint
    // instead of ACCENT while keeping the selected text colour.
    sheet += QStringLiteral("QTableView::item:hover { background-color: rgba(96, 176, 255, 0.15); }\n");
    // A cell's text sits HEADER_TEXT_INDENT in from its edge; its header's text starts there too.
    sheet += QStringLiteral(
                 "QHeaderView::section { background-color: %1; color: %2; border: none; "
                 "border-bottom: 1px solid %3; padding: 4px 8px 4px %4px; font-weight: bold; }\n")
                 .arg(TABLE_HEADER, TEXT, BORDER)
                 .arg(HEADER_TEXT_INDENT);

    // Scroll bars: the same rules across each direction (thickness, handle length, step buttons).
    for (const auto& [direction, thickness, length, step] :
         {std::array{"vertical", "width", "min-height", "height"},
          std::array{"horizontal", "height", "min-width", "width"}}) {
        // For "vertical" this reads QScrollBar:vertical with width: 10px; for "horizontal" the 10
        // px become the height.
        sheet += QStringLiteral("QScrollBar:%1 { background: transparent; %2: 10px; margin: 0px; }\n")
                     .arg(direction, thickness);
        // The 30 px minimum keeps the handle large enough to grab in long content; the radius is
        // half the bar's 10 px, giving round ends.
        sheet +=
            QStringLiteral("QScrollBar::handle:%1 { background-color: %2; border-radius: 5px; %3: 30px; }\n")
                .arg(direction, DISABLED, length);
        sheet += QStringLiteral("QScrollBar::handle:%1:hover { background-color: %2; }\n")
                     .arg(direction, BORDER_HOVER);
        // Zero length removes the step buttons at both ends.
        sheet += QStringLiteral("QScrollBar::add-line:%1, QScrollBar::sub-line:%1 { %2: 0px; }\n")
                     .arg(direction, step);
        sheet +=
            QStringLiteral("QScrollBar::add-page:%1, QScrollBar::sub-page:%1 { background: transparent; }\n")
                .arg(direction);
    }

    sheet += QStringLiteral(
                 "QSlider::groove:horizontal { height: 4px; background-color: %1; border-radius: 2px; }\n")
                 .arg(BORDER);
    // The negative margin lets the handle stand out of the groove: 4 + 5 + 5 = 14 px, its own
    // height. Radius 7 makes it a circle, so these numbers change together with the groove's
    // height.
    sheet +=
        QStringLiteral(
            "QSlider::handle:horizontal { background-color: %1; width: 14px; height: 14px; margin: -5px 0px; "
            "border-radius: 7px; }\n")
            .arg(ACCENT);
    sheet += QStringLiteral("QSlider::handle:horizontal:hover { background-color: %1; }\n").arg(ACCENT_HOVER);

    sheet += QStringLiteral(
                 "QProgressBar { background-color: %1; border: 1px solid %2; border-radius: 4px; "
                 "text-align: center; color: %3; min-height: 18px; }\n")
                 .arg(MAIN_DARK, BORDER, TEXT);
    // One less than the bar's radius of 4, to sit inside its 1 px border.
    sheet +=
        QStringLiteral("QProgressBar::chunk { background-color: %1; border-radius: 3px; }\n").arg(ACCENT);
    sheet += QStringLiteral(
                 "QTextEdit { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px; "
                 "padding: 4px; }\n")
                 .arg(MAIN_DARK, TEXT, BORDER);
    sheet += QStringLiteral("QScrollArea { background: transparent; border: none; }\n");
    sheet += QStringLiteral("QSplitter::handle { background-color: %1; }\n").arg(BORDER);
    // A horizontal splitter places its panes side by side, so its handle's thickness is a width;
    // the vertical one uses height.
    sheet += QStringLiteral("QSplitter::handle:horizontal { width: 2px; }\n");
    sheet += QStringLiteral("QSplitter::handle:vertical { height: 2px; }\n");

    // Moves the pane up by 1 px so that its top border meets the tabs without a gap.
    sheet += QStringLiteral("QTabWidget::pane { border: 1px solid %1; background-color: %2; top: -1px; }\n")
                 .arg(BORDER, PRIMARY);
    sheet += QStringLiteral(
                 "QTabBar::tab { background-color: %1; color: %2; padding: 6px 16px; border: 1px solid %3; "
                 "border-bottom: none; border-top-left-radius: 4px; border-top-right-radius: 4px; "
                 "margin-right: 2px; }\n")
                 .arg(SECONDARY, TEXT_MUTED, BORDER);
    // Takes the pane's PRIMARY background, so the open tab and its page look joined, with ACCENT
    // as the underline.
    sheet += QStringLiteral(
                 "QTabBar::tab:selected { background-color: %1; color: %2; border-bottom: 2px solid %3; }\n")
                 .arg(PRIMARY, TEXT, ACCENT);
    // Excluding the selected tab keeps its colours under the mouse; this later rule would
    // otherwise replace them.
    sheet += QStringLiteral("QTabBar::tab:hover:!selected { background-color: %1; color: %2; }\n")
                 .arg(HOVER, TEXT);

    sheet +=
        QStringLiteral("QToolTip { background-color: %1; color: %2; border: 1px solid %3; padding: 4px; }\n")
            .arg(MAIN_DARK, TEXT, BORDER);
    sheet +=
        QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; padding: 4px 0px; }\n")
            .arg(SECONDARY, TEXT, BORDER);
    sheet += QStringLiteral("QMenu::item { padding: 6px 24px; }\n");
    sheet += QStringLiteral("QMenu::item:selected { background-color: %1; }\n").arg(HOVER);
    sheet += QStringLiteral("QMenu::separator { height: 1px; background-color: %1; margin: 4px 8px; }\n")
                 .arg(BORDER);

    // The border has the fill's colour, so each state rule below must set both or a frame would
    // appear.
    sheet += QStringLiteral(
                 "QPushButton#splashLoginBtn { background-color: %1; color: %2; border: 1px solid %1; "
                 "border-radius: 6px; font-size: 14px; font-weight: bold; padding: 10px 24px; min-height: "
                 "36px; }\n")
                 .arg(ACCENT, TEXT);
    sheet += QStringLiteral("QPushButton#splashLoginBtn:hover { background-color: %1; border-color: %1; }\n")
                 .arg(ACCENT_HOVER);
    // Follows the hover rule for the same reason as with plain buttons; the colours are literal,
    // so there is no placeholder to fill.
    sheet += QStringLiteral(
        "QPushButton#splashLoginBtn:pressed { background-color: #3a8edf; border-color: #3a8edf; }\n");
    sheet +=
        QStringLiteral(
            "QPushButton#splashLoginBtn:disabled { background-color: %1; border-color: %1; color: %2; }\n")
            .arg(DISABLED, TEXT_MUTED);
    // The transparent border already takes up its 1 px, so the frame shown on hover does not
    // change the button's size.
    sheet += QStringLiteral(
                 "QPushButton#splashOfflineBtn { background: transparent; color: %1; border: 1px solid "
                 "transparent; "
                 "border-radius: 6px; font-size: 13px; padding: 8px 24px; }\n")
                 .arg(TEXT_MUTED);
    sheet +=
        QStringLiteral(
            "QPushButton#splashOfflineBtn:hover { color: %1; background-color: %2; border-color: %3; }\n")
            .arg(TEXT, HOVER, BORDER);
    sheet += QStringLiteral(
                 "QLabel#splashTitle { font-size: 20px; font-weight: bold; color: %1; background: "
                 "transparent; }\n")
                 .arg(TEXT);
    sheet += QStringLiteral("QLabel#splashStatus { font-size: 12px; color: %1; background: transparent; }\n")
                 .arg(TEXT_MUTED);
    // Zero padding undoes the plain button's 6 and 16 px, leaving the room to the glyph; the 20 px
    // min-height from that rule still applies.
    sheet += QStringLiteral(
                 "QPushButton#splashCloseBtn { background: transparent; color: %1; border: none; "
                 "border-radius: 4px; "
                 "font-family: Arial, sans-serif; font-size: 18px; padding: 0px; margin: 0px; }\n")
                 .arg(TEXT_MUTED);
    sheet += QStringLiteral("QPushButton#splashCloseBtn:hover { background-color: %1; color: %2; }\n")
                 .arg(TITLE_BAR_CLOSE_HOVER, TEXT);
    return sheet;
}

}  // namespace vardant::ui::theme
