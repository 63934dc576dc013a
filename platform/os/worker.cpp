#include "platform/os/worker.h"

#include <pthread.h>

namespace vxr {

Worker::Worker(std::string name) : _name(std::move(name)), _thread([this] { _run(); }) {
    // Shown by the system's thread lists; the kernel keeps at most 15 characters.
    pthread_setname_np(_thread.native_handle(), _name.substr(0, 15).c_str());
}

Worker::~Worker() {
    {
        std::lock_guard<std::mutex> lock(_m);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void Worker::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(_m);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void Worker::wait_idle() {
    std::unique_lock<std::mutex> lock(_m);
    _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
}

void Worker::_run() {
    std::unique_lock<std::mutex> lock(_m);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
        if (_jobs.empty()) return;  // stopping, and nothing left to run
        std::function<void()> job = std::move(_jobs.front());
        _jobs.pop_front();
        _busy = true;
        lock.unlock();
        job();
        job = nullptr;  // what the job holds goes on this thread, outside the lock
        lock.lock();
        _busy = false;
        if (_jobs.empty()) _idle.notify_all();
    }
}

}  // namespace vxr
