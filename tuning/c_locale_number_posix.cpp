#include "tuning/c_locale_number.h"

#include <cstdlib>
#include <locale.h>

double readNumberInCLocale(const char* text) {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) {
        return std::strtod(text, nullptr);
    }
    return strtod_l(text, nullptr, locale);
}
