#pragma once
// A stack of pages whose size hints are those of the page it shows. A plain
// stack asks every page for its hints whenever its layout is set, which
// measures every row of every page (and polishes it first) before the card
// first shows; the cards' size is fixed and never follows their pages, so a
// page that is not shown is measured only when it first is. GUI thread only,
// as every widget.
#include <QStackedWidget>

namespace vardant::overlay::community {

class PageStack : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

}  // namespace vardant::overlay::community
