/*
 * Lays a text label over a scroll area's viewport and shows it while a stored predicate says the
 * view is empty. The attach() overloads supply the predicate for an item view or a text log and
 * connect the change signals of its model or document to refresh(), which asks the predicate
 * again. An event filter on the viewport keeps the label's size in step with resizes.
 */
#include "client/ui/widgets/empty_state.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

#include "client/ui/theme.h"

namespace vardant::ui {

QString empty_state_style() {
    return QStringLiteral("color: %1; font-size: 13px; padding: 32px; background: transparent;")
        .arg(theme::TEXT_MUTED);
}

EmptyState::EmptyState(QAbstractScrollArea* area, std::function<bool()> is_empty, const QString& text)
    : QLabel(area->viewport()), area_(area), is_empty_(std::move(is_empty)) {
    setObjectName(QStringLiteral("emptyState"));
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setStyleSheet(empty_state_style());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    area->viewport()->installEventFilter(this);
    refresh();
}

EmptyState* EmptyState::attach(QAbstractItemView* view, const QString& text) {
    // Should the predicate run once the view is gone, the QPointer reads null and counts as empty
    // instead of being dereferenced.
    QPointer<QAbstractItemView> watched(view);
    auto* state = new EmptyState(
        view, [watched] { return !watched || !watched->model() || watched->model()->rowCount() == 0; }, text);
    // The signals come from the model the view has now, so the model has to be set before attach()
    // for the label to follow it.
    if (QAbstractItemModel* model = view->model()) {
        for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, change, state, &EmptyState::refresh);
        connect(model, &QAbstractItemModel::modelReset, state, &EmptyState::refresh);
        connect(model, &QAbstractItemModel::layoutChanged, state, &EmptyState::refresh);
    }
    return state;
}

EmptyState* EmptyState::attach(QTextEdit* log, const QString& text) {
    QTextDocument* document = log->document();
    auto* state = new EmptyState(
        log, [document] { return document->isEmpty(); }, text);
    connect(document, &QTextDocument::contentsChanged, state, &EmptyState::refresh);
    return state;
}

void EmptyState::refresh() {
    const bool empty = is_empty_();
    setVisible(empty);
    if (!empty) return;
    fit_to_viewport();
    raise();
}

void EmptyState::fit_to_viewport() {
    const QRect area = area_->viewport()->rect();
    // A long text in a low viewport keeps its full height: with 100 pixels there and 140 needed,
    // the label is 140 high.
    setGeometry(area.x(), area.y(), area.width(), std::max(area.height(), heightForWidth(area.width())));
}

bool EmptyState::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_->viewport() && event->type() == QEvent::Resize) fit_to_viewport();
    return QLabel::eventFilter(watched, event);
}

}  // namespace vardant::ui
