// Timing the input thread's passes from a host benchmark. Only the tools'
// build of the core (QXTOUCH_TOOL_SERVICES) has an observer; in the DLL's
// build a pass is watched by nobody and the watch below is empty.
#pragma once

#ifdef QXTOUCH_TOOL_SERVICES

// Sees the input window's procedure take each WM_INPUT and finish with it,
// so that a host benchmark can time the whole pass of a report (its read,
// decoding, routing, gesture work and posts) on the real input thread. Both
// calls run on the input thread: they must not block, throw or call the
// exported functions, and they should cost next to nothing, as they are
// inside what they time.
class CQXInputPassObserver {
public:
    virtual void passBegins() noexcept = 0;
    virtual void passEnded() noexcept = 0;

protected:
    ~CQXInputPassObserver() = default;
};

// Installs the observer from the next WM_INPUT on; null (the default)
// removes it. A pass that began under an observer ends under the same one.
// The observer must outlive every pass that may have read it: remove it,
// then wait until the input thread is idle or stopped, before destroying it.
void observeInputPasses(CQXInputPassObserver* observer) noexcept;

// The observer installed now, or null.
CQXInputPassObserver* inputPassObserver() noexcept;

// One WM_INPUT pass, from the procedure taking the message to its return:
// the observer read when it begins sees it begin and end.
class CQXInputPassWatch {
public:
    CQXInputPassWatch() noexcept : observer_(inputPassObserver()) {
        if (observer_ != nullptr) {
            observer_->passBegins();
        }
    }
    ~CQXInputPassWatch() {
        if (observer_ != nullptr) {
            observer_->passEnded();
        }
    }
    CQXInputPassWatch(const CQXInputPassWatch&) = delete;
    CQXInputPassWatch& operator=(const CQXInputPassWatch&) = delete;

private:
    CQXInputPassObserver* const observer_;
};

#else

class CQXInputPassWatch {};

#endif
