#pragma once
// The widget style every window of the program runs on: Qt's "Fusion" with
// the parts a style sheet cannot reach drawn in the theme's palette. Check
// box indicators get a light frame that stands out on the dark background,
// message boxes get the theme's flat icons, and dialog buttons carry no
// stock icons. Install it before the application-wide style sheet.
// GUI thread only.
#include <QProxyStyle>

namespace vardant::ui::theme {

class ThemeStyle : public QProxyStyle {
public:
    ThemeStyle();

    using QProxyStyle::polish;
    void polish(QWidget* widget) override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap standard_icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* return_data = nullptr) const override;
};

// Sets ThemeStyle and the application-wide sheet on the running application.
void apply_application_look();

}  // namespace vardant::ui::theme
