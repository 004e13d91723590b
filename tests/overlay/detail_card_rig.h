/*
 * ItemOverlayService brings up the service, the settings and the data client in that order, and
 * open() builds a card on them. The card fetches on its own threads, so a test calls wait_loaded()
 * before it looks at anything. page_content() then picks the content of one tab and dump_details()
 * flattens it: walk() and walk_layout() call each other down the layout tree and emit text
 * wherever an object name is recognised.
 */
#pragma once
// The item detail card's test rig: the card's fixtures served by an
// in-process fake, settings whose bases point at it, a data client on a
// private cache folder, and a reader that turns a page back into text lines.
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/thread.h"
#include "client/overlay/item_card/detail_overlay.h"
#include "client/overlay/item_card/detail_rows.h"
#include "client/platform/fake/recording_url_opener.h"
#include "tests/fake_service/fake_service.h"
#include "tests/overlay/overlay_waits.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

// A function because `fake` is built by a member initialiser, where the options must already be
// filled in.
inline fake::FakeServiceOptions item_overlay_fixtures() {
    fake::FakeServiceOptions options;
    options.fixtures_dir = fixture_path("itemoverlay/service");
    return options;
}

// Members are initialised in the order they stand and destroyed in reverse, so the folders come
// before what uses them.
struct ItemOverlayService {
    ScopedHome home{"vardant-itemoverlay"};
    TempDir cache{"vardant-itemoverlay-cache"};
    fake::FakeService fake{item_overlay_fixtures()};
    AppConfig config;
    std::shared_ptr<api::DataClient> data_client;
    // Reads `cache`, which therefore has to stay above it. This only forms the path; no file is
    // written here.
    std::filesystem::path config_path = cache.path() / "config.json";
    platform::RecordingUrlOpener opener;

    ItemOverlayService() {
        fake.start();
        config.set_vardant_base_url(fake.site_base());
        config.set_api_base_url(fake.public_base());
        config.set_detail_overlay_position({100, 100});
        api::DataClientOptions options;
        options.cache_dir = cache.path();
        data_client = std::make_shared<api::DataClient>(config, options);
    }
    // Closed first, while the service can still answer it.
    ~ItemOverlayService() {
        data_client->close();
        fake.stop();
    }

    // Without a manager or site client the card works on the data client alone. The opener is
    // passed by address, so the card must not outlive this struct.
    overlay::item_card::DetailOverlayArgs args(Json reference,
                                               overlay::item_card::DetailCalculators calculators = {}) {
        return {.reference = std::move(reference),
                .config = config,
                .config_path = config_path,
                .data_client = data_client,
                .vardant_client = nullptr,
                .manager = nullptr,
                .url_opener = &opener,
                .calculators = std::move(calculators)};
    }
    std::unique_ptr<overlay::item_card::DetailOverlayWidget> open(
        Json reference, overlay::item_card::DetailCalculators calculators = {}) {
        return std::make_unique<overlay::item_card::DetailOverlayWidget>(
            args(std::move(reference), std::move(calculators)));
    }
    // Counts exact path matches whatever the method; a path never asked for gives 0.
    size_t requests_to(const std::string& path) const {
        const auto all = fake.requests();
        return static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path == path; }));
    }
};

// entity("Axe", "Weapon") gives {"Name": "Axe", "Type": "Weapon"}, the form args() takes as a
// reference.
inline Json entity(const std::string& name, const std::string& type) {
    return Json{{"Name", name}, {"Type", type}};
}

// True once no fetch thread of a card is alive.
inline bool card_fetches_done() {
    // Also true before a card has started its first fetch, so on its own it does not prove that
    // anything was loaded.
    const auto threads = active_threads();
    return std::none_of(threads.begin(), threads.end(), [](const ThreadInfo& t) {
        return t.alive && t.name.rfind("detail-overlay-", 0) == 0;
    });
}

// Null both for a tab without a page and for a scroll area without content; placeholder_of() and
// dump_details() accept that.
inline QWidget* page_content(const overlay::item_card::DetailOverlayWidget& card, const std::string& tab) {
    QScrollArea* area = card.page(tab);
    return area == nullptr ? nullptr : area->widget();
}

// A null content, a missing label and a label without text all come back as an empty string.
inline QString placeholder_of(QWidget* content) {
    if (content == nullptr) return {};
    auto* label = content->findChild<QLabel*>("detailPlaceholder");
    return label == nullptr ? QString() : label->text();
}

// Becomes true once the full record has arrived; false means kWaitMs ran out.
inline bool wait_loaded(const overlay::item_card::DetailOverlayWidget& card) {
    return QTest::qWaitFor([&] { return card.full_record().has_value(); }, kWaitMs);
}

namespace detail_dump {
// Declared ahead because walk_layout() calls it and it calls walk_layout().
inline void walk(QWidget* widget, std::vector<std::string>& out);
// Goes by layout position, so the lines come out in the order the page arranges them. Spacers hold
// neither a widget nor a layout and add nothing.
inline void walk_layout(QLayout* layout, std::vector<std::string>& out) {
    if (layout == nullptr) return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() != nullptr)
            walk(item->widget(), out);
        else if (item->layout() != nullptr)
            walk_layout(item->layout(), out);
    }
}
// Empty when the label is missing, so a row without one starts with "|".
inline std::string text_of(QWidget* parent, const char* name) {
    auto* label = parent->findChild<QLabel*>(name);
    return label == nullptr ? std::string() : label->text().toStdString();
}
// A recognised widget ends the descent, which keeps the labels inside a row from being listed a
// second time. Anything else is searched through its layout, and a widget without a layout adds
// nothing. Visibility is not checked.
inline void walk(QWidget* widget, std::vector<std::string>& out) {
    const QString name = widget->objectName();
    auto* label = qobject_cast<QLabel*>(widget);
    if (name == overlay::item_card::SECTION_NAME && label != nullptr) {
        out.push_back(label->text().toStdString());
    } else if (name == overlay::item_card::ROW_NAME || name == "detailBar") {
        std::string line = text_of(widget, overlay::item_card::ROW_LABEL_NAME);
        const auto values = widget->findChildren<QLabel*>(overlay::item_card::ROW_VALUE_NAME);
        // A row "Weight" with the values "1" and "2" becomes "Weight|1|2"; without values it
        // becomes "Weight|", so it still differs from a heading.
        if (values.isEmpty()) line += "|";
        for (QLabel* value : values) line += "|" + value->text().toStdString();
        out.push_back(line);
    } else if ((name == "detailCaption" || name == "detailPlaceholder") && label != nullptr) {
        out.push_back(label->text().toStdString());
    } else if (name == "detailBadge" && label != nullptr) {
        out.push_back("[" + label->text().toStdString() + "]");
    } else {
        walk_layout(widget->layout(), out);
    }
}
}  // namespace detail_dump

// One line per row of a page: "HEADING", "label|value" (more values: "|"
// between them), a caption or "[badge]".
inline std::vector<std::string> dump_details(QWidget* page) {
    // A null page gives an empty list.
    std::vector<std::string> out;
    if (page != nullptr) detail_dump::walk(page, out);
    return out;
}

}  // namespace vardant::test
