/*
 * Tracks each thread's report stage in a thread-local that scoped marks set and restore.
 */
#include "pipeline/report_stage.h"

namespace {

thread_local ReportStagePosition current{};

}  // namespace

ReportStagePosition reportStageOfThisThread() noexcept { return current; }

CQXStageMark::CQXStageMark(ReportStage stage, std::uint32_t contact) noexcept : outer(current) {
    current = ReportStagePosition{stage, contact};
}

// Nested marks must end innermost first, or a stale position comes back.
CQXStageMark::~CQXStageMark() { current = outer; }
