/*
 * Builds the whole dialog in one pass from a single enriched record. The title and the category
 * line come first, then a form whose rows appear in the order they are added, then the buttons.
 * The record is read during construction and not kept, so a later change to it does not reach an
 * open dialog. The dialog ends in one of two ways: the wiki button emits open_wiki and accepts,
 * while Close rejects.
 */
#include "client/ui/pages/inventory/item_detail_dialog.h"

#include "client/core/inventory_utils.h"
#include "client/core/numbers.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/inventory/inventory_view_logic.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vardant::ui {
namespace {

// A details value as plain text: texts as they are, numbers as the service wrote them.
std::optional<std::string> detail_text(const Json& details, const char* key) {
    // A details value that is no object, a missing key and a JSON null all give nothing, and the
    // caller then leaves the row out. An empty string is still a value and gets its row.
    if (!details.is_object()) return std::nullopt;
    const auto found = details.find(key);
    if (found == details.end() || found->is_null()) return std::nullopt;
    // dump() would keep the quotes around a string, so strings are taken out with get; a number
    // such as 2.5 is dumped as 2.5.
    return found->is_string() ? found->get<std::string>() : found->dump();
}

QLabel* plain_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    show_plain(label, text);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

ItemDetailDialog::ItemDetailDialog(const Json& enriched, QWidget* parent) : QDialog(parent) {
    const std::string name = string_member(enriched, "item_name");
    const std::string type =
        string_member(enriched, "_type").empty() ? "Unknown" : string_member(enriched, "_type");
    // The category is worked out from the raw type, not from the "Unknown" shown in its place, so
    // an item without a type reaches get_top_category as an empty string.
    const std::string category(inventory_utils::get_top_category(string_member(enriched, "_type")));
    // A record without the flag counts as absolute, which decides how both the markup and the
    // market price are written below.
    const bool absolute = enriched.value("_is_absolute", true);
    const auto id = optional_number_member(enriched, "item_id");
    // A missing id becomes 0, which the test before the wiki button takes as no catalogue item.
    const int item_id = id ? static_cast<int>(*id) : 0;

    setWindowTitle(name.empty() ? QStringLiteral("Item Details") : qs(name));
    setMinimumWidth(380);
    setStyleSheet(QStringLiteral("QDialog { background-color: %1; border: 1px solid %2; }")
                      .arg(QLatin1String(theme::SECONDARY), QLatin1String(theme::BORDER)));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    QLabel* title = plain_label(
        qs(name), QStringLiteral("color: %1; font-size: 16px;").arg(QLatin1String(theme::TEXT)), this);
    // The style sheet sets only colour and size, so the weight is put on the font.
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    title->setObjectName(QStringLiteral("itemName"));
    layout->addWidget(title);
    layout->addWidget(plain_label(
        qs(category + " — " + type),
        QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(theme::TEXT_MUTED)), this));

    auto* form = new QFormLayout();
    // The value label takes the caption, colon included, as its object name, so a lookup must ask
    // for "TT Value:" and not "TT Value". The accent changes the value's colour only.
    const auto row = [this, form](const char* label, const std::string& value, bool accent = false) {
        auto* key = new QLabel(QString::fromUtf8(label), this);
        key->setStyleSheet(
            QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(theme::TEXT_MUTED)));
        QLabel* shown = plain_label(qs(value),
                                    QStringLiteral("color: %1; font-size: 13px; font-weight: 500;")
                                        .arg(QLatin1String(accent ? theme::ACCENT : theme::TEXT)),
                                    this);
        shown->setObjectName(QString::fromUtf8(label));
        form->addRow(key, shown);
    };
    // What the service holds, 0 included; the lists' "1 for 0" is their count, not this.
    const auto quantity = optional_number_member(enriched, "quantity");
    // A record with no quantity shows 1. The cast cuts a fraction off, so 2.9 shows as 2.
    row("Quantity:", format_grouped(quantity ? static_cast<int64_t>(*quantity) : int64_t{1}));
    const auto tt = optional_number_member(enriched, "_tt_value");
    row("TT Value:", tt ? inventory_utils::format_ped(*tt) + " PED" : "N/A");
    // This row and the market row depend on separate members, so a record holding both shows both.
    const bool custom = optional_number_member(enriched, "_markup").has_value();
    if (custom)
        row("Custom Markup:",
            inventory_utils::format_markup(*optional_number_member(enriched, "_markup"), absolute), true);
    if (const auto market = optional_number_member(enriched, "_market_price"))
        row("Market Price:", inventory_utils::format_markup(*market, absolute));
    const std::string source = string_member(enriched, "_value_source");
    const auto total = optional_number_member(enriched, "_total_value");
    // Any source other than "custom" or "market", a missing one included, is labelled as TT. The
    // suffix is used only with a total; without one the row reads "N/A".
    const std::string suffix = source == "custom" ? " (custom)" : source == "market" ? " (market)" : " (TT)";
    row("Est. Total:", total ? inventory_utils::format_ped(*total) + " PED" + suffix : "N/A",
        source == "custom");
    // The container row is added even when its text is empty, unlike the full path below.
    row("Container:", string_member(enriched, "container"));
    if (const std::string path = string_member(enriched, "container_path"); !path.empty())
        row("Full Path:", path);
    // Missing details become a JSON null, for which detail_text gives nothing, so none of the four
    // rows appears.
    const Json details = enriched.value("details", Json());
    const std::pair<const char*, const char*> detail_rows[] = {
        {"Tier:", "Tier"}, {"TiR:", "TierIncreaseRate"}, {"QR:", "QualityRating"}, {"Level:", "Level"}};
    for (const auto& [label, key] : detail_rows) {
        if (const auto value = detail_text(details, key)) row(label, *value);
    }
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    if (item_id > 0) {
        auto* wiki = new QPushButton(QStringLiteral("Open in Wiki"), this);
        wiki->setObjectName(QStringLiteral("accentButton"));
        // The id, type and name are captured by value because the constructor's locals are gone by
        // the time of a click. The signal goes out before accept(), so directly connected
        // receivers run while the dialog is still open.
        connect(wiki, &QPushButton::clicked, this, [this, item_id, type, name] {
            emit open_wiki(item_id, qs(type), qs(name));
            accept();
        });
        buttons->addWidget(wiki);
    }
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

}  // namespace vardant::ui
