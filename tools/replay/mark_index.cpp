#include "mark_index.h"

#include <algorithm>
#include <cmath>

namespace replay {

namespace {

// A crowded cell keeps its latest marks: a label is placed soon after its
// own, among the ones drawn last.
constexpr std::size_t marksPerCell = 16;

double pointToBox(double x, double y, const MarkBox& box) {
    const double dx = std::max({box.left - x, 0.0, x - box.right});
    const double dy = std::max({box.top - y, 0.0, y - box.bottom});
    return std::hypot(dx, dy);
}

double pointToSegment(double x, double y, const GestureMark& m) {
    const double dx = m.x2 - m.x1;
    const double dy = m.y2 - m.y1;
    const double length = dx * dx + dy * dy;
    const double t = length == 0 ? 0 : std::clamp(((x - m.x1) * dx + (y - m.y1) * dy) / length, 0.0, 1.0);
    return std::hypot(x - (m.x1 + t * dx), y - (m.y1 + t * dy));
}

// Whether the segment passes through the rectangle: clipped to it, some of
// it is left.
bool segmentMeetsBox(const GestureMark& m, const MarkBox& box) {
    double t0 = 0;
    double t1 = 1;
    const double dx = m.x2 - m.x1;
    const double dy = m.y2 - m.y1;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {m.x1 - box.left, box.right - m.x1, m.y1 - box.top, box.bottom - m.y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
        } else {
            const double r = q[i] / p[i];
            if (p[i] < 0) t0 = std::max(t0, r);
            else t1 = std::min(t1, r);
        }
    }
    return t0 <= t1;
}

}  // namespace

double distanceToMark(const MarkBox& box, const GestureMark& mark) {
    const double corners[4][2] = {
        {box.left, box.top}, {box.right, box.top}, {box.left, box.bottom}, {box.right, box.bottom}};
    if (mark.ring > 0) {
        double farthest = 0;
        for (const auto& c : corners) farthest = std::max(farthest, std::hypot(c[0] - mark.x1, c[1] - mark.y1));
        const double nearest = pointToBox(mark.x1, mark.y1, box);
        if (nearest > mark.ring) return nearest - mark.ring;
        if (farthest < mark.ring) return mark.ring - farthest;
        return 0;
    }
    if (segmentMeetsBox(mark, box)) return 0;
    double distance = std::min(pointToBox(mark.x1, mark.y1, box), pointToBox(mark.x2, mark.y2, box));
    for (const auto& c : corners) distance = std::min(distance, pointToSegment(c[0], c[1], mark));
    return distance;
}

void CQXMarkIndex::reset(double left, double top, double width, double height, double cell) {
    left_ = left;
    top_ = top;
    cell_ = cell > 0 ? cell : 1;
    cols_ = std::max(1L, static_cast<long>(std::ceil(width / cell_)));
    rows_ = std::max(1L, static_cast<long>(std::ceil(height / cell_)));
    cells_.assign(static_cast<std::size_t>(cols_ * rows_), {});
}

std::size_t CQXMarkIndex::cellOf(double x, double y) const {
    const double col = std::clamp(std::floor((x - left_) / cell_), 0.0, static_cast<double>(cols_ - 1));
    const double row = std::clamp(std::floor((y - top_) / cell_), 0.0, static_cast<double>(rows_ - 1));
    // A point that is not a number lands in the first cell.
    if (!(col >= 0 && row >= 0)) return 0;
    return static_cast<std::size_t>(static_cast<long>(row) * cols_ + static_cast<long>(col));
}

void CQXMarkIndex::add(const GestureMark& mark) {
    std::vector<GestureMark>& cell = cells_[cellOf(mark.x1, mark.y1)];
    if (cell.size() == marksPerCell) cell.erase(cell.begin());
    cell.push_back(mark);
}

bool CQXMarkIndex::nearestIs(const MarkBox& box, const GestureMark& own) const {
    const double ownDistance = distanceToMark(box, own);
    // The label lies within a cell of its mark, and a mark nearer it than
    // that starts within a cell of the label: the cells round the label's
    // hold every one that could be.
    const std::size_t at = cellOf((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    const long col = static_cast<long>(at) % cols_;
    const long row = static_cast<long>(at) / cols_;
    for (long r = std::max(0L, row - 2); r <= std::min(rows_ - 1, row + 2); ++r) {
        for (long c = std::max(0L, col - 2); c <= std::min(cols_ - 1, col + 2); ++c) {
            for (const GestureMark& mark : cells_[static_cast<std::size_t>(r * cols_ + c)]) {
                if (mark.id != own.id && distanceToMark(box, mark) < ownDistance) return false;
            }
        }
    }
    return true;
}

}  // namespace replay
