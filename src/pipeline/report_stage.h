// Which stage of its report the input thread is in: routing, tracking or
// classification, and for the first two which contact. The tools' build
// keeps it for the calling thread, so that a test can make one stage of one
// report fail (an allocator that refuses only there); the DLL's build keeps
// nothing and the marks compile to nothing.
#pragma once

#include <cstdint>

enum class ReportStage : std::uint8_t { none, routing, tracking, classification };

// Where in its report a thread is; `contact` counts the report's delivered
// contacts from 1, and is 0 for classification and outside a report.
struct ReportStagePosition {
    ReportStage stage = ReportStage::none;
    std::uint32_t contact = 0;

    friend bool operator==(const ReportStagePosition& a, const ReportStagePosition& b) noexcept {
        return a.stage == b.stage && a.contact == b.contact;
    }
};

#ifdef QXTOUCH_TOOL_SERVICES
// The calling thread's position: the innermost mark alive on it, or none.
ReportStagePosition reportStageOfThisThread() noexcept;
#endif

// Marks the calling thread as in `stage` while it lives.
class CQXStageMark {
public:
#ifdef QXTOUCH_TOOL_SERVICES
    CQXStageMark(ReportStage stage, std::uint32_t contact) noexcept;
    ~CQXStageMark();
#else
    CQXStageMark(ReportStage, std::uint32_t) noexcept {}
#endif
    CQXStageMark(const CQXStageMark&) = delete;
    CQXStageMark& operator=(const CQXStageMark&) = delete;

#ifdef QXTOUCH_TOOL_SERVICES
private:
    ReportStagePosition outer;
#endif
};
