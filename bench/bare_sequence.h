// The bare sequence of the service calls the report pipeline makes for a
// report, made by a loop that does nothing else: what the benchmarks set the
// pipeline's time beside. It keeps only what it must to make the same calls
// (which rectangles and client points the report has read, which windows
// are posted to, how far each gesture track has grown); the side-by-side benchmark checks, on
// the simulated desktop, that it calls every service as often as the
// pipeline does.
#pragma once

#include "platform/os.h"
#include "qxtouch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

constexpr std::size_t mostContacts = 10;

// One contact of a report: where it lands on the screen (the pixel the
// rig's raw values stand for), its id and the rig's window under it.
struct PlannedContact {
    os::Point point;
    int contactId;
    int window;
};

// One report: its block, and what its contacts do.
struct PlannedReport {
    os::RawInputHandle block;         // where the desktop holds it for a read
    std::vector<std::uint8_t> bytes;  // for a stage handed the bytes
    bool down;                        // every contact goes down
    bool lifted;                      // every contact goes up
    std::vector<PlannedContact> contacts;
};

// The desktop as the bare sequence walks it: the rig's windows by index
// (ascending handles, as the library's tables keep them), what each is
// registered for, and the little the sequence has to remember to make the
// calls the pipeline makes: which rectangles this report has read, which
// windows get a post, and per gesture window and contact how many samples
// its track holds (a track of more than 25 is sliced into an event) and
// whether its stroke was begun.
class CQXBareSequence {
public:
    // `windows` in ascending order of their handles; without `inputWindow_`
    // the sequence starts after the read, as the pipeline's stage does when
    // it is handed the bytes of a block.
    CQXBareSequence(const std::vector<os::WindowHandle>& windows_, const std::vector<os::WindowHandle>& touchWindows,
                    const std::vector<os::WindowHandle>& gestureWindows, os::WindowHandle inputWindow_ = os::nullWindow)
        : inputWindow(inputWindow_), windows(windows_) {
        const std::size_t count = windows.size();
        isTouch.assign(count, false);
        isGesture.assign(count, false);
        rects.assign(count, os::Rect{});
        rectReadIn.assign(count, 0);
        placedIn.assign(count, 0);
        probeX.assign(count, 0);
        layoutRead.assign(count, false);
        touchMarked.assign(count, false);
        gestureMarked.assign(count, false);
        samples.assign(count, {});
        begun.assign(count, {});
        for (std::size_t i = 0; i < count; ++i) {
            for (os::WindowHandle w : touchWindows) isTouch[i] = isTouch[i] || w == windows[i];
            for (os::WindowHandle w : gestureWindows) isGesture[i] = isGesture[i] || w == windows[i];
            if (isTouch[i]) touchIndices.push_back(static_cast<int>(i));
            if (isGesture[i]) gestureIndices.push_back(static_cast<int>(i));
        }
        touchPosts.reserve(count);
        gesturePosts.reserve(count);
        buffer.resize(4096);
    }

    // Where the pipeline's tracks stand after `report` without any call:
    // the first report of a move, sent before the blocks start.
    void follow(const PlannedReport& report) {
        for (const PlannedContact& c : report.contacts) {
            if (c.window >= 0 && isGesture[static_cast<std::size_t>(c.window)]) sample(c.window, c.contactId, true);
        }
    }

    void run(const PlannedReport& report) {
        const bool reads = inputWindow != os::nullWindow;
        if (reads) {
            os::getWindowLongW(inputWindow, os::gwlUserData);
            std::uint32_t size = 0;
            os::getRawInputData(report.block, os::ridInput, nullptr, &size, sizeof(os::RawInputHeader));
            os::getRawInputData(report.block, os::ridInput, buffer.data(), &size, sizeof(os::RawInputHeader));
        }
        ++generation;
        for (const PlannedContact& c : report.contacts) {
            os::getTickCount();
            const os::WindowHandle under = os::windowFromPoint(c.point);
            os::getWindowLongW(under, os::gwlStyle);
        }
        // Touches first, then the tracks, each window after window for ups.
        if (report.lifted) {
            touchUps(report.contacts);
            gestureUps(report.contacts);
        } else {
            for (const PlannedContact& c : report.contacts) {
                if (c.window >= 0) touchDownOrMove(c);
            }
            for (const PlannedContact& c : report.contacts) {
                if (c.window >= 0) gestureDownOrMove(c, report.down);
            }
        }
        post(touchPosts, touchMarked, QXM_TOUCHDATA);
        post(gesturePosts, gestureMarked, QXM_GESTUREDATA);
        if (reads) {
            void* const blocks[1] = {buffer.data()};
            os::defRawInputProc(blocks, 1, sizeof(os::RawInputHeader));
        }
    }

private:
    // A window to be posted once, in ascending order as the library's sets
    // keep them: a handful per report, so an insertion is no search.
    static void mark(std::vector<int>& posts, std::vector<bool>& marked, int window) {
        const auto at = static_cast<std::size_t>(window);
        if (marked[at]) return;
        marked[at] = true;
        auto place = posts.end();
        while (place != posts.begin() && *(place - 1) > window) --place;
        posts.insert(place, window);
    }

    void post(std::vector<int>& posts, std::vector<bool>& marked, std::uint32_t message) {
        for (int w : posts) {
            os::postMessageW(windows[static_cast<std::size_t>(w)], message, 0, 0);
            marked[static_cast<std::size_t>(w)] = false;
        }
        posts.clear();
    }

    const os::Rect& rectOf(int window) {
        const auto at = static_cast<std::size_t>(window);
        if (rectReadIn[at] != generation) {
            os::getWindowRect(windows[at], &rects[at]);
            rectReadIn[at] = generation;
        }
        return rects[at];
    }

    // One ScreenToClient per window and report, at the first point placed
    // there, and the window's layout once a point with another x comes.
    void toClient(int window, os::Point point) {
        const auto at = static_cast<std::size_t>(window);
        if (placedIn[at] != generation) {
            placedIn[at] = generation;
            probeX[at] = point.x;
            layoutRead[at] = false;
            os::screenToClient(windows[at], &point);
        } else if (point.x != probeX[at] && !layoutRead[at]) {
            layoutRead[at] = true;
            os::getWindowLongW(windows[at], os::gwlExStyle);
        }
    }

    void touchDownOrMove(const PlannedContact& c) {
        if (isTouch[static_cast<std::size_t>(c.window)] && os::ptInRect(&rectOf(c.window), c.point)) {
            toClient(c.window, c.point);
            mark(touchPosts, touchMarked, c.window);
        }
    }

    void gestureDownOrMove(const PlannedContact& c, bool down) {
        if (isGesture[static_cast<std::size_t>(c.window)] && os::ptInRect(&rectOf(c.window), c.point)) {
            toClient(c.window, c.point);
            sample(c.window, c.contactId, down);
        }
    }

    void touchUps(const std::vector<PlannedContact>& ups) {
        for (int w : touchIndices) {
            rectOf(w);
            for (const PlannedContact& c : ups) toClient(w, c.point);
            mark(touchPosts, touchMarked, w);
        }
    }

    void gestureUps(const std::vector<PlannedContact>& ups) {
        for (int w : gestureIndices) {
            const auto at = static_cast<std::size_t>(w);
            for (const PlannedContact& c : ups) {
                const auto id = static_cast<std::size_t>(c.contactId);
                const bool open = samples[at][id] != 0 || begun[at][id];
                if (w != c.window && !open) continue;
                const os::Rect& rect = rectOf(w);
                if (open || os::ptInRect(&rect, c.point)) {
                    toClient(w, c.point);
                    samples[at][id] = 0;
                    begun[at][id] = false;
                    mark(gesturePosts, gestureMarked, w);
                }
            }
        }
    }

    void sample(int window, int contactId, bool down) {
        const auto at = static_cast<std::size_t>(window);
        const auto id = static_cast<std::size_t>(contactId);
        samples[at][id] = down ? 1 : static_cast<std::uint16_t>(samples[at][id] + 1);
        if (samples[at][id] > 25) {
            samples[at][id] = 0;
            begun[at][id] = true;
            mark(gesturePosts, gestureMarked, window);
        }
    }

    os::WindowHandle inputWindow;
    std::vector<os::WindowHandle> windows;
    std::vector<bool> isTouch, isGesture, touchMarked, gestureMarked;
    std::vector<int> touchIndices, gestureIndices;
    std::vector<int> touchPosts, gesturePosts;
    std::vector<os::Rect> rects;
    std::vector<std::uint32_t> rectReadIn, placedIn;
    std::vector<std::int32_t> probeX;
    std::vector<bool> layoutRead;
    std::uint32_t generation = 0;
    std::vector<std::array<std::uint16_t, mostContacts + 1>> samples;
    std::vector<std::array<bool, mostContacts + 1>> begun;
    std::vector<std::uint8_t> buffer;
};

}  // namespace bench
