#pragma once
// The process's time zone (TZ) for a test's duration, put back as it was after.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testsupport {

struct TzGuard {
    explicit TzGuard(const char* tz)
    {
        if (const char* old = std::getenv("TZ"))
            saved = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TzGuard()
    {
        if (saved)
            setenv("TZ", saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TzGuard(const TzGuard&) = delete;
    TzGuard& operator=(const TzGuard&) = delete;
    std::optional<std::string> saved;
};

} // namespace testsupport
