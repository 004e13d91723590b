// The wheel over a scrolled page: its sliders, spin boxes and choice boxes take
// it only with the focus, otherwise the page scrolls; outside a scroll area
// and on scroll bars the wheel works as Qt made it.
#include "tests/support/ui/user_wheel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace vardant {
namespace {

// A page twice as tall as its scroll area, with each kind of control near the top.
class ScrolledPage {
public:
    // The scroll area owns the content widget and with it the controls, so the plain pointers are
    // valid as long as `area` lives.
    ScrolledPage() {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        slider = new QSlider(Qt::Horizontal, content);
        spin = new QSpinBox(content);
        fraction = new QDoubleSpinBox(content);
        choice = new QComboBox(content);
        slider->setRange(0, 100);
        spin->setRange(0, 100);
        fraction->setRange(0, 100);
        choice->addItems({"a", "b", "c", "d", "e"});
        for (QWidget* control : std::initializer_list<QWidget*>{slider, spin, fraction, choice})
            column->addWidget(control);
        // Fixed space that the layout cannot shrink. Although the content is resizable, it stays
        // taller than the 400 pixel area, so there is something to scroll.
        column->addSpacing(1200);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(300, 400);
        area.show();
        reset();
    }

    // Puts the values mid-range, 50 of 0 to 100 and index 2 of 0 to 4, so a wheel step in either
    // direction can change them. With the page back at the top, any position above 0 afterwards
    // comes from the wheel.
    void reset() {
        slider->setValue(50);
        spin->setValue(50);
        fraction->setValue(50);
        choice->setCurrentIndex(2);
        area.verticalScrollBar()->setValue(0);
        // An activated window gives the first control the focus; the page takes it back.
        area.setFocus();
    }

    QScrollArea area;
    QSlider* slider = nullptr;
    QSpinBox* spin = nullptr;
    QDoubleSpinBox* fraction = nullptr;
    QComboBox* choice = nullptr;
};

// The functions take the page as an argument because the shared table outlives the page of each
// test. Values are read as double so that one comparison fits the integer and fractional controls
// alike.
struct Control {
    const char* name;
    std::function<QWidget*(ScrolledPage&)> widget;
    std::function<double(ScrolledPage&)> value;
};

const std::vector<Control>& controls() {
    static const std::vector<Control> table = {
        {"slider", [](ScrolledPage& p) { return p.slider; },
         [](ScrolledPage& p) { return p.slider->value(); }},
        {"spin box", [](ScrolledPage& p) { return p.spin; }, [](ScrolledPage& p) { return p.spin->value(); }},
        {"fraction box", [](ScrolledPage& p) { return p.fraction; },
         [](ScrolledPage& p) { return p.fraction->value(); }},
        {"choice box", [](ScrolledPage& p) { return p.choice; },
         [](ScrolledPage& p) { return p.choice->currentIndex(); }},
    };
    return table;
}

TEST(WheelFocusGuard, WithoutFocusTheWheelScrollsThePageAndLeavesTheValue) {
    ScrolledPage page;
    // hasFocus() is true only in the active window, so without this the focus checks below would
    // say nothing about the guard.
    page.area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.area));
    for (const Control& control : controls()) {
        page.reset();
        const double before = control.value(page);
        // A step of -1 turns the wheel down: it lowers a spin box and moves the page away from the
        // top.
        test::user_wheel(*control.widget(page), -1);
        EXPECT_EQ(control.value(page), before) << control.name;
        EXPECT_GT(page.area.verticalScrollBar()->value(), 0) << control.name;
        EXPECT_FALSE(control.widget(page)->hasFocus()) << control.name << ": the wheel gave it the focus";
    }
}

TEST(WheelFocusGuard, WithFocusTheControlTakesTheWheel) {
    ScrolledPage page;
    page.area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.area));
    for (const Control& control : controls()) {
        page.reset();
        // Set after reset(), which gives the focus to the scroll area.
        control.widget(page)->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(control.widget(page)->hasFocus()) << control.name;
        const double before = control.value(page);
        test::user_wheel(*control.widget(page), -1);
        // Asks for a change rather than an amount, since one wheel step need not move the
        // different controls equally far.
        EXPECT_NE(control.value(page), before) << control.name;
        EXPECT_EQ(page.area.verticalScrollBar()->value(), 0) << control.name;
    }
}

TEST(WheelFocusGuard, ScrollBarsAndControlsOutsideScrollAreasKeepTheirWheel) {
    ScrolledPage page;
    // Exposure is enough here, because neither check depends on the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.area));
    test::user_wheel(*page.area.verticalScrollBar(), -1);
    EXPECT_GT(page.area.verticalScrollBar()->value(), 0);

    QSpinBox alone;
    alone.setRange(0, 100);
    alone.setValue(50);
    alone.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alone));
    test::user_wheel(alone, -1);
    // One step down from 50, although the test never gives the box the focus.
    EXPECT_EQ(alone.value(), 49);
}

}  // namespace
}  // namespace vardant
