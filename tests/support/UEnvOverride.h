// Sets or removes environment variables for one test and puts the previous values back, so code that follows the
// user's locale variables can be pinned.
#pragma once

#ifndef _WIN32
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TEnvOverride
{
public:
    /// value nullptr removes the variable.
    TEnvOverride& Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
        return *this;
    }
    TEnvOverride() = default;
    ~TEnvOverride()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    TEnvOverride(const TEnvOverride&) = delete;
    TEnvOverride& operator=(const TEnvOverride&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};
#endif
