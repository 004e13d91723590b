#pragma once
// Switches the process to a German locale for a scope, as a Qt application
// would for a German user: every locale-aware formatter then writes decimal
// commas.
#include <clocale>
#include <locale>

namespace vardant::test {

class GermanLocale {
public:
    GermanLocale() {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) return;
        previous_ = std::locale::global(std::locale("de_DE.UTF-8"));
        active_ = *std::localeconv()->decimal_point == ',';
    }
    ~GermanLocale() {
        std::locale::global(previous_);
        std::setlocale(LC_ALL, "C");
    }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    // False when the locale is not installed (the setup script generates it).
    bool active() const { return active_; }

private:
    std::locale previous_;
    bool active_ = false;
};

}  // namespace vardant::test
