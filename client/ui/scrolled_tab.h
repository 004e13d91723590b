#pragma once
// A tab whose content scrolls, made where it is shown.
#include <QFrame>
#include <QScrollArea>
#include <QString>
#include <QTabWidget>

namespace vardant::ui {

// Adds a tab to `tabs` holding a scroll area (with `frame`, resizing its
// content), then makes the content with `make(parent)` in it and returns
// what `make` returned. The content is made under the parent that keeps it:
// under the application's style sheet, a filled widget moved under another
// is restyled with all it holds, once for every level it moves.
template <typename Make>
auto add_scrolled_tab(QTabWidget* tabs, const QString& title, QFrame::Shape frame, Make make) {
    auto* area = new QScrollArea(tabs);
    area->setFrameShape(frame);
    area->setWidgetResizable(true);
    tabs->addTab(area, title);
    auto* content = make(area->viewport());
    area->setWidget(content);
    return content;
}

}  // namespace vardant::ui
