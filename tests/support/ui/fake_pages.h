#pragma once
// Stand-in pages for window tests. Each journals what the window asks of it
// ("<label>.set_sub_state(<state>)", "<label>.set_scroll(<n>)",
// "<label>.cleanup") into one shared test::Journal, and can be told to emit
// navigation_changed as a real page does after the user moved inside it.
#include "client/ui/page_base.h"
#include "client/ui/ui_wiring.h"
#include "tests/support/journal.h"

#include <memory>
#include <string>

namespace vardant::test {

// A sub-state as journal text: "null", a list joined with "/", a map as JSON.
std::string sub_state_text(const QVariant& state);

class FakePage : public ui::PageBase {
    Q_OBJECT
public:
    FakePage(std::string label, std::shared_ptr<Journal> journal, QWidget* parent = nullptr);

    void set_sub_state(const QVariant& sub_state) override;
    int get_scroll_position() const override { return scroll_; }
    void set_scroll_position(int offset) override;
    void cleanup() override;

    // What the user's scrolling would do: no journal entry.
    void scroll_to(int offset) { scroll_ = offset; }
    // The user moved inside the page.
    void move_to(const QVariant& sub_state);
    QVariant sub_state() const { return sub_state_; }

protected:
    void note(const std::string& entry);

    std::string label_;
    std::shared_ptr<Journal> journal_;
    QVariant sub_state_;
    int scroll_ = 0;
};

// The wiki page as other views drive it: navigate_to on an equal path does
// nothing, otherwise it shows the path and emits it; show_search_results goes
// to ["Search"].
class FakeWikiPage : public FakePage, public ui::WikiNavigation {
    Q_OBJECT
public:
    FakeWikiPage(std::shared_ptr<Journal> journal, QWidget* parent = nullptr);

    void navigate_to(const QStringList& path) override;
    void show_search_results(const QString& query, const Json& results) override;
};

// A factory building a FakePage (or FakeWikiPage for "wiki") that journals
// "<label>.create" first; `built` (optional) receives the page.
ui::PageFactory fake_page_factory(std::string label, std::shared_ptr<Journal> journal,
                                  FakePage** built = nullptr);
// A table with a journaling fake page at every index, labelled "dashboard",
// "wiki", "maps", "skills", "loadout", "inventory", "exchange", "settings".
ui::UiWiring fake_page_wiring(std::shared_ptr<Journal> journal);

}  // namespace vardant::test
