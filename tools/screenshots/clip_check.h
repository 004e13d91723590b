#pragma once
// The clipping check: while a shot is rendered, every widget drawn into the
// picture is looked at, and every text that does not fit its rectangle is
// reported: labels (a word-wrapped one when it is lower than its height for
// its width), buttons, check boxes, combo boxes, tabs, header sections and the cells of
// item views. A text the widget elides on purpose counts as clipped only when
// the whole text is not its tooltip (for a cell: the model's tooltip).
//
// Only grabs count: what a shot shows, not what a window showed on the way.
// A grabbed widget is looked at with all its shown children, those scrolled
// out of sight too. GUI thread only.
#include <QObject>
#include <QString>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/core/json.h"

class QWidget;

namespace vardant::tools {

struct ClippedText {
    QString widget_class;
    QString object_name;
    // From the window down: "Class#objectName" or "Class[index among its siblings]".
    QString path;
    QString text;
    // What did not fit, e.g. "needs 57 px, has 40".
    QString why;

    auto key() const { return std::tie(path, text, why); }
    bool operator<(const ClippedText& other) const { return key() < other.key(); }
};

// The clipped texts the widget itself shows (not its children's).
std::vector<ClippedText> clipped_texts(const QWidget& widget);

class ClipCheck : public QObject {
public:
    // Watches every paint of the application while it lives.
    ClipCheck();
    ~ClipCheck() override;

    void begin_shot(const std::string& name);
    // The clipped texts of the shot begun last.
    std::vector<ClippedText> end_shot();
    // {shot: [{"class", "object", "path", "text", "why"}]}, the shots with clipped texts only.
    Json record() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string shot_;
    std::set<ClippedText> current_;
    // The widgets looked at in this shot.
    std::set<const QWidget*> checked_;
    std::map<std::string, std::set<ClippedText>> shots_;
};

}  // namespace vardant::tools
