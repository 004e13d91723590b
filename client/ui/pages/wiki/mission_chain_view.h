#pragma once
// The detail view of one mission chain. The chain list holds only its name
// and properties, so the view shows loading states and fetches the full
// chain on the "chain-detail" worker, which holds the data client and the
// name, never the view: the reply comes back through the posting rule and
// is dropped when the view is gone. Filled once; no retry.
#include "client/ui/pages/wiki/info_detail_view.h"

namespace vardant::ui {

class DataSection;
class StatRow;

class MissionChainDetailView : public InfoDetailView {
    Q_OBJECT
public:
    explicit MissionChainDetailView(DetailViewArgs args, QWidget* parent = nullptr);

    bool filled() const { return filled_; }

signals:
    // The full chain (an empty map when the service had none), on the GUI thread.
    void chain_detail_loaded(const vardant::Json& chain);

private:
    void build();
    void fill(const Json& chain);
    void fill_empty();

    StatRow* missions_row_ = nullptr;
    DataSection* missions_ = nullptr;
    DataSection* dependencies_ = nullptr;
    bool filled_ = false;
};

}  // namespace vardant::ui
