// The clipping check of the screenshot tool: which texts count as clipped,
// that only grabbed pictures count, and (ClippedShots) that no shot of the
// tool's run shows a clipped text.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "client/core/json.h"
#include "client/overlay/elided_label.h"
#include "tools/screenshots/clip_check.h"

namespace vardant::tools {
namespace {

// Serves as the shown text, as the tooltip and as the expected result. It has to stay wider than
// the room each case gives it, the largest being the 200 pixels shared by two tabs.
const QString kLong = QStringLiteral("A text far too long for the room it is given here");

// One row of the table below. A row expects either no report or exactly one, so its widget must
// not hold a second text that is clipped as well.
struct Case {
    // Becomes part of the test's name, with characters other than letters and digits turned into
    // underscores, so two names must still differ after that.
    const char* name;
    // Makes the widget to look at inside `host`, which is shown afterwards.
    std::function<QWidget*(QWidget& host)> make;
    // The text reported, or empty for none.
    QString clipped;
};

// The width is fixed so that the host's layout cannot widen the label and make the text fit after
// all. The host owns the label.
QLabel* label(QWidget& host, const QString& text, int width) {
    auto* made = new QLabel(text, &host);
    made->setFixedWidth(width);
    return made;
}

// A negative height asks for the height the text needs at 120 pixels of width, which is the exact
// border between fitting and clipped; any other value is taken as it is.
QLabel* wrapped(QWidget& host, int height) {
    auto* made = new QLabel(kLong, &host);
    made->setWordWrap(true);
    made->setFixedWidth(120);
    // Polishing applies the style and its font. Without it, heightForWidth() could measure with a
    // font other than the one shown.
    made->ensurePolished();
    made->setFixedHeight(height >= 0 ? height : made->heightForWidth(120));
    return made;
}

// A table with one cell, whose column is 90 pixels wide: "Short" fits in it and kLong is elided.
// The host owns the model and the view, and the model owns the item.
QTableView* table(QWidget& host, const QString& cell, const QString& tooltip, const QString& header) {
    auto* model = new QStandardItemModel(1, 1, &host);
    auto* item = new QStandardItem(cell);
    item->setToolTip(tooltip);
    model->setItem(0, 0, item);
    model->setHorizontalHeaderLabels({header});
    auto* view = new QTableView(&host);
    view->setModel(model);
    // A stretched last section would widen the only column to fill the 200 pixel view and override
    // the width set next.
    view->horizontalHeader()->setStretchLastSection(false);
    view->setColumnWidth(0, 90);
    view->setFixedSize(200, 120);
    return view;
}

// Without scroll buttons, and with eliding on, the two tabs are squeezed into the fixed width and
// their texts are shortened instead of being scrolled out of view.
QTabBar* tabs(QWidget& host, const QString& tooltip) {
    auto* bar = new QTabBar(&host);
    bar->setUsesScrollButtons(false);
    bar->setElideMode(Qt::ElideRight);
    bar->addTab(kLong);
    bar->addTab(QStringLiteral("Second tab with a long name"));
    bar->setTabToolTip(0, tooltip);
    // The second tab is elided too but has its tooltip in every case, so the first tab's tooltip
    // alone decides whether there is one report or none.
    bar->setTabToolTip(1, QStringLiteral("Second tab with a long name"));
    bar->setFixedWidth(200);
    return bar;
}

const Case kCases[] = {
    {"label fits", [](QWidget& h) { return label(h, QStringLiteral("Fits"), 100); }, ""},
    {"label too narrow", [](QWidget& h) { return label(h, kLong, 100); }, kLong},
    {"label too low",
     [](QWidget& h) {
         // Wide enough for the word; the height of 6 pixels is what cuts it.
         QLabel* made = label(h, QStringLiteral("Low"), 100);
         made->setFixedHeight(6);
         return made;
     },
     "Low"},
    // Blanks cut on the side away from the alignment show nothing; before the text, they push it out.
    {"right-aligned label whose leading blanks overflow",
     [](QWidget& h) {
         // Ten blanks and the word exceed 40 pixels. Aligned right, the overflow falls on the
         // left, where there are only blanks, and the word stays whole.
         QLabel* made = label(h, QStringLiteral("          Fits"), 40);
         made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
         return made;
     },
     ""},
    {"left-aligned label whose leading blanks overflow",
     [](QWidget& h) { return label(h, QStringLiteral("          Fits"), 40); },
     QStringLiteral("          Fits")},
    {"wrapped label at its height", [](QWidget& h) { return wrapped(h, -1); }, ""},
    {"wrapped label lower than its text", [](QWidget& h) { return wrapped(h, 20); }, kLong},
    {"elided label with the whole text as tooltip",
     [](QWidget& h) -> QWidget* {
         auto* made = new overlay::ElidedLabel(&h);
         made->setFixedWidth(80);
         made->set_full_text(kLong);
         made->setToolTip(kLong);
         return made;
     },
     ""},
    {"elided label without tooltip",
     [](QWidget& h) -> QWidget* {
         // The report must name the full text, not the shortened one with the ellipsis that the
         // label paints.
         auto* made = new overlay::ElidedLabel(&h);
         made->setFixedWidth(80);
         made->set_full_text(kLong);
         return made;
     },
     kLong},
    {"button too narrow",
     [](QWidget& h) -> QWidget* {
         auto* made = new QPushButton(QStringLiteral("Save Settings"), &h);
         made->setFixedWidth(40);
         return made;
     },
     "Save Settings"},
    {"button at its size hint",
     [](QWidget& h) -> QWidget* {
         auto* made = new QPushButton(QStringLiteral("Save Settings"), &h);
         // The size hint is the width the style itself asks for, so the check must not count the
         // button's margins as missing room.
         made->setFixedWidth(made->sizeHint().width());
         return made;
     },
     ""},
    {"check box too narrow",
     [](QWidget& h) -> QWidget* {
         auto* made = new QCheckBox(kLong, &h);
         made->setFixedWidth(120);
         return made;
     },
     kLong},
    {"elided cell without tooltip", [](QWidget& h) { return table(h, kLong, "", "Name"); }, kLong},
    {"elided cell with a tooltip", [](QWidget& h) { return table(h, kLong, kLong, "Name"); }, ""},
    {"cell that fits", [](QWidget& h) { return table(h, QStringLiteral("Short"), "", "Name"); }, ""},
    {"header section too narrow",
     [](QWidget& h) {
         // Returns the header and not the table, so that the header is what gets looked at. Its
         // parent is the table, which the test has to allow for when it fills the layout.
         return table(h, QStringLiteral("1"), "", QStringLiteral("A long header name"))->horizontalHeader();
     },
     "A long header name"},
    {"elided tab without tooltip", [](QWidget& h) { return tabs(h, ""); }, kLong},
    {"elided tabs with tooltips", [](QWidget& h) { return tabs(h, kLong); }, ""},
};

class ClippedTexts : public testing::TestWithParam<Case> {};

TEST_P(ClippedTexts, ReportsTheTextsThatDoNotFit) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    QWidget* widget = GetParam().make(host);
    // Adding a widget to a layout makes it a child of the layout's owner. The header must stay
    // inside its table, so it is left out here.
    if (widget->parentWidget() == &host) layout->addWidget(widget);
    host.show();
    // Sizes and positions are final only once the window is shown; looking earlier would measure
    // widgets that are not laid out yet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const std::vector<ClippedText> clipped = clipped_texts(*widget);
    if (GetParam().clipped.isEmpty()) {
        // With nothing expected, each report becomes a failure of its own, with text and reason,
        // instead of a bare wrong count.
        for (const ClippedText& text : clipped)
            ADD_FAILURE() << text.text.toStdString() << ": " << text.why.toStdString();
    } else {
        // Has to stop the test when it fails, because the lines below read the first element.
        ASSERT_EQ(clipped.size(), 1u);
        EXPECT_EQ(clipped[0].text, GetParam().clipped);
        EXPECT_EQ(clipped[0].widget_class, QString::fromLatin1(widget->metaObject()->className()));
        EXPECT_TRUE(clipped[0].path.startsWith(QStringLiteral("QWidget/"))) << clipped[0].path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Widgets, ClippedTexts, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        // Test names in GoogleTest may hold letters, digits and underscores: "right-aligned label"
        // becomes "right_aligned_label". The cast is needed because isalnum() is undefined for
        // negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

// What a window paints on screen is not looked at; what a shot grabs is,
// with the children scrolled out of sight.
TEST(ClipCheckRun, LooksAtGrabbedWidgetsOnly) {
    tools::ClipCheck check;
    QScrollArea area;
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    auto* spacer = new QWidget;
    // At 800 pixels in an area 200 pixels high, the spacer pushes the label out of the visible
    // part, so finding it shows that scrolled-out children are looked at.
    spacer->setFixedHeight(800);
    layout->addWidget(spacer);
    auto* hidden_below = new QLabel(kLong);
    hidden_below->setFixedWidth(60);
    layout->addWidget(hidden_below);
    // The scroll area takes ownership of the inner widget. The layout is already set at this
    // point, as QScrollArea needs it to be to size its content.
    area.setWidget(inner);
    area.resize(300, 200);

    check.begin_shot("shown");
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Paints at once, so that painting to the screen surely happens within this shot and is shown
    // not to count.
    area.repaint();
    EXPECT_TRUE(check.end_shot().empty());

    check.begin_shot("grabbed");
    // Renders the area into a pixmap, the way a shot is taken; this is what makes the clipped
    // label count.
    area.grab();
    const std::vector<ClippedText> clipped = check.end_shot();
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_EQ(clipped[0].text, kLong);
    const Json record = check.record();
    // A shot without clipped texts gets no entry, so an empty record means that nothing was found.
    EXPECT_FALSE(record.contains("shown"));
    ASSERT_TRUE(record.contains("grabbed"));
    EXPECT_EQ(record["grabbed"][0]["text"], kLong.toStdString());
}

// The report of the screenshot tool's run over every shot.
TEST(ClippedShots, NoShotShowsAClippedText) {
    // The tool has to have run before and written the report. Without the variable the test fails
    // rather than passing unchecked.
    const char* path = std::getenv("VARDANT_CLIP_REPORT");
    ASSERT_NE(path, nullptr) << "VARDANT_CLIP_REPORT names the tool's clip report";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    // With exceptions off, broken JSON gives a discarded value. That is not an object, so the next
    // assertion reports it.
    const Json report = Json::parse(file, nullptr, false);
    ASSERT_TRUE(report.is_object()) << path;
    for (const auto& [shot, texts] : report.items()) {
        for (const Json& text : texts) {
            // Does not stop the test, so one run lists the clipped texts of all shots. A missing
            // key is printed as an empty text.
            ADD_FAILURE() << shot << ": \"" << text.value("text", "") << "\" (" << text.value("why", "")
                          << ") in " << text.value("class", "") << " \"" << text.value("object", "")
                          << "\" at " << text.value("path", "");
        }
    }
}

}  // namespace
}  // namespace vardant::tools
