#include "client/ui/pages/dashboard/globals_ticker.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include "client/notifications/notification_texts.h"
#include "client/ui/pages/dashboard/ticker_lines.h"

namespace vardant::ui {

namespace {

// The document's first line: everything up to the end of its first table (a
// global's row), or its first paragraph when it holds no table (a trade line).
void remove_top_line(QTextDocument& document) {
    QTextCursor cursor(&document);
    const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
    if (frames.isEmpty()) {
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(frames.front()->lastPosition() + 1, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

}  // namespace

void append_ticker_line(QTextEdit& log, const QString& html, int& count, int max_lines) {
    log.append(html);
    ++count;
    if (count > max_lines) {
        remove_top_line(*log.document());
        count = max_lines;
    }
}

GlobalsTicker::GlobalsTicker(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    // Lines come and go for the whole run: an undo history would keep them all.
    document()->setUndoRedoEnabled(false);
    setAcceptRichText(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool GlobalsTicker::add_global(const notifications::GlobalFacts& global) {
    const std::string fingerprint = notifications::global_fingerprint(global);
    if (fingerprints_.contains(fingerprint)) return false;
    fingerprints_.add(fingerprint);
    kept_.push_back(global);
    if (kept_.size() > static_cast<size_t>(MAX_TICKER_LINES)) kept_.pop_front();
    render(global);
    return true;
}

void GlobalsTicker::rerender() {
    // One document for all lines: appending them one by one lays the log
    // out again each time.
    std::string lines;
    for (const auto& global : kept_) lines += line_of(global);
    // Emptied and filled again, the log would drop its scroll bar and bring it
    // back, laying every line out a second time at the width in between.
    QScrollBar* bar = verticalScrollBar();
    const Qt::ScrollBarPolicy policy = verticalScrollBarPolicy();
    if (bar->minimum() < bar->maximum()) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHtml(QString::fromStdString(lines));
    setVerticalScrollBarPolicy(policy);
    line_count_ = static_cast<int>(kept_.size());
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

std::string GlobalsTicker::line_of(const notifications::GlobalFacts& global) const {
    const QFontMetrics metrics(document()->defaultFont());
    const TextWidth width = [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    return global_line(global, viewport()->width(), width);
}

void GlobalsTicker::render(const notifications::GlobalFacts& global) {
    append_ticker_line(*this, QString::fromStdString(line_of(global)), line_count_, MAX_TICKER_LINES);
}

}  // namespace vardant::ui
