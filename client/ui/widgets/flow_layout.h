#pragma once
// FlowLayout: lays its items out in rows, left to right, and starts a new row
// where the next item would pass the right edge, so a row of pills or chips
// wraps inside a narrow card instead of running past it. Items keep their
// size hints; the layout's height follows its width (heightForWidth).
//
// Threading: GUI thread only.
#include <QLayout>
#include <QList>

namespace vardant::ui {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 4);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int spacing_;
};

}  // namespace vardant::ui
