/*
 * Runs each client on its own thread, which creates the windows, registers them for touches,
 * gestures or both, and reads their records into one ledger per window. Other threads reach a
 * client through onThread, which queues a command under mutex_, wakes the thread and waits for the
 * result; windows, ledgers and buffers therefore need no lock. The window class has to be
 * registered before a client makes its first window. At a quiet moment collect turns the ledgers
 * into a Sync and starts them afresh.
 */
#include "soak_clients.h"

#include "platform/sim/desktop.h"
#include "scenario/desktop_upkeep.h"
#include "scenario/recorded_desktop.h"

#include <chrono>
#include <future>
#include <stdexcept>

namespace soak {
namespace {

// The program's own module: the instance its window class belongs to.
constexpr os::ModuleHandle program{0x00400000u};
constexpr std::uint32_t wsPopup = 0x80000000u;
constexpr std::uint32_t wsOverlappedWindow = 0x00CF0000u;
// A thread message of the clients' own.
constexpr std::uint32_t commandWaiting = os::wmUser + 0x300;

// Also the size of both fetch buffers, so no batch may exceed it.
constexpr std::uint32_t bigBatch = 256;
constexpr std::uint32_t smallBatch = 8;

os::LResult clientWindowProc(os::WindowHandle window, std::uint32_t message, os::WParam wParam, os::LParam lParam) {
    if (message == QXM_TOUCHDATA || message == QXM_GESTUREDATA) {
        // The user data is null until make has stored the client there; a notification before that
        // is swallowed without a fetch.
        if (auto* client = reinterpret_cast<Client*>(os::getWindowLongW(window, os::gwlUserData))) {
            client->noticed(window, message);
        }
        return 0;
    }
    return os::defWindowProcW(window, message, wParam, lParam);
}

std::chrono::milliseconds periodOf(Pace pace) { return std::chrono::milliseconds(pace == Pace::frame ? 16 : 250); }

// The other paces, never included, block in getMessageW instead of waiting on changed_, which
// decides how they must be woken.
bool paced(Pace pace) { return pace == Pace::frame || pace == Pace::sluggish; }

}  // namespace

// Keeps one entry per device and contact. A down at tick 100 and another at 140 without an up
// between them give downsAgain 1 and one entry with tick 140, which a single up then removes.
// Other states change nothing.
void Ledger::take(const TouchPoint& touch) {
    const std::pair<std::uint32_t, std::int32_t> key{touch.device, touch.contactId};
    if (touch.state == TOUCH_DOWN) {
        if (!downs.emplace(key, touch.tick).second) {
            ++downsAgain;
            downs[key] = touch.tick;
        }
    } else if (touch.state == TOUCH_UP) {
        // A window registered while the contact was down gets its up alone.
        downs.erase(key);
    }
}

// Counts open gestures per contact id, as several may be open at once: two begins and one end
// leave 1. An entry is erased when it reaches zero, so a further end finds none and counts as an
// end without a begin.
void Ledger::take(const GestureEvent& gesture) {
    if (gesture.phase == GESTURE_BEGIN) {
        ++begun[gesture.contactId];
    } else if (gesture.phase == GESTURE_END) {
        const auto open = begun.find(gesture.contactId);
        if (open == begun.end()) {
            ++endsWithoutBegin;
        } else if (--open->second == 0) {
            begun.erase(open);
        }
    }
}

void registerClientWindowClass() {
    os::WndClassEx windowClass{};
    windowClass.size = sizeof(windowClass);
    windowClass.windowProc = clientWindowProc;
    windowClass.instance = program;
    windowClass.className = clientWindowClass;
    if (os::registerClassExW(&windowClass) == 0) throw std::runtime_error("the client window class");
}

Client::Client(std::string name, Pace pace, const std::vector<WindowPlan>& windows)
    : name_(std::move(name)), pace_(pace), touchBuffer_(bigBatch), gestureBuffer_(bigBatch), thread_([this, windows] {
          run(windows);
      }) {
    // Once this wait ends, the windows exist and threadId_ is set, so onThread and the destructor
    // have a thread to post to.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
}

Client::~Client() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Both wake-ups are sent because the thread waits in one of two places: a paced client on
    // changed_, the others in getMessageW.
    changed_.notify_all();
    sim::desktop().postThreadMessage(threadId_, commandWaiting, 0, 0);
    thread_.join();
}

void Client::run(const std::vector<WindowPlan>& windows) {
    // A thread has a queue, which thread messages reach, once it has used
    // the desktop: a client without windows yet reads its own.
    scenario::drainMessages();
    for (const WindowPlan& plan : windows) make(plan);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        threadId_ = os::getCurrentThreadId();
        ready_ = true;
    }
    changed_.notify_all();
    for (;;) {
        if (paced(pace_)) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // A command or a stop ends the wait early; the windows are then fetched after the
                // command too, ahead of the period.
                changed_.wait_for(lock, periodOf(pace_), [this] { return stopping_ || !commands_.empty(); });
                if (stopping_) break;
            }
            // Between two frames its thread takes every message waiting, its
            // notifications among them, and leaves the records for the frame.
            scenario::drainMessages();
            runCommands();
            for (Window& w : windows_) fetch(w, w.plan.touches, w.plan.gestures);
            continue;
        }
        os::Message message{};
        // Zero means a quit message and a negative value an error; either ends the loop.
        if (os::getMessageW(&message, os::nullWindow, 0, 0) <= 0) break;
        if (message.message == commandWaiting) {
            runCommands();
            const std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
            continue;
        }
        os::dispatchMessageW(&message);
    }
    while (!windows_.empty()) destroy(0, true);
}

void Client::runCommands() {
    for (;;) {
        std::function<void()> command;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (commands_.empty()) return;
            // Taken off the queue under the lock but run without it, so other threads can queue
            // more meanwhile. One wake-up may run several commands, and a later one then finds the
            // queue empty.
            command = std::move(commands_.front());
            commands_.pop_front();
        }
        command();
    }
}

// Must not be called on the client's own thread, which would wait for itself. An exception thrown
// by the command is rethrown here by done.get().
void Client::onThread(std::function<void()> command) {
    std::packaged_task<void()> task(std::move(command));
    std::future<void> done = task.get_future();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A std::function must be copyable and a packaged_task is not, so the queue holds a
        // reference to the local task, which lives on because this function waits for it.
        commands_.push_back([&task] { task(); });
    }
    changed_.notify_all();
    if (!paced(pace_)) sim::desktop().postThreadMessage(threadId_, commandWaiting, 0, 0);
    done.get();
}

void Client::noticed(os::WindowHandle window, std::uint32_t message) {
    // Paced clients leave the records for their next period. The others fetch only the kind the
    // message names.
    if (pace_ != Pace::everyNotice && pace_ != Pace::smallBuffer) return;
    for (Window& w : windows_) {
        if (w.handle == window) fetch(w, message == QXM_TOUCHDATA, message == QXM_GESTUREDATA);
    }
}

void Client::make(const WindowPlan& plan) {
    const std::uint32_t style = (plan.framed ? wsOverlappedWindow : wsPopup) | os::wsVisible;
    std::wstring title(plan.name.begin(), plan.name.end());
    // The plan holds edges but the call takes a size: left 100 and right 500 give a width of 400.
    const os::WindowHandle handle = os::createWindowExW(
        0, clientWindowClass, title.c_str(), style, plan.rect.left, plan.rect.top, plan.rect.right - plan.rect.left,
        plan.rect.bottom - plan.rect.top, os::nullWindow, 0, program, nullptr);
    if (handle == os::nullWindow) throw std::runtime_error("window " + plan.name);
    os::setWindowLongW(handle, os::gwlUserData, reinterpret_cast<os::LongPtr>(this));
    const QXWindow w = scenario::qxWindow(handle);
    // The second argument picks the kind: false registers for touches, true for gestures. A plan
    // may ask for both.
    if ((plan.touches && !qxTouchRegisterWindow(w, false)) || (plan.gestures && !qxTouchRegisterWindow(w, true))) {
        throw std::runtime_error("registering " + plan.name);
    }
    windows_.push_back(Window{plan, handle, {}, false});
}

// The handle is copied first because erasing drops its entry, and unregistering comes while the
// window still exists. Later windows move down one index, so repeated calls with 0 close them
// oldest first.
void Client::destroy(std::size_t index, bool unregisterFirst) {
    const os::WindowHandle handle = windows_[index].handle;
    if (unregisterFirst) qxTouchUnregisterWindow(scenario::qxWindow(handle));
    os::destroyWindow(handle);
    windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Client::fetch(Window& window, bool touches, bool gestures) {
    if (pace_ == Pace::never) return;
    const QXWindow w = scenario::qxWindow(window.handle);
    const std::uint32_t batch = pace_ == Pace::smallBuffer ? smallBatch : bigBatch;
    if (touches && window.plan.touches) {
        // Checked before reading, since the loop below empties the queue. The mark stays until
        // collect clears it, even if later fetches find few records.
        if (qxTouchGetTouchCount(w) >= QXTOUCH_QUEUE_LIMIT) window.overflowed = true;
        // Reads until a call returns nothing: 20 waiting records in batches of 8 come as 8, 8 and
        // 4, then 0.
        for (std::uint32_t n; (n = qxTouchGetTouches(w, touchBuffer_.data(), batch)) > 0;) {
            for (std::uint32_t i = 0; i < n; ++i) window.ledger.take(touchBuffer_[i]);
            records_ += n;
        }
    }
    if (gestures && window.plan.gestures) {
        if (qxTouchGetGestureCount(w) >= QXTOUCH_QUEUE_LIMIT) window.overflowed = true;
        for (std::uint32_t n; (n = qxTouchGetGestures(w, gestureBuffer_.data(), batch)) > 0;) {
            for (std::uint32_t i = 0; i < n; ++i) window.ledger.take(gestureBuffer_[i]);
            records_ += n;
        }
    }
}

Sync Client::collect() {
    Sync sync;
    for (Window& w : windows_) {
        fetch(w, true, true);
        if (pace_ == Pace::never) continue;
        // Only the name is reported: a lost up would make the ledger show a contact as still down.
        if (w.overflowed) {
            sync.overflowed.push_back(w.plan.name);
        } else {
            for (const auto& [key, tick] : w.ledger.downs) {
                sync.unended.push_back(Unended{w.plan.name, false, key.first, key.second, tick});
            }
            for (const auto& [contactId, open] : w.ledger.begun) {
                // One entry per open gesture, so a contact with two open is listed twice.
                for (std::uint32_t i = 0; i < open; ++i) {
                    sync.unended.push_back(Unended{w.plan.name, true, 0, contactId, 0});
                }
            }
            sync.downsAgain += w.ledger.downsAgain;
            sync.endsWithoutBegin += w.ledger.endsWithoutBegin;
        }
        // Told once: an up that comes later finds no down and is passed over.
        w.ledger = Ledger{};
        w.overflowed = false;
    }
    // Includes records of overflowed windows, though their ledgers are not judged.
    sync.records = records_;
    records_ = 0;
    return sync;
}

Sync Client::sync() {
    Sync result;
    onThread([&] { result = collect(); });
    return result;
}

void Client::openWindow(const WindowPlan& plan) {
    onThread([&] { make(plan); });
}

void Client::closeOldestWindow(bool unregisterFirst) {
    onThread([&] {
        if (!windows_.empty()) destroy(0, unregisterFirst);
    });
}

void Client::closeEveryWindow() {
    // Alternates the two ways of closing by the number left: with three windows the first goes
    // without unregistering, the second is unregistered, the last is not.
    onThread([&] {
        while (!windows_.empty()) destroy(0, windows_.size() % 2 == 0);
    });
}

std::size_t Client::windows() {
    std::size_t count = 0;
    onThread([&] { count = windows_.size(); });
    return count;
}

os::WindowHandle Client::window(std::size_t index) {
    os::WindowHandle handle{};
    // An index past the end throws std::out_of_range on the client's thread, and onThread passes
    // it to the caller.
    onThread([&] { handle = windows_.at(index).handle; });
    return handle;
}

}  // namespace soak
