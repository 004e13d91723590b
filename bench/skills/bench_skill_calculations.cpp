// The skill calculations the Skills page runs on the GUI thread at every
// redraw, and the skill files. Targets (no test asserts them):
// calculate_all_profession_levels for 100 professions x 40 skills with 165
// held values <= 1 ms; get_skill_badges for 165 skills <= 2 ms per grid. The
// file figures and Mark Complete's comparison of a full scan (165 readings
// against 165 held values) are figures only.
#include <benchmark/benchmark.h>

#include <string>

#include "client/ocr/scan_records.h"
#include "client/skills/skill_calculations.h"
#include "client/skills/skill_data_manager.h"
#include "client/skills/skill_files.h"

namespace {

using namespace vardant;
using namespace vardant::skills;

// The generators below all name skills by index through skill_name, so metadata, held values,
// professions and readings refer to the same 165 skills. A name spelled another way in one of them
// would find no partner in the others.
constexpr int kSkills = 165;
constexpr int kProfessions = 100;
constexpr int kSkillsPerProfession = 40;

std::string skill_name(int i) { return "Skill number " + std::to_string(i); }

const SkillEntries& metadata() {
    // Built once, on the first call, and then shared by reference, so the benchmarks must not pay
    // for it again or change it.
    static const SkillEntries entries = [] {
        SkillEntries list;
        const char* professions[] = {"Evader",        "Dodger",       "Jammer",
                                     "Animal Looter", "Robot Looter", "Mutant Looter"};
        for (int i = 0; i < kSkills; ++i) {
            SkillEntry entry;
            entry.name = skill_name(i);
            entry.category = i % 10 == 0 ? "Attributes" : "Combat";
            entry.hp_increase = (i * 37) % 900;
            // Eight professions per skill: p 0 to 5 rotates through all six fixed names, and p 6
            // and 7 add two numbered ones. Skill 1 starts at "Dodger" and ends with "Profession
            // 13" and "Profession 14". Weights run from 0.0 to 0.9, so some are zero.
            for (int p = 0; p < 8; ++p) {
                std::string name =
                    p < 6 ? professions[(i + p) % 6] : "Profession " + std::to_string((i * 7 + p) % 100);
                entry.professions.push_back(WeightedName{name, Json(((i + p) % 10) / 10.0)});
            }
            list.push_back(std::move(entry));
        }
        return list;
    }();
    return entries;
}

SkillValues values() {
    SkillValues held;
    // Distinct values, from 100 for skill 0 to 100 + 164 * 13.37 = 2292.68 for the last.
    for (int i = 0; i < kSkills; ++i) held[skill_name(i)] = 100.0 + i * 13.37;
    return held;
}

void BM_calculate_all_profession_levels(benchmark::State& state) {
    ProfessionEntries professions;
    for (int p = 0; p < kProfessions; ++p) {
        ProfessionEntry entry;
        entry.name = "Profession " + std::to_string(p);
        for (int s = 0; s < kSkillsPerProfession; ++s) {
            // Each profession starts three skills after the one before, so neighbours share 37 of
            // their 40. The modulo wraps the late ones: profession 99 takes skills 132 to 164,
            // then 0 to 6. As 40 is below 165, no profession lists a skill twice.
            entry.skills.push_back(WeightedName{skill_name((p * 3 + s) % kSkills), Json(s % 7 + 1)});
        }
        professions.push_back(std::move(entry));
    }
    SkillValues held = values();
    for (auto _ : state)
        benchmark::DoNotOptimize(calculate_all_profession_levels(held, professions, &metadata()));
}
BENCHMARK(BM_calculate_all_profession_levels)->Unit(benchmark::kMicrosecond);

void BM_get_skill_badges_for_a_grid(benchmark::State& state) {
    for (auto _ : state) {
        // One iteration covers all 165 skills, so the reported time is per grid, not per skill.
        for (int i = 0; i < kSkills; ++i)
            benchmark::DoNotOptimize(get_skill_badges(skill_name(i), metadata()));
    }
}
BENCHMARK(BM_get_skill_badges_for_a_grid)->Unit(benchmark::kMicrosecond);

void BM_export_and_import_csv(benchmark::State& state) {
    SkillValues held = values();
    for (auto _ : state) {
        // Writing and parsing are timed together, in memory; the file name passed on matches the
        // format written.
        std::string text = skill_file_text(held, SkillFileFormat::csv);
        benchmark::DoNotOptimize(parse_skill_file(text, "skills.csv"));
    }
}
BENCHMARK(BM_export_and_import_csv)->Unit(benchmark::kMicrosecond);

void BM_export_and_import_json(benchmark::State& state) {
    SkillValues held = values();
    for (auto _ : state) {
        std::string text = skill_file_text(held, SkillFileFormat::json);
        benchmark::DoNotOptimize(parse_skill_file(text, "skills.json"));
    }
}
BENCHMARK(BM_export_and_import_json)->Unit(benchmark::kMicrosecond);

// Every skill read: a third unchanged, a third higher, a third lower.
void BM_sync_scan_results_165(benchmark::State& state) {
    SkillDataManager manager(nullptr);
    const SkillValues held = values();
    // The manager starts from the same values the readings are derived from, so they differ only
    // by the offset below.
    manager.apply_imported_values(held);
    std::vector<ocr::SkillReading> readings;
    for (const auto& [name, points] : held) {
        ocr::SkillReading reading;
        reading.skill_name = name;
        // The size is read before the push, so it cycles through 0, 1, 2 and the offset through
        // -1, 0, +1: 55 readings of each kind.
        reading.current_points = points + static_cast<double>(readings.size() % 3) - 1.0;
        readings.push_back(std::move(reading));
    }
    for (auto _ : state) {
        ScanDelta delta = manager.sync_scan_results(readings);
        benchmark::DoNotOptimize(delta);
    }
}
BENCHMARK(BM_sync_scan_results_165)->Unit(benchmark::kMicrosecond);

}  // namespace
