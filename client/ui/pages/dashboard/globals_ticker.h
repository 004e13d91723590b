#pragma once
// The globals ticker: each global once, whether it came from the user's chat
// log, another player's upload or the start-up history; the last 200 lines,
// re-rendered at a new width once resizing has settled. GUI thread only.
#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QTextEdit>
#include <QTextFormat>

#include "client/notifications/fingerprint_memory.h"
#include "client/notifications/rules_engine.h"
#include "client/ui/pages/dashboard/ticker_lines.h"

namespace vardant::ui {

class SettledWidth;

class GlobalsTicker : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int MAX_TICKER_LINES = 200;
    static constexpr size_t MAX_GLOBAL_FINGERPRINTS = 500;
    static constexpr size_t MAX_REMEMBERED_WIDTHS = 8192;

    // `settle`: how long the log's width must stay unchanged before its lines
    // are laid out and re-rendered at it.
    explicit GlobalsTicker(QWidget* parent = nullptr,
                           std::chrono::milliseconds settle = std::chrono::milliseconds(100));

    // False when the same global was shown lately.
    bool add_global(const notifications::GlobalFacts& global);
    // Renders the kept globals again at the current width, as one document
    // of their lines: only the names whose shortening changed are written
    // into their cells, unless such a name is one the log must render whole.
    // The lines are laid out once, at the new width.
    void rerender();

    int line_count() const { return line_count_; }
    const std::deque<notifications::GlobalFacts>& kept() const { return kept_; }

private:
    static constexpr int COLUMNS = 5;

    // The formats the HTML import gives a line of one label and badge, and
    // the texts of those two cells: a new line of that look is built from
    // them without parsing its HTML.
    struct LineLook {
        QTextTableFormat table;
        std::array<QTextTableCellFormat, COLUMNS> cells;
        std::array<QTextBlockFormat, COLUMNS> blocks;
        std::array<QTextCharFormat, COLUMNS> chars;
        std::array<QString, COLUMNS> texts;
    };

    ShownNames names_of(const notifications::GlobalFacts& global);
    void render(const notifications::GlobalFacts& global);
    // Builds the line at the end of the log from its look; false, having
    // changed nothing, when a text of it cannot be written so.
    bool insert_line(const notifications::GlobalFacts& global, const ShownNames& names);
    const LineLook& look_of(const notifications::GlobalFacts& global);
    enum class Renamed { impossible, nothing, some };
    // Writes the names that changed into their cells: `impossible`, having
    // changed nothing, when a name cannot be written so.
    Renamed rename_in_place(const std::vector<ShownNames>& names);

    notifications::FingerprintMemory fingerprints_{MAX_GLOBAL_FINGERPRINTS};
    std::deque<notifications::GlobalFacts> kept_;
    int line_count_ = 0;
    // The names each line of the log shows, top first.
    std::deque<ShownNames> shown_;
    // Widths of names and their beginnings, which shortening asks for again
    // at every re-render, and the looks by label and badge; both in `font_`.
    std::unordered_map<std::string, int> widths_;
    std::map<std::string, LineLook> looks_;
    QFont font_;
    // Re-renders once the width has settled.
    SettledWidth* width_;
};

// Appends `html` as a new paragraph and drops the log's top line once it
// holds more than `max_lines`; `count` follows the lines held.
void append_ticker_line(QTextEdit& log, const QString& html, int& count, int max_lines);

}  // namespace vardant::ui
