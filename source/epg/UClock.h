// "Now" and the waits of a scan come from a replaceable clock, so tests of reminders, past events and
// scan phases can fix the time and skip the waits.
#pragma once

class IClock
{
public:
    virtual ~IClock() = default;
    /// The current local date-time (days since 30 December 1899).
    virtual double Now() const = 0;
    /// Blocks the calling thread; zero or negative returns at once.
    virtual void SleepMs(int ms) = 0;
};

/// The machine's wall clock and real sleeping.
class TSystemClock final : public IClock
{
public:
    double Now() const override;
    void SleepMs(int ms) override;
};
