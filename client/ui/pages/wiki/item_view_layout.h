#pragma once
// The layout every wiki item view shares: picture, title with badge, the
// headline and stat cards, the description, the view's own article sections,
// then "Acquisition" and "Usage", filled by one worker thread that asks the
// data client for both, acquisition first. GUI thread; the worker holds the
// data client, never the view.
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/pages/wiki/detail_view.h"

namespace vardant::ui {

class DataSection;
class InfoboxSection;

struct ItemViewLayout {
    std::string image_kind;                          // "{base}/api/img/{kind}/{Id}"; empty: no picture
    QString badge;                                   // empty or "-": none
    std::vector<QString> subtitles;                  // "·" separates the texts around it
    std::vector<std::pair<QString, QString>> tier1;  // empty: no headline card
    std::vector<InfoboxSection*> sections;           // stat cards, in order
    std::vector<QWidget*> articles;                  // before Acquisition
    std::string exchange_type;                       // empty: the record's own Type
    std::string fetch_thread;                        // the worker's name
};

class ItemDetailView : public WikiDetailView {
    Q_OBJECT
public:
    using WikiDetailView::WikiDetailView;

    DataSection* acquisition_section() const { return acquisition_; }

signals:
    void acquisition_loaded(const vardant::Json& data);
    void usage_loaded(const vardant::Json& data);

protected:
    void build_item_layout(ItemViewLayout layout);

private:
    void start_fetch(const std::string& name, const std::string& thread_name);
    void fill(DataSection* section, const Json& data, bool acquisition);

    std::string exchange_type_;
    DataSection* acquisition_ = nullptr;
    DataSection* usage_ = nullptr;
};

}  // namespace vardant::ui
