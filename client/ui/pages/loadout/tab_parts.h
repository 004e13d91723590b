#pragma once
// What the loadout page and its tabs share: readers of the record's members,
// the record's form of a name field and of a number, the muted label, and
// the names of the reference lists a field offers.
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "client/core/json.h"
#include "client/loadout/loadout_calculator.h"
#include "client/ui/utf8_text.h"

class QLabel;

namespace vardant::ui {

class FuzzyLineEdit;

// The field's chosen name; null when none is chosen.
Json name_json(const FuzzyLineEdit* field);
// A whole number as an integer, anything else as a fraction.
Json number_json(double value);

// The number at `path`; `fallback` when it is missing or not a number.
double number_at(const Json& value, std::initializer_list<std::string_view> path, double fallback);

// Plain text in the muted colour; `size` in pixels (0: the theme's).
QLabel* muted(const QString& text, int size = 0, bool italic = false);

// The reference list of that name; null when it did not arrive.
const Json* entity_list(const loadout::LoadoutEntities& entities, const char* name);
// The sorted, distinct names of the entities `keep` accepts.
QStringList names_where(const Json* list, const std::function<bool(const Json&)>& keep);
QStringList entity_names(const Json* list);

}  // namespace vardant::ui
