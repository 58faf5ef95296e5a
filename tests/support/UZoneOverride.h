// Sets the time zone (TZ) for one test and puts the previous value back, so zone-dependent code can be pinned.
#pragma once

#ifndef _WIN32
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class TZoneOverride
{
public:
    explicit TZoneOverride(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TZoneOverride()
    {
        if (m_old) {
            setenv("TZ", m_old->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    TZoneOverride(const TZoneOverride&) = delete;
    TZoneOverride& operator=(const TZoneOverride&) = delete;

private:
    std::optional<std::string> m_old;
};
#endif
