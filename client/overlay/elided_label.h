#pragma once
// A one-line label that shows its whole text when it fits and otherwise cuts
// it at the right with an ellipsis, anew whenever the text or the width
// changes. The text is always plain.
#include <QLabel>
#include <QString>

namespace vardant::overlay {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void set_full_text(const QString& text);
    const QString& full_text() const { return full_text_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QString full_text_;
};

}  // namespace vardant::overlay
