#pragma once
// One pooled row of FancyTable's body: one plain-text label per column side
// by side, on a background the row paints itself. Rows are made once and
// refilled while the user scrolls; they only report mouse input, the table
// decides what it means. GUI thread only.
#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;

namespace vardant::ui {

class FancyTableRow : public QWidget {
    Q_OBJECT
public:
    FancyTableRow(int label_count, int row_height, QWidget* parent);

    int label_count() const { return static_cast<int>(labels_.size()); }
    int display_position() const { return display_position_; }
    int item_index() const { return item_index_; }

    // Label widths and horizontal alignments; a missing entry is 50 px, left.
    void configure_columns(const std::vector<int>& widths, const std::vector<Qt::Alignment>& alignments);
    // Texts beyond the list show empty.
    void set_data(int display_position, int item_index, const std::vector<QString>& texts,
                  const QColor& background);
    void set_background(const QColor& background);
    QString text(int label) const;

signals:
    void pressed(vardant::ui::FancyTableRow* row);
    void double_clicked(vardant::ui::FancyTableRow* row);
    void entered(vardant::ui::FancyTableRow* row);
    void left(vardant::ui::FancyTableRow* row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<QLabel*> labels_;
    std::vector<int> widths_;
    std::vector<Qt::Alignment> alignments_;
    QColor background_;
    int display_position_ = -1;
    int item_index_ = -1;
};

}  // namespace vardant::ui
