// A clock stopped at one date-time whose waits return at once, for tests that fix "now".
#pragma once

#include "UClock.h"

class TFixedClock final : public IClock
{
public:
    explicit TFixedClock(double now) : m_now(now) {}
    double Now() const override { return m_now; }
    void SleepMs(int) override {}

private:
    double m_now;
};
