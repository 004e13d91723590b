// The parts of the look the application's style draws beside its sheet:
// check box frames, message-box signs and the one flat table look.
#include <QCheckBox>
#include <QColor>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>

#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/theme.h"
#include "client/ui/theme_style.h"
#include "tests/support/ui/column_text.h"
#include "tests/support/ui/image_colors.h"

namespace vardant::ui {
namespace {

QRect indicator_rect(const QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    return box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
}

TEST(ThemeStyle, CheckBoxesShowTheirFrameUncheckedAndTheAccentChecked) {
    for (const bool checked : {false, true}) {
        QWidget page;
        auto* box = new QCheckBox(QStringLiteral("Enable trade chat notifications"), &page);
        box->setChecked(checked);
        page.resize(320, 40);
        page.show();
        const QImage image = box->grab().toImage();
        const QRect indicator = indicator_rect(*box);
        ASSERT_FALSE(indicator.isEmpty());
        // The frame stands out from the dark page either way (the muted text
        // colour unchecked, the accent checked); only a checked box fills.
        int light = 0;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                light += QColor(image.pixel(x, y)).lightness() >= 120 ? 1 : 0;
        EXPECT_GT(light, indicator.width() * 2) << checked;
        EXPECT_EQ(test::count_color(image, indicator, QColor(theme::ACCENT), 10) > indicator.width() * 3,
                  checked)
            << checked;
    }
}

TEST(ThemeStyle, EveryMessageBoxShowsTheThemesSignAndPlainButtons) {
    const std::pair<QMessageBox::Icon, const char*> signs[] = {
        {QMessageBox::Information, theme::ACCENT},
        {QMessageBox::Warning, theme::WARNING},
        {QMessageBox::Critical, theme::ERROR},
        {QMessageBox::Question, theme::ACCENT},
    };
    for (const auto& [icon, colour] : signs) {
        std::unique_ptr<QMessageBox> box(make_message_box(
            icon, QStringLiteral("Title"), QStringLiteral("Text"), QMessageBox::Ok | QMessageBox::Cancel));
        const QImage sign = box->iconPixmap().toImage();
        ASSERT_FALSE(sign.isNull()) << icon;
        EXPECT_GT(test::count_color(sign, sign.rect(), QColor(colour), 2), sign.width() * sign.height() / 4)
            << icon;
        for (QAbstractButton* button : box->buttons()) EXPECT_TRUE(button->icon().isNull()) << icon;
    }
}

// Rows apart by fill, not grid; the header's text starts where its cells' does.
TEST(ThemeStyle, TablesAndTreesAreFlatWithHeadersAlignedToTheirCells) {
    QTableWidget table(2, 2);
    table.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Points")});
    QTreeWidget tree;
    tree.setColumnCount(2);
    tree.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Points")});
    for (int row = 0; row < 2; ++row) {
        table.setItem(row, 0, new QTableWidgetItem(QStringLiteral("Nanotech")));
        table.setItem(row, 1, new QTableWidgetItem(QStringLiteral("12")));
        tree.addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Nanotech"), QStringLiteral("12")}));
    }
    tree.setRootIsDecorated(false);
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{&table, &tree}) {
        view->resize(400, 200);
        view->show();
        const auto starts = test::column_text_starts(*view);
        ASSERT_TRUE(starts.has_value()) << view->metaObject()->className();
        EXPECT_NEAR(starts->header, starts->cell, 2) << view->metaObject()->className();
    }
    EXPECT_FALSE(table.showGrid());
    EXPECT_TRUE(table.alternatingRowColors());
    EXPECT_EQ(table.horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

// The leftmost x of `area` whose lightness stands 50 or more apart from the
// area's first pixel (its background): text, light on dark or on the accent.
int text_start(const QImage& image, const QRect& area) {
    const int background = QColor(image.pixel(area.topLeft())).lightness();
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (std::abs(QColor(image.pixel(x, y)).lightness() - background) >= 50) return x;
    return -1;
}

// Selecting a row changes its colours, not where its text stands.
TEST(ThemeStyle, ASelectedRowsTextStartsWhereTheOtherRowsTextDoes) {
    QTableWidget table(2, 1);
    for (int row = 0; row < 2; ++row) table.setItem(row, 0, new QTableWidgetItem(QStringLiteral("Daikiba")));
    table.resize(300, 150);
    table.show();
    table.selectRow(0);
    const QImage image = table.viewport()->grab().toImage();
    auto cell = [&](int row) {
        return table.visualRect(table.model()->index(row, 0)).adjusted(1, 1, -1, -1);
    };
    const int selected = text_start(image, cell(0));
    const int plain = text_start(image, cell(1));
    ASSERT_GE(selected, 0);
    ASSERT_GE(plain, 0);
    EXPECT_NEAR(selected, plain, 1);
}

}  // namespace
}  // namespace vardant::ui
