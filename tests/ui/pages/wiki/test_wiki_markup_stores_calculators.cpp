// The construction calculator over the blueprint store: the worked costs,
// what a save writes and sends, and the account's copy while signed in.
#include <QDoubleSpinBox>
#include <nlohmann/json.hpp>

#include "client/data/markup_stores.h"
#include "client/platform/file_system.h"
#include "client/ui/pages/wiki/materials_widget.h"
#include "tests/ui/pages/wiki/item_view_test_support.h"

namespace vardant::test {
namespace {

using ui::MaterialsWidget;

// Each test seeds the local store or the account, builds a calculator, sets markups through its
// spin boxes and reads back the rows, the footer, the file and the account. Saves land some time
// after an edit, so the tests poll the file or the account before comparing whole dumps. A
// calculator with a client must first report store_loaded(), because its starting markups depend
// on the account's answer. Calculators made without a client work from the file alone.
const char* kMaterials = R"([
    {"Item": {"Name": "Animal Oil Residue", "Properties": {"Economy": {"MaxTT": 0.01}}}, "Amount": 10},
    {"Item": {"Name": "Iron Ingot", "Properties": {"Economy": {"MaxTT": 1.0}}}, "Amount": 5}])";

class WikiConstructionCalculator : public ItemViewTest {
protected:
    std::unique_ptr<MaterialsWidget> calculator(std::shared_ptr<api::VardantClient> client,
                                                const char* materials = kMaterials) {
        auto widget =
            std::make_unique<MaterialsWidget>(Json::parse(materials), std::move(client), fast_timing());
        widget->resize(800, 300);
        widget->show();
        return widget;
    }
    // Creates the parent folder first, since the store may not exist yet in the test's directory.
    // Must run before the calculator that is to read it is built.
    void write_store(std::string_view text) {
        std::filesystem::create_directories(data::LOCAL_BP_MARKUPS_PATH().parent_path());
        platform::write_file_atomically(data::LOCAL_BP_MARKUPS_PATH(), text);
    }
    Json file() { return stored(data::LOCAL_BP_MARKUPS_PATH()); }
    // Null while the account has no value under the key, which is how a test tells "no key" from
    // an empty object.
    Json account() { return account_value(std::string(data::BP_PREF_KEY)); }
    static std::vector<std::string> rows(const MaterialsWidget& widget) {
        return joined_rows(widget.row_texts());
    }
    static std::string footer(const MaterialsWidget& widget) { return joined_cells(widget.footer_texts()); }
};

TEST_F(WikiConstructionCalculator, WorkedCostsAndWhatASaveWrites) {
    write_store(R"({"Iron Ingot": 150, "Oil": "x"})");
    auto widget = calculator(nullptr);
    // A material with no stored markup counts at 100%: 10 x 0.01 = 0.10. Iron Ingot is 5 x 1.0 =
    // 5.00, and at 150% it costs 7.50.
    EXPECT_EQ(rows(*widget), (std::vector<std::string>{"Animal Oil Residue|10|0.1000|100.00%|0.10",
                                                       "Iron Ingot|5|5.0000|150.00%|7.50"}));
    // Base cost, markup on top, and their sum: 0.10 + 5.00 = 5.10, then 7.60 - 5.10 = 2.50.
    EXPECT_EQ(footer(*widget), "5.10 PED|2.50 PED|7.60 PED");

    widget->markup_box(0)->setValue(120.0);
    ASSERT_TRUE(wait_for([&] { return file().contains("Animal Oil Residue"); }));
    // The save writes the valid markups as decimals, so 150 returns as 150.0, and the entry "Oil"
    // with its text value is dropped.
    EXPECT_EQ(file().dump(), R"({"Animal Oil Residue":120.0,"Iron Ingot":150.0})");
    widget->markup_box(1)->setValue(100.0);
    // 100% is the default and is not stored: setting it removes the entry instead of writing
    // 100.0.
    ASSERT_TRUE(wait_for([&] { return !file().contains("Iron Ingot"); }));
    // Only the oil still adds markup: 0.10 x 1.20 = 0.12, so 0.02 on top of 5.10.
    EXPECT_EQ(footer(*widget), "5.10 PED|0.02 PED|5.12 PED");

    // A markup set here shows in every blueprint that uses the material.
    auto other = calculator(nullptr, R"([{"Item": {"Name": "Animal Oil Residue"}, "Amount": 1},
                                         {"Item": {"Name": "Animal Oil Residue"}, "Amount": 2}])");
    EXPECT_EQ(other->markup_box(0)->text(), "120.00%");
    EXPECT_EQ(other->markup_box(1)->text(), "120.00%");
    other->markup_box(0)->setValue(130.0);
    // Two rows of one material read the same stored value when built, but an edit in one row does
    // not move the other row's box.
    EXPECT_EQ(other->markup_box(1)->text(), "120.00%");

    const auto empty = calculator(nullptr, "[]");
    // With no materials no table is built, so callers of table() must expect null.
    EXPECT_EQ(empty->table(), nullptr);
}

TEST_F(WikiConstructionCalculator, BurstOfChangesSendsOnePut) {
    auto widget = calculator(site_);
    ASSERT_TRUE(wait_for([&] { return widget->store_loaded(); }));
    // The values are set back to back with no wait between them, so they fall into one pending
    // save that carries the last value.
    for (double value : {101.0, 102.0, 103.0, 104.0, 105.0}) widget->markup_box(1)->setValue(value);
    ASSERT_TRUE(wait_for([&] { return account().dump() == R"({"Iron Ingot":105.0})"; })) << account().dump();
    EXPECT_EQ(requests_to("PUT", "/api/users/preferences"), 1u);
    EXPECT_EQ(file().dump(), R"({"Iron Ingot":105.0})");
}

TEST_F(WikiConstructionCalculator, AccountKeyWinsOverTheFile) {
    write_store(R"({"Iron Ingot": 150})");
    // Without the key, the file is used and the save creates the key.
    auto from_file = calculator(site_);
    ASSERT_TRUE(wait_for([&] { return from_file->store_loaded(); }));
    EXPECT_EQ(from_file->markup_box(1)->text(), "150.00%");
    from_file->markup_box(0)->setValue(110.0);
    ASSERT_TRUE(wait_for([&] { return !account().is_null(); }));
    // A save sends the whole set of markups, so the 150 that came from the file reaches the
    // account along with the edited 110.
    EXPECT_EQ(account().dump(), R"({"Animal Oil Residue":110.0,"Iron Ingot":150.0})");

    // An empty account value wins as well, and the next save rewrites the file.
    ASSERT_TRUE(site_->save_preference(std::string(data::BP_PREF_KEY), Json::object()));
    auto from_account = calculator(site_);
    ASSERT_TRUE(wait_for([&] { return from_account->store_loaded(); }));
    // The file still holds 150 here, so 100.00% can only come from the empty account value.
    EXPECT_EQ(from_account->markup_box(1)->text(), "100.00%");
    from_account->markup_box(1)->setValue(140.0);
    // The file is written before the account, so the account's copy is awaited.
    ASSERT_TRUE(wait_for([&] { return account().dump() == R"({"Iron Ingot":140.0})"; })) << account().dump();
    // The old 110 and 150 are gone: the file is replaced by the account-based set, not merged with
    // it.
    EXPECT_EQ(file().dump(), R"({"Iron Ingot":140.0})");
}

}  // namespace
}  // namespace vardant::test
