/*
 * Fake pages that write the calls they receive into a shared journal and keep just enough state to
 * answer for themselves. Calls from the window are journaled and emit nothing, while move_to emits
 * navigation_changed and journals nothing. The wiki calls do both, journal entry first. Factories
 * put the pages into the window's table and log each creation.
 */
#include "tests/support/ui/fake_pages.h"

#include "client/core/json.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

namespace vardant::test {

std::string sub_state_text(const QVariant& state) {
    // A default-constructed variant counts as null too. Examples of the other branches: the list
    // A, B gives "A/B", and the number 3 gives "3" through the last line.
    if (state.isNull())
        return "null";
    if (state.typeId() == QMetaType::QStringList)
        return state.toStringList().join(u'/').toStdString();
    if (state.typeId() == QMetaType::QVariantMap) {
        const QJsonObject object = QJsonObject::fromVariantMap(state.toMap());
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    }
    return state.toString().toStdString();
}

FakePage::FakePage(std::string label, std::shared_ptr<Journal> journal, QWidget* parent)
    : ui::PageBase(parent), label_(std::move(label)), journal_(std::move(journal)) {
    // Reads the member, because the parameter has been moved from by now.
    setObjectName(QString::fromStdString(label_));
}

void FakePage::note(const std::string& entry) { journal_->add(label_ + "." + entry); }

void FakePage::set_sub_state(const QVariant& sub_state) {
    note("set_sub_state(" + sub_state_text(sub_state) + ")");
    // A null state is journaled but leaves the previous one in place, so sub_state() still reports
    // the last real position.
    if (!sub_state.isNull())
        sub_state_ = sub_state;
}

void FakePage::set_scroll_position(int offset) {
    note("set_scroll(" + std::to_string(offset) + ")");
    scroll_ = offset;
}

void FakePage::cleanup() { note("cleanup"); }

void FakePage::move_to(const QVariant& sub_state) {
    sub_state_ = sub_state;
    emit navigation_changed(sub_state);
}

FakeWikiPage::FakeWikiPage(std::shared_ptr<Journal> journal, QWidget* parent)
    : FakePage("wiki", std::move(journal), parent) {}

void FakeWikiPage::navigate_to(const QStringList& path) {
    note("navigate_to(" + path.join(u'/').toStdString() + ")");
    // The call is already journaled at this point; only the state change and signal are skipped. A
    // page with no state yet compares as an empty list, so an empty path also stops here.
    if (sub_state_.toStringList() == path)
        return;
    move_to(path);
}

void FakeWikiPage::show_search_results(const QString& query, const Json& results) {
    // Only the number of results is journaled, not their content. Unlike navigate_to, this emits
    // even when the page already shows Search.
    note("show_search_results(" + query.toStdString() + ", " + std::to_string(results.size()) + ")");
    move_to(QStringList{QStringLiteral("Search")});
}

ui::PageFactory fake_page_factory(std::string label, std::shared_ptr<Journal> journal, FakePage** built) {
    // Captures by value, so the factory can be called repeatedly after this function returns;
    // built then holds the latest page.
    return [label, journal, built](const ui::PageContext&, QWidget* parent) -> QWidget* {
        journal->add(label + ".create");
        FakePage* page =
            label == "wiki" ? new FakeWikiPage(journal, parent) : new FakePage(label, journal, parent);
        if (built)
            *built = page;
        return page;
    };
}

ui::UiWiring fake_page_wiring(std::shared_ptr<Journal> journal) {
    // The position of a label is its page index, so the order must match the window's page
    // constants, and a new page needs its label here.
    const std::array<const char*, ui::PAGE_COUNT> labels{"dashboard", "wiki",      "maps",     "skills",
                                                         "loadout",   "inventory", "exchange", "settings"};
    ui::UiWiring wiring;
    for (size_t index = 0; index < labels.size(); ++index)
        wiring.pages[index] = fake_page_factory(labels[index], journal);
    return wiring;
}

}  // namespace vardant::test
