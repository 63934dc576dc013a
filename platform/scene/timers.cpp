/*
 * Keeps a frame clock and a list of running entries; advance() moves the clock, picks the due
 * entries, sorts them and calls them. A Timer shares its entry with that list, while an entry made
 * by after() belongs to the list alone. Timer objects hold the state weakly, so they may outlive
 * the Timers they were made with.
 */
#include "platform/scene/timers.h"

#include <algorithm>
#include <cmath>

namespace vxr {

namespace {
// Frame time is kept in whole microseconds so that sums of frame deltas compare exactly with waits.
std::int64_t to_usec(double sec) {
    // NaN, infinities and negatives become 0, so the clock never runs backwards. 0.55 s becomes
    // 550000.
    if (!std::isfinite(sec) || sec <= 0.0) return 0;
    return static_cast<std::int64_t>(std::llround(sec * 1e6));
}
}  // namespace

struct Timers::Entry {
    TimerId id = 0;
    std::int64_t due = 0;
    std::int64_t period = 0;  // 0 for a one-shot
    std::uint64_t order = 0;  // starting order, the tie-break between equal due times
    std::uint64_t armed_gen = 0;
    bool running = false;
    // Needed beside `owner`, because a weak_ptr that was never set also reports expired().
    bool guarded = false;
    std::weak_ptr<void> owner;
    std::function<void()> fire;
};

struct Timers::State {
    std::int64_t now = 0;
    std::vector<std::shared_ptr<Entry>> running;
    TimerId next_id = 0;
    std::uint64_t next_order = 0;
    std::uint64_t gen = 0;  // counts advances; an entry armed during advance N has armed_gen N

    // Arming a running entry moves its due time without listing it twice, and the new order puts
    // it behind others due at the same moment.
    void arm(const std::shared_ptr<Entry>& e, std::int64_t wait) {
        e->due = now + wait;
        e->order = ++next_order;
        e->armed_gen = gen;
        if (!e->running) {
            e->running = true;
            running.push_back(e);
        }
    }
    // The erase may drop the last reference to an entry made by after(), so `e` must not be used
    // afterwards unless the caller holds it.
    void disarm(Entry* e) {
        if (!e->running) return;
        e->running = false;
        auto it = std::find_if(running.begin(), running.end(), [e](const auto& p) { return p.get() == e; });
        if (it != running.end()) running.erase(it);
    }
};

Timers::Timers() : _state(std::make_shared<State>()) {}

// Entries held by Timer objects live on. With the flag cleared they report as stopped, and an
// advance still in progress skips them.
Timers::~Timers() {
    for (auto& e : _state->running) e->running = false;
}

double Timers::now_sec() const { return static_cast<double>(_state->now) / 1e6; }

void Timers::advance(double delta_sec) {
    std::shared_ptr<State> s = _state;  // a handler may destroy this Timers
    s->now += to_usec(delta_sec);
    std::uint64_t gen = ++s->gen;
    // A separate list of shared pointers, because handlers change `running` and may drop entries
    // during the loop.
    std::vector<std::shared_ptr<Entry>> due;
    for (const auto& e : s->running)
        if (e->due <= s->now && e->armed_gen < gen) due.push_back(e);
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->due != b->due ? a->due < b->due : a->order < b->order;
    });
    for (const auto& e : due) {
        // Checked again: an earlier handler may have stopped or restarted this one.
        if (!e->running || e->armed_gen >= gen) continue;
        // The entry is rescheduled or disarmed before its handler runs, so a stop or start made in
        // the handler has the last word. With a period of 5 s, due at 5 and now at 27, missed is 4
        // and the next due time is 30.
        if (e->period > 0) {
            std::int64_t missed = (s->now - e->due) / e->period;
            e->due += (missed + 1) * e->period;
        } else {
            s->disarm(e.get());
        }
        if (e->guarded && e->owner.expired()) {
            s->disarm(e.get());
            continue;
        }
        // Copied: the handler may stop, restart or destroy the timer that owns `fire`.
        std::function<void()> fn = e->fire;
        fn();
    }
}

TimerId Timers::after(double wait_sec, std::function<void()> fn) {
    auto e = std::make_shared<Entry>();
    e->id = ++_state->next_id;
    e->fire = std::move(fn);
    _state->arm(e, to_usec(wait_sec));
    return e->id;
}

TimerId Timers::after(double wait_sec, std::function<void()> fn, std::weak_ptr<void> owner) {
    TimerId id = after(wait_sec, std::move(fn));
    // The call above has just appended its entry, so back() is that entry.
    _state->running.back()->guarded = true;
    _state->running.back()->owner = std::move(owner);
    return id;
}

void Timers::cancel(TimerId id) {
    for (const auto& e : _state->running) {
        if (e->id == id) {
            // The erase invalidates the loop's iterators, hence the return straight after.
            _state->disarm(e.get());
            return;
        }
    }
}

std::size_t Timers::pending_count() const { return _state->running.size(); }

Timer::Timer(Timers& timers, double wait_sec, Mode mode)
    : _timers(timers._state), _entry(std::make_shared<Timers::Entry>()), _wait_sec(wait_sec), _mode(mode) {
    _entry->id = ++timers._state->next_id;
    _entry->fire = [this] { timeout.emit(); };
}

// An advance in progress may still hold this entry in its due list; the cleared flag keeps it from
// calling `fire`, which points at this object.
Timer::~Timer() {
    if (auto s = _timers.lock()) s->disarm(_entry.get());
    _entry->running = false;
}

void Timer::start(double wait_sec) {
    auto s = _timers.lock();
    if (!s) return;
    double w = wait_sec >= 0.0 ? wait_sec : _wait_sec;
    // At least 1, since 0 marks a one-shot. A wait passed in also becomes the repeat period,
    // though _wait_sec stays as it was.
    _entry->period = _mode == REPEAT ? std::max<std::int64_t>(to_usec(w), 1) : 0;
    s->arm(_entry, to_usec(w));
}

void Timer::set_wait_sec(double s) {
    _wait_sec = s;
    if (_mode == REPEAT && _entry->running) _entry->period = std::max<std::int64_t>(to_usec(s), 1);
}

void Timer::stop() {
    if (auto s = _timers.lock()) s->disarm(_entry.get());
}

bool Timer::is_running() const { return _entry->running; }

double Timer::time_left_sec() const {
    auto s = _timers.lock();
    if (!s || !_entry->running) return 0.0;
    return static_cast<double>(std::max<std::int64_t>(_entry->due - s->now, 0)) / 1e6;
}

}  // namespace vxr
