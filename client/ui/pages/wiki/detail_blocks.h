#pragma once
// The building blocks of the wiki's detail views: stat rows, the headline
// and stat cards of the infobox, collapsible article cards, the picture
// placeholder and the small labels. GUI thread only. Each block keeps the
// texts it shows readable through accessors, so tests and the view dump read
// what the user sees.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

class QVBoxLayout;

namespace vardant::ui {

struct StatRowOptions {
    bool highlight = false;
    bool muted_value = false;
    bool toggleable = false;
    bool indent = false;
    std::optional<QString> label_color{};
    // {Name, Type}: the row links to that entity.
    std::optional<Json> entity{};
};

class StatRow : public QFrame {
    Q_OBJECT
public:
    StatRow(const QString& label, const QString& value, StatRowOptions options = {},
            QWidget* parent = nullptr);
    void set_value(const QString& text);
    void set_label(const QString& text);
    QString label_text() const;
    QString value_text() const;
    const std::optional<Json>& entity() const { return options_.entity; }

signals:
    void clicked();
    void entity_clicked(const vardant::Json& entity);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    StatRowOptions options_;
    QLabel* label_ = nullptr;
    QLabel* value_ = nullptr;
};

class Tier1StatRow : public QFrame {
    Q_OBJECT
public:
    Tier1StatRow(const QString& label, const QString& value, QWidget* parent = nullptr);
    QString label_text() const { return label_text_; }
    QString value_text() const;

private:
    QString label_text_;
    QLabel* value_ = nullptr;
};

// A card of the infobox: a headline card (tier1) paints the blue gradient.
class InfoboxSection : public QFrame {
    Q_OBJECT
public:
    explicit InfoboxSection(const QString& title = {}, bool tier1 = false, QWidget* parent = nullptr);
    void add_row(QWidget* row);
    // A stat row made in this card and added: a row made elsewhere and moved
    // in would be restyled whole under the card's style sheets.
    StatRow* add_stat_row(const QString& label, const QString& value, const StatRowOptions& options = {});
    void add_widget(QWidget* widget);
    bool is_tier1() const { return tier1_; }
    const QString& title() const { return title_; }
    const std::vector<QWidget*>& rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    bool tier1_;
    QVBoxLayout* layout_ = nullptr;
    std::vector<QWidget*> rows_;
};

// A collapsible article card below the description.
class DataSection : public QFrame {
    Q_OBJECT
public:
    explicit DataSection(const QString& title, const QString& subtitle = {}, bool expanded = true,
                         QWidget* parent = nullptr);
    void toggle();
    void set_subtitle(const QString& text);
    void set_loading();
    // Replaces the body's widgets with `widget`.
    void set_content(QWidget* widget);
    bool expanded() const { return expanded_; }
    const QString& title() const { return title_; }
    QWidget* header() const { return header_; }
    QWidget* body() const { return body_; }
    QLabel* subtitle_label() const { return subtitle_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QString title_;
    bool expanded_;
    QWidget* header_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* chevron_ = nullptr;
    QFrame* separator_ = nullptr;
    QWidget* body_ = nullptr;
};

class ImagePlaceholder : public QLabel {
    Q_OBJECT
public:
    explicit ImagePlaceholder(const QString& text, int size = 160, QWidget* parent = nullptr);
    // Shows the picture scaled to fit, replacing the text.
    void show_picture(const QImage& image);
    bool has_picture() const { return has_picture_; }

private:
    int size_;
    bool has_picture_ = false;
};

// The bars of one damage spread (type → value), largest filling its track.
class MobDamageGridWidget : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QString type;
        int fill = 0;    // layout stretch of the coloured part
        int spacer = 0;  // layout stretch of the empty rest (0: none)
        QString value;   // "{value:.1f}%"
    };
    explicit MobDamageGridWidget(const Json& damage_spread, const QString& label = {},
                                 QWidget* parent = nullptr);
    const std::vector<Bar>& bars() const { return bars_; }

private:
    std::vector<Bar> bars_;
};

// Defence values by type with their total; texts for no map or no defence.
class DefenseBreakdownWidget : public QWidget {
    Q_OBJECT
public:
    explicit DefenseBreakdownWidget(const Json& defense, QWidget* parent = nullptr);
};

// "/wp [planet, lon, lat, alt, name]", copied to the clipboard on a click.
class WaypointCopyButton : public QPushButton {
    Q_OBJECT
public:
    WaypointCopyButton(const QString& planet, const Json& coords, const QString& name,
                       std::chrono::milliseconds restore = std::chrono::milliseconds(2000),
                       QWidget* parent = nullptr);
    const QString& waypoint() const { return waypoint_; }

private:
    void copy();
    void set_copied_look(bool copied);

    QString waypoint_;
    std::chrono::milliseconds restore_;
};

QLabel* section_title_label(const QString& text);
QLabel* no_data_label(const QString& text);
// A muted heading inside a stat card ("On Equip", "2-Piece Bonus").
QLabel* sub_heading_label(const QString& text);

}  // namespace vardant::ui
