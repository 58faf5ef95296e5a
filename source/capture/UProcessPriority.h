// Raises the process priority while a scan runs, so the capture callbacks keep pace with the stream.
#pragma once

class TPriorityBoost
{
public:
    /// Asks for the high priority class; a refusal (an ordinary user may not raise it) is ignored.
    void Raise() noexcept;
    /// Back to the priority the process had before Raise.
    void Restore() noexcept;
    ~TPriorityBoost() { Restore(); }

private:
    bool m_raised = false;
    int m_previous = 0;
};
