#pragma once
// The globals ticker: each global once, whether it came from the user's chat
// log, another player's upload or the start-up history; the last 200 lines,
// re-rendered at a new width once resizing has settled. GUI thread only.
#include <deque>
#include <string>

#include <QTextEdit>

#include "client/notifications/fingerprint_memory.h"
#include "client/notifications/rules_engine.h"

namespace vardant::ui {

class GlobalsTicker : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int MAX_TICKER_LINES = 200;
    static constexpr size_t MAX_GLOBAL_FINGERPRINTS = 500;

    explicit GlobalsTicker(QWidget* parent = nullptr);

    // False when the same global was shown lately.
    bool add_global(const notifications::GlobalFacts& global);
    // Clears the log and renders the kept globals again at the current width.
    void rerender();

    int line_count() const { return line_count_; }
    const std::deque<notifications::GlobalFacts>& kept() const { return kept_; }

private:
    std::string line_of(const notifications::GlobalFacts& global) const;
    void render(const notifications::GlobalFacts& global);

    notifications::FingerprintMemory fingerprints_{MAX_GLOBAL_FINGERPRINTS};
    std::deque<notifications::GlobalFacts> kept_;
    int line_count_ = 0;
};

// Appends `html` as a new paragraph and drops the log's top line once it
// holds more than `max_lines`; `count` follows the lines held.
void append_ticker_line(QTextEdit& log, const QString& html, int& count, int max_lines);

}  // namespace vardant::ui
