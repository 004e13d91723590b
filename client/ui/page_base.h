#pragma once
// What a page of the main window may offer the window: its inner view as a
// sub-state for the back/forward history, its scroll offset, and a clean-up at
// shutdown. Every operation does nothing by default, so a page overrides only
// what it has; a page that is not a PageBase offers nothing at all.
//
// Sub-states are compared by value (QVariant equality): the wiki's path as a
// QStringList, the dashboard's null or "article", the skills page's QVariantMap.
// GUI thread only.
#include "client/core/json.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace vardant::ui {

class PageBase : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Restores the inner view of a history point; called also with a null state.
    virtual void set_sub_state(const QVariant& sub_state);
    virtual int get_scroll_position() const;
    virtual void set_scroll_position(int offset);
    // Stops the page's timers and threads; called once at shutdown.
    virtual void cleanup();

signals:
    // The page's new sub-state after the user moved inside it.
    void navigation_changed(const QVariant& sub_state);
};

// The calls other views make into the wiki page; found with dynamic_cast.
class WikiNavigation {
public:
    virtual ~WikiNavigation() = default;
    // `path`: category, optional sub-category, then an entity name.
    virtual void navigate_to(const QStringList& path) = 0;
    // `results`: the ranked list of search records.
    virtual void show_search_results(const QString& query, const Json& results) = 0;
};

// The call other views make into the maps page; found with dynamic_cast.
class MapsNavigation {
public:
    virtual ~MapsNavigation() = default;
    // `location_id` as the service gives it (number or text).
    virtual void navigate_to_location(const QString& planet_name, const Json& location_id) = 0;
};

}  // namespace vardant::ui
