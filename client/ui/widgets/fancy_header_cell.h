#pragma once
// One header cell of FancyTable: the caption and the sort indicator. A cell
// of a column that may sort reports left presses; the table decides the sort.
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace vardant::ui {

class FancyHeaderCell : public QWidget {
    Q_OBJECT
public:
    FancyHeaderCell(int column, const QString& caption, bool may_sort, QWidget* parent);

    int column() const { return column_; }
    bool may_sort() const { return may_sort_; }
    QLabel* indicator() const { return indicator_; }
    // The width that shows `caption` whole beside the sort indicator, in `font` made the caption's.
    static int needed_width(const QString& caption, QFont font);
    // "ASC" shows ▲, any other direction ▼, none clears; in `color`, else the accent.
    void set_sort_indicator(const std::optional<QString>& direction,
                            const std::optional<QString>& color = {});

signals:
    void clicked(int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int column_;
    bool may_sort_;
    QLabel* indicator_;
};

}  // namespace vardant::ui
