/*
 * Lays out an item's page in one pass on the GUI thread, then fills its last two sections from a
 * worker. build_item_layout adds the widgets in the order they are shown, puts both sections into
 * their loading state, connects the loaded signals and starts the fetch last. The worker posts
 * each answer back to the GUI thread as a signal on the view, and fill then sets the section's
 * content.
 */
#include "client/ui/pages/wiki/item_view_layout.h"

#include <nlohmann/json.hpp>

#include "client/api/data_client.h"
#include "client/core/json_text.h"
#include "client/core/thread.h"
#include "client/data/wiki_links.h"
#include "client/data/wiki_record.h"
#include "client/ui/gui_post.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/section_tables.h"

namespace vardant::ui {

void ItemDetailView::build_item_layout(ItemViewLayout layout) {
    const Json& record = item();
    const std::string name = data::get_item_name(record);
    const QString shown = QString::fromStdString(name);
    // Kept as a member because fill reads it after `layout` has gone out of scope.
    exchange_type_ = layout.exchange_type;

    add_image_placeholder(shown);
    const Json& id = data::deep_get(record, "Id");
    if (!id.is_null() && !args().vardant_base_url.empty() && !layout.image_kind.empty()) {
        load_image_async(args().vardant_base_url + "/api/img/" + layout.image_kind + "/" + fancy_text(id));
    }

    std::vector<QWidget*> subtitle_widgets;
    // The badge is pushed first, so it comes before the subtitle texts in the list given to the
    // title.
    if (shows_title_badge(layout.badge)) subtitle_widgets.push_back(make_badge(layout.badge));
    for (const auto& text : shown_subtitles(layout.subtitles))
        subtitle_widgets.push_back(make_subtitle_text(text));
    add_infobox_title(shown, subtitle_widgets);

    if (!layout.tier1.empty()) {
        auto* headline = new InfoboxSection({}, true, infobox());
        for (const auto& [label, value] : layout.tier1)
            headline->add_row(new Tier1StatRow(label, value, headline));
        add_section(headline);
    }
    // The cards were made in the infobox before the headline: listed after it,
    // as they are shown.
    for (auto* section : layout.sections) {
        add_section(section);
        // raise() moves a widget to the end of its parent's child list. With cards A and B made
        // before headline H, the children A, B, H end up as H, A, B.
        section->raise();
    }

    const Json& description = data::deep_get(record, "Properties", "Description");
    set_description_html(description.is_string() ? QString::fromStdString(description.get<std::string>())
                                                 : QString());

    for (QWidget* article : layout.articles) add_article_section(article);
    acquisition_ = new DataSection(QStringLiteral("Acquisition"), {}, true, this);
    acquisition_->set_loading();
    add_article_section(acquisition_);
    usage_ = new DataSection(QStringLiteral("Usage"), {}, true, this);
    usage_->set_loading();
    add_article_section(usage_);

    // Both sections are filled through signals, so emitting one with an answer fills its section
    // just as the worker does. The flag picks which content builder fill uses.
    connect(this, &ItemDetailView::acquisition_loaded, this,
            [this](const Json& answer) { fill(acquisition_, answer, true); });
    connect(this, &ItemDetailView::usage_loaded, this,
            [this](const Json& answer) { fill(usage_, answer, false); });
    // Without a client or a name there is nothing to ask, and no thread is started.
    if (args().data_client && !name.empty()) start_fetch(name, layout.fetch_thread);
}

void ItemDetailView::start_fetch(const std::string& name, const std::string& thread_name) {
    // The lambda gets its own copy of the client, so the worker never reads args() of a view that
    // may already be gone.
    auto client = args().data_client;
    // A QPointer turns null when the view is destroyed. The worker only passes it on to
    // post_to_gui and does not dereference it.
    QPointer<ItemDetailView> self(this);
    start_thread(
        thread_name,
        [client, name, self] {
            const api::SharedJson acquisition = client->get_acquisition(name);
            // The posted call captures the shared answer by value, which keeps it alive until the
            // signal has been handled.
            post_to_gui(self,
                        [acquisition](ItemDetailView& view) { emit view.acquisition_loaded(*acquisition); });
            // Asked after the first answer is posted, so Acquisition does not wait for this call.
            const api::SharedJson usage = client->get_usage(name);
            post_to_gui(self, [usage](ItemDetailView& view) { emit view.usage_loaded(*usage); });
        },
        true);
}

void ItemDetailView::fill(DataSection* section, const Json& answer, bool acquisition) {
    SectionLinks links;
    links.exchange_link = data::exchange_url(item(), args().vardant_base_url, exchange_type_);
    // Without a base address the content gets no exchange link, whatever exchange_url returned.
    if (args().vardant_base_url.empty()) links.exchange_link.reset();
    links.on_navigate = [this](const Json& entity) { emit entity_navigate(entity); };
    links.url_opener = args().url_opener;
    section->set_content(acquisition ? build_acquisition_content(answer, links, section->body())
                                     : build_usage_content(answer, links, section->body()));
}

}  // namespace vardant::ui
