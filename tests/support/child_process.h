#pragma once
// A program the test starts and talks to: its output (stdout, and stderr when asked) read as text with a
// bounded wait, so a hung child fails the test instead of hanging it. Killed and reaped when the object goes.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vxr::test {

struct ChildOptions {
    std::vector<std::string> env;   // the whole environment; empty: the test's own
    bool capture_stderr = false;    // stderr joins stdout in the captured text
    std::string stdout_path;        // non-empty: stdout goes to this file instead of the capture
    std::string stderr_path;        // non-empty: stderr goes to this file (capture_stderr unset)
    int keep_fd = -1;               // a descriptor the child keeps open (as itself), for -displayfd and the like
};

class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv, ChildOptions opts = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return _pid > 0; }
    pid_t pid() const { return _pid; }

    // Reads output until `needle` has appeared after `from` (an offset into output()), or `ms` pass.
    bool wait_for(const std::string& needle, int ms, std::size_t from = 0);
    // Complete lines that arrive within `ms`; taken from the capture so each is returned once.
    std::vector<std::string> lines(int ms);
    const std::string& output() const { return _out; }

    void signal(int sig);
    // Waits up to `ms` for the child to end; its exit code, or -1 if it was killed, crashed or is still running.
    int wait_exit(int ms);
    bool exited();

private:
    void _read(int ms);

    pid_t _pid = -1;
    int _fd = -1;
    bool _done = false;
    int _code = -1;
    std::string _out;
    std::size_t _lines_from = 0;
};

// Runs a program to its end; its exit code, or -1.
int run_program(std::vector<std::string> argv);
// True when `name` is a program on PATH.
bool has_program(const std::string& name);

}  // namespace vxr::test
