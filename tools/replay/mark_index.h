// Where the picture's gesture marks lie, so that a label is placed nearer
// its own mark than any other: each mark is kept in the cell of a coarse grid
// over the picture that holds its start, at most a few to a cell, so the
// index costs the same memory for any length of recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace replay {

// A mark as drawn: an arrow from (x1, y1) to (x2, y2), or, with a ring
// above 0, a ring of that radius round (x1, y1).
struct GestureMark {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double ring = 0;
    std::uint64_t id = 0;
};

// A rectangle of the picture: left, top, right, bottom.
struct MarkBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The distance from the rectangle to the mark's line or ring: 0 where they
// meet.
double distanceToMark(const MarkBox& box, const GestureMark& mark);

class CQXMarkIndex {
public:
    // `cell` no smaller than the farthest a label goes from its mark.
    void reset(double left, double top, double width, double height, double cell);
    void add(const GestureMark& mark);
    // Whether no mark but `own` lies nearer the rectangle than `own` does;
    // marks that lie as near do not count against it (two marks drawn in
    // one place cannot be told apart).
    bool nearestIs(const MarkBox& box, const GestureMark& own) const;

private:
    std::size_t cellOf(double x, double y) const;

    double left_ = 0;
    double top_ = 0;
    double cell_ = 1;
    long cols_ = 1;
    long rows_ = 1;
    std::vector<std::vector<GestureMark>> cells_;
};

}  // namespace replay
