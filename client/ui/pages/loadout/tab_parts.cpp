/*
 * Small conversions between the loadout tabs' widgets and JSON. Fields and numbers become record
 * values, record members come back as numbers with a fallback, and reference lists become sorted
 * or ready-made name lists for the fields. A missing list travels as a null pointer from
 * entity_list into the name functions, which answer it with an empty list.
 */
#include "client/ui/pages/loadout/tab_parts.h"

#include <QLabel>

#include "client/loadout/loadout_record.h"
#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

Json name_json(const FuzzyLineEdit* field) {
    const QString value = field->current_value();
    return value.isEmpty() ? Json(nullptr) : Json(to_utf8(value));
}

Json number_json(double value) {
    // The round trip through an integer drops any fraction, so 5.0 is stored as 5 while 2.5
    // differs from 2 and stays a fraction.
    if (value == static_cast<double>(static_cast<long long>(value)))
        return Json(static_cast<long long>(value));
    return Json(value);
}

double number_at(const Json& value, std::initializer_list<std::string_view> path, double fallback) {
    const Json* node = member_at(value, path);
    return node != nullptr && node->is_number() ? node->get<double>() : fallback;
}

QLabel* muted(const QString& text, int size, bool italic) {
    auto* label = new QLabel;
    show_plain(label, text);
    label->setStyleSheet(QStringLiteral("color: %1;%2%3")
                             .arg(QLatin1String(theme::TEXT_MUTED),
                                  size > 0 ? QStringLiteral(" font-size: %1px;").arg(size) : QString(),
                                  italic ? QStringLiteral(" font-style: italic;") : QString()));
    return label;
}

const Json* entity_list(const loadout::LoadoutEntities& entities, const char* name) {
    const auto it = entities.find(name);
    // The pointer is borrowed from `entities` and must not outlive it.
    return it == entities.end() ? nullptr : it->second.get();
}

QStringList names_where(const Json* list, const std::function<bool(const Json&)>& keep) {
    QStringList names;
    if (list == nullptr || !list->is_array()) return names;
    for (const Json& entity : *list) {
        if (!keep(entity)) continue;
        const QString name = qs(string_at(entity, {"Name"}));
        if (!name.isEmpty()) names << name;
    }
    // Sorting first leaves equal names side by side; an entity without a name was already skipped
    // above.
    names.sort();
    names.removeDuplicates();
    return names;
}

QStringList entity_names(const Json* list) {
    QStringList names;
    if (list == nullptr) return names;
    for (const std::string& name : loadout::entity_names(*list)) names << qs(name);
    return names;
}

}  // namespace vardant::ui
