#pragma once
// The base of every wiki detail view: an infobox card (picture, title and
// badges, edit button, headline card, stat cards), the entity's description
// and the article sections below. A subclass's constructor ends with its
// build(). GUI thread; only the picture download runs on a worker ("img-load"),
// which holds no widget and hands the bytes back through the posting rule, so
// a picture that arrives after the view is gone is dropped.
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/ui/pages/wiki/wiki_timing.h"

class QHBoxLayout;
class QTextBrowser;
class QVBoxLayout;
class QToolButton;

namespace vardant::api {
class DataClient;
class HttpClient;
class VardantClient;
}  // namespace vardant::api

namespace vardant::platform {
class UrlOpener;
}

namespace vardant::ui {

class ImagePlaceholder;
class InfoboxSection;
class StatRow;
struct StatRowOptions;

// Pictures larger than this are not read to the end.
inline constexpr size_t PICTURE_MAX_BYTES = 10 * 1024 * 1024;

struct DetailViewArgs {
    Json item;
    std::string vardant_base_url;  // empty: no picture, no exchange link
    std::shared_ptr<api::DataClient> data_client;
    std::shared_ptr<api::VardantClient> vardant_client;
    std::string page_type_id;
    platform::UrlOpener* url_opener = nullptr;  // links open nowhere without one
    std::shared_ptr<api::HttpClient> pictures;  // one per page; no pictures without one
    WikiTiming timing;
};

// The title line leaves out a missing value ("-" or empty) instead of showing
// it, and a "·" that no longer stands between two texts.
bool shows_title_badge(const QString& badge);
std::vector<QString> shown_subtitles(const std::vector<QString>& subtitles);

class WikiDetailView : public QWidget {
    Q_OBJECT
public:
    static constexpr int IMAGE_SIZE = 100;
    static constexpr int TIER1_WIDTH = 220;
    static constexpr int SECTION_MAX_WIDTH = 400;

    explicit WikiDetailView(DetailViewArgs args, QWidget* parent = nullptr);
    ~WikiDetailView() override;

    // Adds the "Edit on website" button between the title and the headline card.
    void set_edit_url(const std::string& url);

    const Json& item() const { return args_.item; }
    QWidget* infobox() const { return infobox_; }
    QHBoxLayout* header_row() const { return header_row_; }
    QTextBrowser* description_box() const { return description_; }
    ImagePlaceholder* image_label() const { return image_label_; }
    // True from a picture download's start until picture_finished.
    bool picture_loading() const { return picture_loading_; }
    QToolButton* edit_button() const { return edit_button_; }
    // Article sections in order.
    const std::vector<QWidget*>& article_sections() const { return articles_; }

signals:
    void entity_navigate(const vardant::Json& entity);
    // After a picture download ended: true when the picture replaced the placeholder.
    void picture_finished(bool shown);

protected:
    void resizeEvent(QResizeEvent* event) override;

    void add_image_placeholder(const QString& text);
    void load_image_async(const std::string& url);
    QWidget* make_badge(const QString& text);
    QWidget* make_subtitle_text(const QString& text);
    void add_infobox_title(const QString& name, const std::vector<QWidget*>& subtitle_widgets = {});
    void add_section(InfoboxSection* section);
    StatRow* linked_stat_row(const QString& label, const QString& value, const std::string& entity_type,
                             const StatRowOptions& options, QWidget* parent = nullptr);
    void set_description_html(const QString& html);
    void add_article_section(QWidget* widget);

    const DetailViewArgs& args() const { return args_; }

private:
    void show_picture_bytes(const std::string& bytes);
    void fit_description();

    DetailViewArgs args_;
    QVBoxLayout* main_column_ = nullptr;
    QWidget* infobox_ = nullptr;
    QHBoxLayout* header_row_ = nullptr;
    QHBoxLayout* sections_row_ = nullptr;
    QTextBrowser* description_ = nullptr;
    ImagePlaceholder* image_label_ = nullptr;
    bool picture_loading_ = false;
    QToolButton* edit_button_ = nullptr;
    std::vector<QWidget*> articles_;
};

}  // namespace vardant::ui
