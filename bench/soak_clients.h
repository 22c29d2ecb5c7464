// The applications of the field soak: threads that each own windows, run
// their message loop and fetch their records at a pace of their own through
// the exported functions, and keep, per window, the downs still waiting for
// their up and the gestures begun and not yet ended.
#pragma once

#include "platform/os.h"
#include "qxtouch.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace soak {

enum class Pace {
    everyNotice,  // fetches all there is at each QXM_TOUCHDATA or QXM_GESTUREDATA
    smallBuffer,  // the same, eight records a call
    frame,        // every 16 ms, whatever its messages say
    sluggish,     // every 250 ms: a busy user-interface thread
    never,        // pumps its messages and never fetches
};

struct WindowPlan {
    std::string name;
    os::Rect rect;
    bool framed;  // an overlapped window, with caption and border; else a popup
    bool touches;
    bool gestures;
};

// A down without its up, or a gesture begun and not ended, found at a quiet
// moment: no finger on any panel, every report handled, every queue read.
struct Unended {
    std::string window;
    bool gesture;
    std::uint32_t device;  // of a touch; 0 for a gesture, whose events carry no device
    std::int32_t contactId;
    std::uint32_t tick;  // of the down; 0 for a gesture
};

// What one window's records say so far.
struct Ledger {
    std::map<std::pair<std::uint32_t, std::int32_t>, std::uint32_t> downs;  // (device, contact id) -> tick
    std::map<std::int32_t, std::uint32_t> begun;                            // contact id -> gestures open
    // A down for a contact whose earlier down had no up yet.
    std::uint64_t downsAgain = 0;
    std::uint64_t endsWithoutBegin = 0;

    void take(const TouchPoint& touch);
    void take(const GestureEvent& gesture);
};

struct Sync {
    std::vector<Unended> unended;
    // Windows whose queue reached QXTOUCH_QUEUE_LIMIT since the last quiet
    // moment: a full queue may refuse an up, so their ledger is not judged.
    std::vector<std::string> overflowed;
    // Of the windows judged: downs of a contact whose earlier down had no up
    // in between, ends of gestures that never began.
    std::uint64_t downsAgain = 0;
    std::uint64_t endsWithoutBegin = 0;
    std::uint64_t records = 0;  // fetched since the last quiet moment
};

// The class of every client window, with the procedure that hands a
// window's notifications to its client. Registered once per process.
void registerClientWindowClass();
inline constexpr wchar_t clientWindowClass[] = L"QxSoakWindow";

class Client {
public:
    Client(std::string name, Pace pace, const std::vector<WindowPlan>& windows);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Fetches what its windows hold (a client that never fetches fetches
    // nothing) and tells the downs and gestures still open, each once.
    Sync sync();
    void openWindow(const WindowPlan& plan);
    // Destroyed by its thread, unregistered first or not at all.
    void closeOldestWindow(bool unregisterFirst);
    void closeEveryWindow();
    std::size_t windows();
    os::WindowHandle window(std::size_t index);

    // From the window procedure, on the client's thread.
    void noticed(os::WindowHandle window, std::uint32_t message);

private:
    struct Window {
        WindowPlan plan;
        os::WindowHandle handle;
        Ledger ledger;
        bool overflowed = false;
    };

    void run(const std::vector<WindowPlan>& windows);
    void runCommands();
    // Runs `command` on the client's thread and returns once it has run.
    void onThread(std::function<void()> command);
    void make(const WindowPlan& plan);
    void destroy(std::size_t index, bool unregisterFirst);
    void fetch(Window& window, bool touches, bool gestures);
    Sync collect();

    const std::string name_;
    const Pace pace_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> commands_;
    std::uint32_t threadId_ = 0;
    bool ready_ = false;
    bool stopping_ = false;
    std::deque<Window> windows_;  // in creation order; only the client's thread touches them
    std::uint64_t records_ = 0;
    std::vector<TouchPoint> touchBuffer_;
    std::vector<GestureEvent> gestureBuffer_;
    std::thread thread_;  // last: started once the members above exist
};

}  // namespace soak
