// The mission, mission-chain, profession and skill views on the fake: dumps
// against the goldens, the chain's fetch (found, missing, no client, and a
// view gone before its answer), and the rows that move between entities.
#include <QLabel>
#include <QSignalSpy>
#include <atomic>
#include <nlohmann/json.hpp>

#include "client/core/thread.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/detail_dispatch.h"
#include "client/ui/pages/wiki/mission_chain_view.h"
#include "client/ui/pages/wiki/section_tables.h"
#include "tests/ui/pages/wiki/info_views_support.h"
#include "tests/ui/pages/wiki/view_dump.h"

namespace vardant::test {
namespace {

using fake::Fault;
using MissionSkillViews = InfoViewsTest;

// Builds detail views from the fake's records and checks them in three ways: as text lines from
// dump_view, as golden files, and as the entities they emit when rows are activated. shows_label
// covers texts that must be visible, and activate_all drives section tables by emitting their
// signal directly. The chain view differs from the others in that it fills from its own request,
// so its tests wait for filled() or, where the views are already destroyed, for their worker
// threads to end.
bool shows_label(const QWidget& view, const QString& text) {
    for (const auto* label : view.findChildren<QLabel*>()) {
        if (label->text() == text && !label->isHidden()) return true;
    }
    return false;
}

// Emits a double click on every row of the named table; returns what the view emitted.
std::vector<Json> activate_all(ui::WikiDetailView& view, const char* table_name) {
    // The spy must be connected before the rows are activated. Rows that lead nowhere emit
    // nothing, so the result can be shorter than the table.
    QSignalSpy navigate(&view, &ui::WikiDetailView::entity_navigate);
    auto* table = view.findChild<ui::SectionTable*>(QString::fromUtf8(table_name));
    // The function returns a value, which rules out ASSERT_NE, so the missing table is reported
    // here and the return below keeps it from being dereferenced.
    EXPECT_NE(table, nullptr) << table_name;
    if (!table) return {};
    // Rows go in the order of records(), not in the order shown on screen, so expected lists
    // follow the record order.
    for (size_t row = 0; row < table->records().size(); ++row)
        emit table->row_activated(table->records().at(row), static_cast<int>(row));
    std::vector<Json> entities;
    for (const auto& call : navigate) entities.push_back(call.at(0).value<Json>());
    return entities;
}

TEST_F(MissionSkillViews, DumpsMatchTheGoldens) {
    struct Case {
        const char* page_type;
        const char* name;
        const char* golden;
    };
    for (const Case& c :
         {Case{"missions", "Feffoid Hunt", "mission-full"}, Case{"missions", "Empty Errand", "mission-empty"},
          Case{"professions", "Ranger", "profession-shares"},
          Case{"professions", "Idler", "profession-no-weights"}, Case{"skills", "Anatomy", "skill-health"},
          Case{"skills", "Dodge", "skill-no-health"}}) {
        // Names the record in a failure, as all the cases share one expectation.
        SCOPED_TRACE(c.name);
        expect_golden(*make_view(c.page_type, c.page_type, c.name), c.golden);
    }
}

TEST_F(MissionSkillViews, MissionCardsAndLinks) {
    auto mission = make_view("missions", "missions", "Feffoid Hunt");
    const auto lines = dump_view(*mission);
    EXPECT_TRUE(has(lines, "General|Cooldown|1 day"));
    EXPECT_TRUE(has(lines, "section|Dependencies|2 links"));
    // Taken by position, so this also pins Dependencies as the last card of the article.
    auto* dependencies = qobject_cast<ui::DataSection*>(mission->article_sections().back());
    ASSERT_NE(dependencies, nullptr);
    EXPECT_EQ(dependencies->title(), "Dependencies");
    // The card starts collapsed, yet its table already exists and its rows can be activated below.
    EXPECT_FALSE(dependencies->expanded());
    EXPECT_EQ(activate_all(*mission, "Dependencies"),
              (std::vector<Json>{{{"Name", "Twin"}, {"Type", "Mission"}},
                                 {{"Name", "Feffoid Hunt II"}, {"Type", "Mission"}}}));
    // The Rewards table has to exist, since activate_all fails on a missing one, but none of its
    // rows leads to an entity.
    EXPECT_TRUE(activate_all(*mission, "Rewards").empty());

    auto empty = make_view("missions", "missions", "Empty Errand");
    EXPECT_TRUE(shows_label(*empty, "No step information available."));
    EXPECT_TRUE(shows_label(*empty, "No reward information available."));
    // The cards for steps and rewards stay in place with their messages when the mission has
    // nothing to put in them.
    EXPECT_EQ(empty->article_sections().size(), 2u);

    // A cooldown of zeros reads "-"; one that is not a map is shown as its text.
    Json zeros = record("missions", "Feffoid Hunt");
    zeros["Properties"]["CooldownDuration"] = {{"days", 0}, {"hours", 0}};
    // make_detail_view returns a raw pointer that the caller owns. The temporary unique_ptr lives
    // until the end of the full expression, so the view is deleted only after dump_view has read
    // it.
    EXPECT_TRUE(has(
        dump_view(*std::unique_ptr<ui::WikiDetailView>(ui::make_detail_view("missions", view_args(zeros)))),
        "General|Cooldown|-"));
    // A bare number is not converted to a duration: 3600 stays "3600" and does not become an hour.
    zeros["Properties"]["CooldownDuration"] = 3600;
    EXPECT_TRUE(has(
        dump_view(*std::unique_ptr<ui::WikiDetailView>(ui::make_detail_view("missions", view_args(zeros)))),
        "General|Cooldown|3600"));
}

TEST_F(MissionSkillViews, ChainFillsFromItsFetch) {
    struct Case {
        const char* name;
        bool client;
        std::vector<std::string> lines;
    };
    // Three outcomes: a chain with missions, a chain found empty, and no client to ask. The count
    // tells the last two apart, "0" for known to be empty and "N/A" for unknown. In the first
    // chain's dependencies one row shows a name and the other "#9" in its place.
    const std::vector<Case> cases{
        {"Iron Challenge",
         true,
         {"General|Missions|2", "section|Missions in Chain|2 missions",
          "Missions in Chain|row0|Stage 1|Hunting|Calypso|20 hours",
          "Missions in Chain|row1|Stage 2|Mining|-|-", "section|Mission Dependencies|2 dependencies",
          "Mission Dependencies|row0|Stage 1|Stage 2", "Mission Dependencies|row1|Stage 2|#9"}},
        {"Lone Chain",
         true,
         {"General|Missions|0", "section|Missions in Chain|No data", "section|Mission Dependencies|No data"}},
        {"Iron Challenge", false, {"General|Missions|N/A", "section|Missions in Chain|No data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.client ? "" : " without a client"));
        ui::DetailViewArgs args = view_args(record("missionchains", c.name));
        // Has to happen before the arguments are moved into the view, which then has nothing to
        // fetch with.
        if (!c.client) args.data_client.reset();
        ui::MissionChainDetailView view(std::move(args));
        // filled() turns true without a client as well, so the same wait serves every case.
        ASSERT_TRUE(wait_for([&] { return view.filled(); }));
        const auto lines = dump_view(view);
        for (const auto& line : c.lines) EXPECT_TRUE(has(lines, line)) << line;
        // The loading text must be gone whatever the outcome, or a chain without missions would
        // seem to load forever.
        EXPECT_FALSE(shows_label(view, "Loading..."));
        // The name is a const char*, so it is wrapped in std::string to compare the text and not
        // the pointers.
        if (c.client && std::string(c.name) == "Iron Challenge") expect_golden(view, "missionchain-fetched");
        if (!c.client || std::string(c.name) == "Lone Chain") {
            EXPECT_TRUE(shows_label(view, "No missions in this chain yet."));
            EXPECT_TRUE(shows_label(view, "No dependency information available."));
        }
    }
    // The list holds this chain twice, once without a client. One request in total shows that the
    // view without a client sent none.
    EXPECT_EQ(requests_to("GET", "/pub/missionchains/Iron%20Challenge"), 1u);
    EXPECT_EQ(requests_to("GET", "/pub/missionchains/Lone%20Chain"), 1u);
}

TEST_F(MissionSkillViews, ChainGoneBeforeItsAnswerIsDropped) {
    // Holds the answers back long enough for the views to be destroyed while their requests are
    // still open.
    fake_.add_fault(
        Fault::delayed("GET", "/pub/missionchains/Iron%20Challenge", std::chrono::milliseconds(2000), 0));
    // Atomic because the observer may run on a thread other than the test's.
    std::atomic<int> answered{0};
    fake_.set_request_observer([&answered](const fake::RecordedRequest& request, int) {
        if (request.path.rfind("/pub/missionchains/", 0) == 0) ++answered;
    });
    {
        // The inner scope destroys all five views at its end, while their fetches are still under
        // way.
        std::vector<std::unique_ptr<ui::WikiDetailView>> views;
        for (int i = 0; i < 5; ++i)
            views.emplace_back(
                ui::make_detail_view("missionchains", view_args(record("missionchains", "Iron Challenge"))));
    }
    // Release each round of waiting answers until every worker has ended: on a
    // loaded machine a worker may also end on its connection's time-out before
    // the fake saw its request. The answers that came met no view.
    ASSERT_TRUE(wait_for([&] {
        // Called again on each poll, because one release frees only the answers waiting at that
        // moment and a slower worker may send its request later.
        fake_.release_delayed();
        const auto threads = active_threads();
        return std::none_of(threads.begin(), threads.end(),
                            [](const ThreadInfo& info) { return info.name == "chain-detail"; });
    }));
    // Without at least one request seen, the test would pass without having tried a late answer.
    EXPECT_GT(answered.load(), 0);
    // Runs whatever the workers queued for the main thread, so a late result that still reached
    // for a destroyed view would do so inside this test.
    QCoreApplication::processEvents();
}

TEST_F(MissionSkillViews, ProfessionAndSkillTables) {
    auto profession = make_view("professions", "professions", "Ranger");
    auto* components = profession->findChild<ui::SectionTable*>(QStringLiteral("Skill Components"));
    ASSERT_NE(components, nullptr);
    // The cells are awaited before they are read, since the table may not show its rows at once.
    ASSERT_TRUE(wait_for([&] { return displayed_column(*components, 1).size() == 3; }));
    // The weights add up to 100, so each share equals its weight: 30 of 100 gives 30.0% in the
    // next column.
    EXPECT_EQ(displayed_column(*components, 1), (std::vector<std::string>{"50", "30", "20"}));
    EXPECT_EQ(displayed_column(*components, 2), (std::vector<std::string>{"50.0%", "30.0%", "20.0%"}));
    EXPECT_EQ(activate_all(*profession, "Skill Components")[1], (Json{{"Name", "Dodge"}, {"Type", "Skill"}}));
    EXPECT_EQ(activate_all(*profession, "Skill Unlocks")[0],
              (Json{{"Name", "Secret Sense"}, {"Type", "Skill"}}));

    auto skill = make_view("skills", "skills", "Anatomy");
    EXPECT_EQ(activate_all(*skill, "Affected Professions"),
              (std::vector<Json>{{{"Name", "Doctor"}, {"Type", "Profession"}},
                                 {{"Name", "Ranger"}, {"Type", "Profession"}}}));
    EXPECT_EQ(activate_all(*skill, "Unlocked By"),
              (std::vector<Json>{{{"Name", "Doctor"}, {"Type", "Profession"}}}));

    auto dodge = make_view("skills", "skills", "Dodge");
    const auto lines = dump_view(*dodge);
    // A skill that gives no health keeps its headline figure as "N/A" but has no row in the Health
    // Points card, which the prefix check below confirms.
    EXPECT_TRUE(has(lines, "tier1|Points/HP|N/A"));
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("Health Points|", 0) == 0; }));
}

TEST_F(MissionSkillViews, PicturesOfTheirKinds) {
    // The picture path uses the singular kind and the record's id, so "missions" is fetched from
    // /api/img/mission/.
    expect_pictures({{"missions", "missions", "Feffoid Hunt", "/api/img/mission/801"},
                     {"missionchains", "missionchains", "Iron Challenge", "/api/img/missionchain/852"},
                     {"professions", "professions", "Ranger", "/api/img/profession/21"},
                     {"skills", "skills", "Anatomy", "/api/img/skill/1"}});
}

}  // namespace
}  // namespace vardant::test
