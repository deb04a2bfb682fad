#include "tuning/c_locale_number.h"

#include <cstdlib>
#include <locale.h>

double readNumberInCLocale(const char* text) {
    static const _locale_t locale = _create_locale(LC_ALL, "C");
    if (locale == nullptr) {
        return std::strtod(text, nullptr);
    }
    return _strtod_l(text, nullptr, locale);
}
