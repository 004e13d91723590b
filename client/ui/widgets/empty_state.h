#pragma once
// EmptyState: how a list, table or log with nothing in it says why it is
// empty and what to do. A muted, word-wrapped text at the top of a scroll
// area's viewport, in the look of the data table's empty label, shown while
// the view holds nothing. It lets the mouse through to the view.
//
// Threading: GUI thread only.
#include <QLabel>
#include <QString>
#include <functional>

class QAbstractItemView;
class QAbstractScrollArea;
class QTextEdit;

namespace vardant::ui {

// The look every empty-state text shares (the data table's label too).
QString empty_state_style();

class EmptyState : public QLabel {
    Q_OBJECT
public:
    // Shown while `is_empty()` holds; call refresh() after the view changed.
    EmptyState(QAbstractScrollArea* area, std::function<bool()> is_empty, const QString& text);

    // Shown while the view's model has no rows; follows the model by itself.
    static EmptyState* attach(QAbstractItemView* view, const QString& text);
    // Shown while the log's document is empty; follows the document by itself.
    static EmptyState* attach(QTextEdit* log, const QString& text);

    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit_to_viewport();

    QAbstractScrollArea* area_;
    std::function<bool()> is_empty_;
};

}  // namespace vardant::ui
