// Message queues of the simulated desktop: posting, the blocking GetMessageW,
// dispatching, the threads that own queues, and waiting until they are idle.
// The timers whose WM_TIMER getMessageW makes are in timers.cpp.
#include "platform/sim/desktop.h"
#include "platform/sim/state.h"

#include <algorithm>
#include <iterator>

namespace sim::detail {
namespace {

// Ends the desktop life of a thread that was not started by os::createThread
// when that thread exits, as Windows does for every thread.
struct ThreadExit {
    std::uint32_t id = 0;
    bool armed = false;
    ~ThreadExit();
};
thread_local ThreadExit threadExit;
thread_local bool threadExited = false;  // trivially destructible, still readable after threadExit is gone

ThreadExit::~ThreadExit() {
    threadExited = true;
    if (!armed) return;
    State& s = state();
    Lock lock(s.mutex);
    endThreadLocked(s, id);
    s.changed.notify_all();
}

struct Found {
    SysDeque<QueuedMessage>* list = nullptr;
    SysDeque<QueuedMessage>::iterator position;
};

Found findMessageLocked(State& s, std::uint32_t thread, os::WindowHandle filter, std::uint32_t filterMin,
                        std::uint32_t filterMax) {
    auto q = s.queues.find(thread);
    if (q == s.queues.end()) return {};
    for (auto* list : {&q->second.posted, &q->second.input}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (messageInRange(it->message.message, filterMin, filterMax) &&
                windowMatchesLocked(s, it->message.window, filter)) {
                return {list, it};
            }
        }
    }
    return {};
}

// A window of the test that no thread owns becomes the thread's when the
// thread asks for its messages; what was posted to it moves along.
void adoptLocked(State& s, WindowRecord& window, std::uint32_t thread) {
    SysVector<os::WindowHandle> adopted;
    SysVector<WindowRecord*> pending{&window};
    while (!pending.empty()) {
        WindowRecord* w = pending.back();
        pending.pop_back();
        if (w->thread != 0) continue;
        w->thread = thread;
        adopted.push_back(w->handle);
        for (os::WindowHandle c : w->children) pending.push_back(findWindowLocked(s, c));
    }
    auto nobody = s.queues.find(0);
    if (nobody == s.queues.end()) return;
    MessageQueue& target = s.queues[thread];
    auto moveList = [&adopted](SysDeque<QueuedMessage>& from, SysDeque<QueuedMessage>& to) {
        SysDeque<QueuedMessage> moved;
        for (auto it = from.begin(); it != from.end();) {
            if (std::find(adopted.begin(), adopted.end(), it->message.window) != adopted.end()) {
                moved.push_back(*it);
                it = from.erase(it);
            } else {
                ++it;
            }
        }
        SysDeque<QueuedMessage> merged;
        std::merge(to.begin(), to.end(), moved.begin(), moved.end(), std::back_inserter(merged),
                   [](const QueuedMessage& a, const QueuedMessage& b) { return a.serial < b.serial; });
        to.swap(merged);
    };
    moveList(nobody->second.posted, target.posted);
    moveList(nobody->second.input, target.input);
}

// Whether a thread blocked in getMessageW has something to wake up for: a
// message it can take, or a filter window that is gone.
bool hasWorkLocked(State& s, const ThreadRecord& t) {
    auto q = s.queues.find(t.id);
    if (q != s.queues.end() && !q->second.sent.empty()) return true;
    if (t.filter != os::nullWindow) {
        if (t.generation != s.generation) return true;
        const WindowRecord* w = findWindowLocked(s, t.filter);
        if (w == nullptr || (w->thread != t.id && w->thread != 0)) return true;
        if (w->thread == 0) return true;  // it will adopt the window and look again
    }
    return findMessageLocked(s, t.id, t.filter, t.filterMin, t.filterMax).list != nullptr ||
           timerDueLocked(s, t.id, t.filter, t.filterMin, t.filterMax);
}

}  // namespace

bool windowMatchesLocked(State& s, os::WindowHandle window, os::WindowHandle filter) {
    if (filter == os::nullWindow) return true;
    while (window != os::nullWindow) {
        if (window == filter) return true;
        const WindowRecord* w = findWindowLocked(s, window);
        if (w == nullptr) return false;
        window = w->parent;
    }
    return false;
}

void releaseRetrievedLocked(State& s, ThreadRecord& t) {
    for (std::uint32_t block : t.retrievedBlocks) s.rawBlocks.erase(block);
    t.retrievedBlocks.clear();
}

ThreadRecord& threadRecordLocked(State& s, std::uint32_t id) {
    auto it = s.threads.find(id);
    if (it != s.threads.end()) return *it->second;
    auto record = makeSystemShared<ThreadRecord>();
    record->id = id;
    s.threads[id] = record;
    if (id == os::getCurrentThreadId() && !threadExited) {
        threadExit.id = id;
        threadExit.armed = true;
    }
    return *record;
}

void endThreadLocked(State& s, std::uint32_t id) {
    destroyWindowsOfThreadLocked(s, id);
    auto q = s.queues.find(id);
    if (q != s.queues.end()) {
        for (auto* list : {&q->second.posted, &q->second.input}) {
            for (const QueuedMessage& m : *list) {
                if (m.rawInput != 0) s.rawBlocks.erase(m.rawInput);
            }
        }
        s.queues.erase(q);
    }
    auto t = s.threads.find(id);
    if (t != s.threads.end()) {
        releaseRetrievedLocked(s, *t->second);
        s.threads.erase(t);
    }
}

void queueSentMessageLocked(State& s, WindowRecord& window, std::uint32_t message, os::WParam wParam,
                            os::LParam lParam) {
    QueuedMessage sent{{window.handle, message, wParam, lParam, tickCountLocked(s), {0, 0}}, ++s.messageSerial, 0};
    s.queues[window.thread].sent.push_back(sent);
    s.changed.notify_all();
}

void queueMessageLocked(State& s, WindowRecord& window, std::uint32_t message, os::WParam wParam, os::LParam lParam,
                        std::uint32_t rawInput, bool input) {
    QueuedMessage queued{
        {window.handle, message, wParam, lParam, tickCountLocked(s), {0, 0}}, ++s.messageSerial, rawInput};
    MessageQueue& q = s.queues[window.thread];
    (input ? q.input : q.posted).push_back(queued);
    // A window of nobody's wakes nobody: a thread that waits for one of its
    // windows adopts it before it waits, and its own queue is not this one.
    // (A replay posts to such windows for nearly every report.)
    if (window.thread != 0) s.changed.notify_all();
}

}  // namespace sim::detail

namespace os {

using namespace sim::detail;
using sim::desktopWindow;
using sim::Fault;
using sim::Service;

std::int32_t getMessageW(Message* message, WindowHandle window, std::uint32_t filterMin, std::uint32_t filterMax) {
    if (message == nullptr) {
        setLastError(errorInvalidParameter);
        return -1;
    }
    State& s = state();
    Lock lock(s.mutex);
    const std::uint32_t me = getCurrentThreadId();
    threadRecordLocked(s, me);
    std::shared_ptr<ThreadRecord> self = s.threads.at(me);
    // What the previous call handed out is released now, as Windows frees
    // the RAWINPUT of a WM_INPUT once the next message is asked for.
    releaseRetrievedLocked(s, *self);
    if (failNowLocked(s, Fault::getMessage)) {
        setLastError(errorInvalidWindowHandle);
        return -1;
    }
    const std::uint64_t generation = s.generation;
    for (;;) {
        if (window != nullWindow) {
            WindowRecord* w = findWindowLocked(s, window);
            if (w == nullptr || (w->thread != me && w->thread != 0) || s.generation != generation) {
                self->waiting = false;
                setLastError(errorInvalidWindowHandle);
                return -1;
            }
            if (w->thread == 0) adoptLocked(s, *w, me);
        }
        // A message sent from another thread is handled here, whatever the
        // filter, and the wait goes on; GetMessageW never returns it.
        auto q = s.queues.find(me);
        if (q != s.queues.end() && !q->second.sent.empty()) {
            const os::Message sent = q->second.sent.front().message;
            q->second.sent.pop_front();
            const WindowRecord* target = findWindowLocked(s, sent.window);
            const WindowProc proc = target != nullptr ? target->proc : nullptr;
            if (proc != nullptr) {
                self->waiting = false;
                lock.unlock();
                restartLockHolds();
                proc(sent.window, sent.message, sent.wParam, sent.lParam);
                lock.lock();
            }
            continue;
        }
        Found found = findMessageLocked(s, me, window, filterMin, filterMax);
        if (found.list != nullptr) {
            self->waiting = false;
            *message = found.position->message;
            if (found.position->rawInput != 0) self->retrievedBlocks.push_back(found.position->rawInput);
            found.list->erase(found.position);
            restartLockHolds();
            return message->message == wmQuit ? 0 : 1;
        }
        // Last of all, as Windows makes it: a timer's WM_TIMER.
        if (takeTimerMessageLocked(s, me, window, filterMin, filterMax, *message)) {
            self->waiting = false;
            restartLockHolds();
            return 1;
        }
        self->waiting = true;
        self->filter = window;
        self->filterMin = filterMin;
        self->filterMax = filterMax;
        self->generation = generation;
        s.changed.notify_all();
        if (const auto due = msUntilTimerDueLocked(s, me, window, filterMin, filterMax)) {
            s.changed.wait_for(lock, std::chrono::milliseconds(*due));
        } else {
            s.changed.wait(lock);
        }
    }
}

bool translateMessage(const Message*) { return false; }

LResult dispatchMessageW(const Message* message) {
    if (message == nullptr || message->window == nullWindow) return 0;
    State& s = state();
    WindowProc proc;
    {
        Lock lock(s.mutex);
        WindowRecord* w = findWindowLocked(s, message->window);
        if (w == nullptr) {
            setLastError(errorInvalidWindowHandle);
            return 0;
        }
        proc = w->proc;
    }
    if (proc == nullptr) return defWindowProcW(message->window, message->message, message->wParam, message->lParam);
    return proc(message->window, message->message, message->wParam, message->lParam);
}

LResult defWindowProcW(WindowHandle window, std::uint32_t message, WParam, LParam) {
    // What Windows does by default for a close asked for from outside: the
    // window goes, and with it any loop that reads only its messages.
    if (message == wmClose) destroyWindow(window);
    return 0;
}

bool postMessageW(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    countCall(Service::postMessageW);
    State& s = state();
    Lock lock(s.mutex);
    sim::PostedMessage record{window, message, wParam, lParam, false};
    auto fail = [&](std::uint32_t error) {
        s.posted.push_back(record);
        setLastError(error);
        return false;
    };
    if (failNowLocked(s, Fault::postMessage)) return fail(errorNotEnoughQuota);
    if (window == nullWindow) {
        // A thread message for the caller's own queue, as PostThreadMessage.
        const std::uint32_t me = getCurrentThreadId();
        threadRecordLocked(s, me);
        MessageQueue& q = s.queues[me];
        if (q.posted.size() >= postedQueueLimit) return fail(errorNotEnoughQuota);
        q.posted.push_back({{nullWindow, message, wParam, lParam, tickCountLocked(s), {0, 0}}, ++s.messageSerial, 0});
        s.changed.notify_all();
    } else if (window != desktopWindow) {
        WindowRecord* w = findWindowLocked(s, window);
        if (w == nullptr) return fail(errorInvalidWindowHandle);
        if (s.queues[w->thread].posted.size() >= postedQueueLimit) return fail(errorNotEnoughQuota);
        queueMessageLocked(s, *w, message, wParam, lParam, 0, false);
    }
    record.delivered = true;
    s.posted.push_back(record);
    return true;
}

}  // namespace os

namespace sim {

using namespace detail;

bool CQXDesktop::postThreadMessage(std::uint32_t threadId, std::uint32_t message, os::WParam wParam,
                                   os::LParam lParam) {
    State& s = state();
    Lock lock(s.mutex);
    // A thread has a queue once it has used the desktop (made a window,
    // asked for a message).
    if (s.threads.find(threadId) == s.threads.end()) return false;
    MessageQueue& q = s.queues[threadId];
    if (q.posted.size() >= postedQueueLimit) return false;
    q.posted.push_back({{os::nullWindow, message, wParam, lParam, tickCountLocked(s), {0, 0}}, ++s.messageSerial, 0});
    s.changed.notify_all();
    return true;
}

bool CQXDesktop::waitUntilIdle(std::uint32_t timeoutMs) {
    State& s = state();
    Lock lock(s.mutex);
    auto idle = [&s] {
        for (const auto& entry : s.threads) {
            const ThreadRecord& t = *entry.second;
            if (!t.started || t.ended) continue;
            if (!t.waiting || hasWorkLocked(s, t)) return false;
        }
        return true;
    };
    return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

}  // namespace sim
