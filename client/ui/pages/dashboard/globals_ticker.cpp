#include "client/ui/pages/dashboard/globals_ticker.h"

#include <optional>

#include <QFontMetrics>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "client/notifications/notification_texts.h"
#include "client/ui/pages/dashboard/settled_width.h"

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

// Columns of a global's row that hold the two names and the value.
constexpr int kPlayerColumn = 1;
constexpr int kTargetColumn = 2;
constexpr int kValueColumn = 3;

// A cell's text as the HTML import leaves it in a cell that does not wrap,
// where that is plain to tell: its blanks become no-break spaces. A text with
// other white space, a run of blanks, a blank at either end or an invisible or
// control character gets none (its line is left to the HTML import).
std::optional<QString> cell_text(const std::string& name) {
    QString text = QString::fromStdString(name);
    if (text.isEmpty() || text.front() == u' ' || text.back() == u' ') return std::nullopt;
    bool after_blank = false;
    for (QChar& c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Other_NotAssigned || c == QChar::ObjectReplacementCharacter) {
            return std::nullopt;
        }
        if (c == u' ') {
            if (after_blank) return std::nullopt;
            after_blank = true;
            c = QChar::Nbsp;
        } else if (c.isSpace()) {
            return std::nullopt;
        } else {
            after_blank = false;
        }
    }
    return text;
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

GlobalsTicker::GlobalsTicker(QWidget* parent, std::chrono::milliseconds settle) : QTextEdit(parent) {
    setReadOnly(true);
    // Lines come and go for the whole run: an undo history would keep them all.
    document()->setUndoRedoEnabled(false);
    setAcceptRichText(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    width_ = new SettledWidth(*this, settle, [this] { rerender(); });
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
    width_->stop();
    std::vector<ShownNames> names;
    names.reserve(kept_.size());
    for (const auto& global : kept_) names.push_back(names_of(global));
    // Emptied and filled again, or laid out without a page size for a moment,
    // the log would drop its scroll bar and bring it back: its width would
    // change under the names shortened to it.
    QScrollBar* bar = verticalScrollBar();
    const Qt::ScrollBarPolicy policy = verticalScrollBarPolicy();
    if (bar->minimum() < bar->maximum()) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A document without a page size is not laid out: the names are written
    // first, and the lines laid out once, when the new width is set.
    const int width = viewport()->width();
    bool new_width = width != lineWrapColumnOrWidth();
    if (new_width) document()->setPageSize(QSizeF(0, 0));
    const Renamed renamed = rename_in_place(names);
    // No text rewritten (the width came back to where the lines were laid
    // out, or the new one shortens no name): the lines keep their text and
    // height, and the reader's selection and place in the log stay.
    const bool rewritten = renamed != Renamed::nothing;
    if (renamed == Renamed::impossible) {
        if (new_width) {
            // Emptied, the log costs nothing to lay out at the new width; its
            // lines are then laid out once, as they are set.
            document()->clear();
            setLineWrapColumnOrWidth(width);
            new_width = false;
        }
        // One document for all lines: appending them one by one lays the log
        // out again each time.
        std::string lines;
        for (size_t i = 0; i < kept_.size(); ++i) lines += global_line(kept_[i], names[i]);
        setHtml(QString::fromStdString(lines));
    }
    if (new_width) setLineWrapColumnOrWidth(width);
    setVerticalScrollBarPolicy(policy);
    shown_.assign(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
    line_count_ = static_cast<int>(kept_.size());
    if (!rewritten) return;
    // As with a document set anew: no selection, the cursor at the start.
    if (textCursor().hasSelection() || textCursor().position() != 0) setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

GlobalsTicker::Renamed GlobalsTicker::rename_in_place(const std::vector<ShownNames>& names) {
    if (shown_.size() != names.size()) return Renamed::impossible;
    const QList<QTextFrame*> frames = document()->rootFrame()->childFrames();
    if (frames.size() != static_cast<qsizetype>(names.size())) return Renamed::impossible;
    struct Rename {
        QTextTable* table;
        int column;
        QString text;
    };
    std::vector<Rename> renames;
    for (size_t i = 0; i < names.size(); ++i) {
        auto* table = qobject_cast<QTextTable*>(frames[static_cast<qsizetype>(i)]);
        if (table == nullptr) return Renamed::impossible;
        const ShownNames& before = shown_[i];
        const std::pair<const std::string&, const std::string&> columns[] = {
            {before.player, names[i].player}, {before.target, names[i].target}};
        for (int column = 0; column < 2; ++column) {
            const auto& [shown, wanted] = columns[column];
            if (shown == wanted) continue;
            std::optional<QString> text = cell_text(wanted);
            // An empty cell has no character to take the format from.
            if (shown.empty() || !text) return Renamed::impossible;
            renames.push_back({table, column == 0 ? kPlayerColumn : kTargetColumn, std::move(*text)});
        }
    }
    if (renames.empty()) return Renamed::nothing;
    // One edit: the log is laid out once, for the lines between the first and
    // the last renamed.
    QTextCursor edit(document());
    edit.beginEditBlock();
    for (const Rename& rename : renames) {
        const QTextTableCell cell = rename.table->cellAt(0, rename.column);
        QTextCursor cursor = cell.firstCursorPosition();
        const QTextCharFormat format = cursor.charFormat();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        cursor.insertText(rename.text, format);
    }
    edit.endEditBlock();
    return Renamed::some;
}

ShownNames GlobalsTicker::names_of(const notifications::GlobalFacts& global) {
    const QFont font = document()->defaultFont();
    if (font != font_) {
        widths_.clear();
        looks_.clear();
        font_ = font;
    }
    const QFontMetrics metrics(font);
    const TextWidth width = [this, &metrics](std::string_view text) {
        if (widths_.size() >= MAX_REMEMBERED_WIDTHS) widths_.clear();
        const auto [found, added] = widths_.try_emplace(std::string(text), 0);
        if (added) {
            found->second = metrics.horizontalAdvance(
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
        return found->second;
    };
    return shown_names(global, viewport()->width(), width);
}

void GlobalsTicker::render(const notifications::GlobalFacts& global) {
    ShownNames names = names_of(global);
    // Written into the log's last paragraph, which is empty, the table leaves
    // the log as a re-render sets it; appended as a paragraph of its own, it
    // would leave an empty one before each line.
    QScrollBar* bar = verticalScrollBar();
    const bool at_bottom = bar->value() >= bar->maximum();
    if (!insert_line(global, names)) {
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertHtml(QString::fromStdString(global_line(global, names)));
    }
    if (at_bottom) bar->setValue(bar->maximum());
    shown_.push_back(std::move(names));
    if (++line_count_ > MAX_TICKER_LINES) {
        remove_top_line(*document());
        shown_.pop_front();
        line_count_ = MAX_TICKER_LINES;
    }
}

bool GlobalsTicker::insert_line(const notifications::GlobalFacts& global, const ShownNames& names) {
    std::optional<QString> player = cell_text(names.player);
    std::optional<QString> target = cell_text(names.target);
    std::optional<QString> value = cell_text(value_text(global));
    if (!player || !target || !value) return false;
    const LineLook& look = look_of(global);
    std::array<QString, COLUMNS> texts = look.texts;
    texts[kPlayerColumn] = std::move(*player);
    texts[kTargetColumn] = std::move(*target);
    texts[kValueColumn] = std::move(*value);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    QTextTable* table = end.insertTable(1, COLUMNS, look.table);
    for (int column = 0; column < COLUMNS; ++column) {
        QTextTableCell cell = table->cellAt(0, column);
        cell.setFormat(look.cells[column]);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setBlockFormat(look.blocks[column]);
        if (!texts[column].isEmpty()) cursor.insertText(texts[column], look.chars[column]);
    }
    end.endEditBlock();
    return true;
}

const GlobalsTicker::LineLook& GlobalsTicker::look_of(const notifications::GlobalFacts& global) {
    const std::string key = std::string(global_label(global.global_type).text) +
                            (global.is_ath ? "|ATH" : "") + (global.is_hof ? "|HoF" : "");
    const auto found = looks_.find(key);
    if (found != looks_.end()) return found->second;
    // Every text that is not the label's or the badge's a plain character.
    notifications::GlobalFacts sample = global;
    sample.value_unit = "x";
    QTextDocument scratch;
    scratch.setDefaultFont(document()->defaultFont());
    scratch.setDefaultStyleSheet(document()->defaultStyleSheet());
    scratch.setHtml(QString::fromStdString(global_line(sample, ShownNames{"x", "x"})));
    LineLook look;
    const auto* table = qobject_cast<QTextTable*>(scratch.rootFrame()->childFrames().front());
    look.table = table->format();
    for (int column = 0; column < COLUMNS; ++column) {
        const QTextTableCell cell = table->cellAt(0, column);
        const QTextCursor cursor = cell.firstCursorPosition();
        look.cells[column] = cell.format().toTableCellFormat();
        look.blocks[column] = cursor.blockFormat();
        look.chars[column] = cursor.charFormat();
        look.texts[column] = cursor.block().text();
    }
    return looks_.emplace(key, std::move(look)).first->second;
}

}  // namespace vardant::ui
