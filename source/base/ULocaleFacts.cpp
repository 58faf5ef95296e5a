// Locale facts from the C library: nl_langinfo_l on a locale object of one category, so the process-wide locale
// is neither read nor changed; GetLocaleInfoA on Windows.
#include "ULocaleFacts.h"

#include "UWindowsApi.h"

#include <cstdlib>

#ifndef _WIN32
#include <clocale>
#include <langinfo.h>
#endif

namespace {

constexpr std::size_t MAX_TIME_SEPARATOR = 3;
constexpr std::string_view TIME_SEPARATOR_FALLBACK = ":";

constexpr bool IsConversionFlag(char c)
{
    return c == '-' || c == '_' || c == '0' || c == '^' || c == '#' || c == 'E' || c == 'O';
}

#ifdef _WIN32
std::string UserLocaleInfo(LCTYPE type, std::string fallback)
{
    char buffer[16] = {};
    const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, static_cast<int>(sizeof buffer));
    // The length counts the terminating zero; 1 is an empty value.
    if (length <= 1) return fallback;
    return std::string(buffer, static_cast<std::size_t>(length - 1));
}
#else
/// One category of a locale as an owned object; empty when the C library does not know the name.
class TCategoryLocale
{
public:
    TCategoryLocale(int mask, const std::string& name) : m_locale(newlocale(mask, name.c_str(), locale_t{})) {}
    ~TCategoryLocale()
    {
        if (m_locale != locale_t{}) freelocale(m_locale);
    }
    TCategoryLocale(const TCategoryLocale&) = delete;
    TCategoryLocale& operator=(const TCategoryLocale&) = delete;

    bool Known() const { return m_locale != locale_t{}; }
    std::string Info(nl_item item) const
    {
        const char* text = nl_langinfo_l(item, m_locale);
        return text != nullptr ? std::string(text) : std::string();
    }

private:
    locale_t m_locale;
};
#endif

} // namespace

std::string TimeSeparatorFromFormat(std::string_view timeFormat)
{
    std::size_t i = 0;
    while (i < timeFormat.size()) {
        if (timeFormat[i] != '%') {
            ++i;
            continue;
        }
        ++i;
        while (i < timeFormat.size() && IsConversionFlag(timeFormat[i]))
            ++i;
        if (i >= timeFormat.size()) break;
        const char conversion = timeFormat[i++];
        // %T is %H:%M:%S, %R is %H:%M and %r the twelve-hour %I:%M:%S %p of every locale.
        if (conversion == 'T' || conversion == 'R' || conversion == 'r') return std::string(TIME_SEPARATOR_FALLBACK);
        if (conversion != 'H' && conversion != 'I' && conversion != 'k' && conversion != 'l') continue;
        const std::size_t next = timeFormat.find('%', i);
        if (next == std::string_view::npos) return std::string(TIME_SEPARATOR_FALLBACK);
        const std::string_view between = timeFormat.substr(i, next - i);
        if (between.empty() || between.size() > MAX_TIME_SEPARATOR) return std::string(TIME_SEPARATOR_FALLBACK);
        return std::string(between);
    }
    return std::string(TIME_SEPARATOR_FALLBACK);
}

std::string ListSeparatorFromDecimal(std::string_view decimalPoint)
{
    return decimalPoint == "," ? ";" : ",";
}

std::string UserLocaleName(const char* categoryVariable)
{
    for (const char* variable : {"LC_ALL", categoryVariable, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

bool IsCLocaleName(std::string_view name)
{
    return name == "C" || name == "POSIX" || name.starts_with("C.");
}

std::optional<TLocaleFacts> LocaleFactsOf(const std::string& localeName)
{
#ifdef _WIN32
    if (localeName == "C") return TLocaleFacts{};
    if (!localeName.empty()) return std::nullopt;
    TLocaleFacts facts;
    facts.TimeSeparator = UserLocaleInfo(LOCALE_STIME, facts.TimeSeparator);
    facts.ListSeparator = UserLocaleInfo(LOCALE_SLIST, facts.ListSeparator);
    return facts;
#else
    const TCategoryLocale time(LC_TIME_MASK, localeName);
    const TCategoryLocale numeric(LC_NUMERIC_MASK, localeName);
    if (!time.Known() || !numeric.Known()) return std::nullopt;
    TLocaleFacts facts;
    facts.TimeSeparator = TimeSeparatorFromFormat(time.Info(T_FMT));
    facts.ListSeparator = ListSeparatorFromDecimal(numeric.Info(RADIXCHAR));
    return facts;
#endif
}

TLocaleFacts UserLocaleFacts()
{
#ifdef _WIN32
    return LocaleFactsOf("").value_or(TLocaleFacts{});
#else
    // Each category on its own: a time locale that is not installed must not cost the list separator.
    TLocaleFacts facts;
    if (const auto time = LocaleFactsOf(UserLocaleName("LC_TIME"))) facts.TimeSeparator = time->TimeSeparator;
    if (const auto numeric = LocaleFactsOf(UserLocaleName("LC_NUMERIC"))) facts.ListSeparator = numeric->ListSeparator;
    return facts;
#endif
}
