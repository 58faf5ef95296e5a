// Real failures and real processes for the file tests: a file size limit on this process (the write past it fails
// with EFBIG instead of killing the process), a deadline, a child process running a function, and a pipe signal.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/// Lowers the soft file size limit of this process for its lifetime, with SIGXFSZ ignored; restores both.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
};

/// Ends the whole test process with SIGALRM when the guarded code is still running after `seconds`: a read that
/// would block for good fails the run instead of hanging it.
class TDeadline
{
public:
    explicit TDeadline(unsigned seconds) { alarm(seconds); }
    ~TDeadline() { alarm(0); }
    TDeadline(const TDeadline&) = delete;
    TDeadline& operator=(const TDeadline&) = delete;
};

/// A pipe that carries "go" from one process to another.
class TPipeSignal
{
public:
    TPipeSignal()
    {
        if (pipe(m_fds) != 0) m_fds[0] = m_fds[1] = -1;
    }
    ~TPipeSignal()
    {
        for (const int fd : m_fds)
            if (fd >= 0) close(fd);
    }
    TPipeSignal(const TPipeSignal&) = delete;
    TPipeSignal& operator=(const TPipeSignal&) = delete;

    void Send() const
    {
        const char go = 1;
        (void)!write(m_fds[1], &go, 1);
    }
    /// Blocks until a signal arrives; false when the other side closed without sending.
    bool Await() const
    {
        char go = 0;
        return read(m_fds[0], &go, 1) == 1;
    }

private:
    int m_fds[2] = {-1, -1};
};

/// Runs `body` in a forked child whose exit code is what `body` returns (3 when it throws). The child is killed
/// and reaped at the end of the object's life if it was not waited for.
class TChildProcess
{
public:
    explicit TChildProcess(const std::function<int()>& body)
    {
        m_pid = fork();
        if (m_pid != 0) return;
        int code = 3;
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    ~TChildProcess()
    {
        if (m_pid > 0) {
            Kill();
            Wait();
        }
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    void Kill() const
    {
        if (m_pid > 0) kill(m_pid, SIGKILL);
    }
    /// The exit code, or -1 when the child did not exit by itself.
    int Wait()
    {
        if (m_pid <= 0) return -1;
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
};
