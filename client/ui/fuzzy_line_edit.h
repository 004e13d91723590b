#pragma once
// The one fuzzy name score of every search in the client (title bar, in-game
// search bar, the loadout editor's suggestions). It reproduces the ranking of
// the web service's own site search, so results keep the site's order.
//
// Higher is better; 0 or less means no match (a very long name that starts
// with the query can go below 0). Both texts are compared after Unicode
// lower-casing; lengths and positions count code points, and white space is
// Unicode's White_Space set. Pure functions, safe from any thread.
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"

class QListWidget;
class QListWidgetItem;

namespace vardant::ui {

// The loadout editor's suggestion field shows at most this many names.
inline constexpr int MAX_SUGGESTIONS = 15;

int score_search(std::string_view name, std::string_view query);
int score_search(const QString& name, const QString& query);

// The word-level parts of the score, on lower-cased text.
int score_word_pair(std::u32string_view name_word, std::u32string_view query_word);
int score_multi_word(std::u32string_view lower_name, const std::vector<std::u32string_view>& query_words);

// True when `name` is the query itself once both are lower-cased and the
// query trimmed: the match that scores 1000. A long query can score more
// than that against a near miss, so ranked lists test this on its own.
bool is_exact_name(std::string_view name, std::string_view query);

// Where a name stands in a list ranked for a query. Every such list (the
// title bar's, the in-game search bar's, the suggestion field's) puts an
// exact name before every other, then the higher score, then the shorter
// name (in code points); equal ranks keep their order.
struct SearchRank {
    bool exact = false;
    int score = 0;
    std::size_t length = 0;
};
SearchRank search_rank(std::string_view name, std::string_view query, std::size_t length);
bool ranks_before(const SearchRank& a, const SearchRank& b);

// The records whose `Name` matches `query` (score above 0) in ranked order,
// each a copy with its score under "_score"; anything but a list gives an
// empty list, and elements that are no maps are skipped.
Json rank_by_name(const Json& records, std::string_view query);

// The candidates that match `query` (score above 0) in ranked order, at
// most `limit`; `lengths` holds each candidate's length in code points.
std::vector<std::size_t> rank_suggestions(const std::vector<std::string>& candidates,
                                          const std::vector<std::size_t>& lengths, std::string_view query,
                                          std::size_t limit = MAX_SUGGESTIONS);

// A text field that offers, while the user types, the best-matching names of
// its candidates in a floating list under it. The text is never restricted to
// the candidates. GUI thread only.
class FuzzyLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit FuzzyLineEdit(const QString& placeholder = QString(), QWidget* parent = nullptr);
    ~FuzzyLineEdit() override;

    // Sorted and without duplicates; a list on display is not refreshed.
    void set_items(const QStringList& names);
    // Sets the text without offering suggestions.
    void set_value(const QString& text);
    // Empties the text without offering suggestions, and hides the list.
    void clear_selection();
    QString current_value() const;

    // The floating list (for tests and screenshots); made at its first use.
    QListWidget* suggestion_list();
    // How long after a focus loss the list goes (tests shorten it).
    void set_focus_hide_delay(std::chrono::milliseconds delay) { focus_hide_delay_ = delay; }

signals:
    void item_selected(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_text_changed(const QString& text);
    void show_suggestions(const QString& query);
    void choose(const QString& text);
    void hide_list();
    void set_text_blocked(const QString& text);
    // True while the floating list shows.
    bool list_shown() const;

    QStringList items_;
    std::vector<std::string> items_utf8_;
    std::vector<std::size_t> lengths_;
    bool filter_blocked_ = false;
    // A page holds many of these fields, and a user types into few: the list,
    // a window with a style sheet of its own, is made when first shown.
    std::unique_ptr<QListWidget> list_;
    QPointer<QWidget> watched_;
    std::chrono::milliseconds focus_hide_delay_{150};
};

}  // namespace vardant::ui
