#pragma once
// Worker: one thread that runs the jobs posted to it, one at a time, in posting order, for work that must
// not hold up the frame (encoding and writing a file, listing a folder). A job hands its result back to
// the main thread through MainQueue with its owner's Lifetime, so a result for an owner that has gone is
// dropped there. Destroying the worker runs the jobs already posted, then joins, so a file being written
// is finished, never cut off. post() and wait_idle() from any thread but the worker's own.
//
//   Worker worker("thumbs");
//   worker.post([&queue, alive = _alive.token(), im] { auto r = encode(im); queue.post(alive, [r] { ... }); });
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vxr {

class Worker {
public:
    explicit Worker(std::string name);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void post(std::function<void()> job);
    // Blocks until every job posted so far has run (tests and benchmarks).
    void wait_idle();
    const std::string& name() const { return _name; }

private:
    void _run();

    std::string _name;
    std::mutex _m;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::function<void()>> _jobs;
    bool _busy = false;
    bool _stop = false;
    std::thread _thread;  // last: started once the rest exists
};

}  // namespace vxr
