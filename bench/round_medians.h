// The rounds of a side-by-side case, each a block of the pipeline and a
// block of the bare sequence for the same reports, summed up by medians: a
// round that another program's burst slowed (the machines are shared) moves
// a median by one place, where it would move a mean by its whole excess.
// The own work is the median of each round's difference, taken within the
// round, so that the two blocks it compares ran under the same load.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

class CQXRoundMedians {
public:
    // One round's blocks, in nanoseconds per report: the pipeline's, the
    // bare sequence's and the fixed reference's.
    void add(double pipelineNs, double bareNs, double referenceNs) {
        pipeline.push_back(pipelineNs);
        bare.push_back(bareNs);
        reference.push_back(referenceNs);
        own.push_back(pipelineNs - bareNs);
    }

    double pipelineNs() const { return median(pipeline); }
    double bareNs() const { return median(bare); }
    double referenceNs() const { return median(reference); }
    double ownNs() const { return median(own); }

private:
    static double median(std::vector<double> values) {
        if (values.empty()) return 0.0;
        const std::size_t middle = values.size() / 2;
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
        const double upper = values[middle];
        if (values.size() % 2 != 0) return upper;
        const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
        return (lower + upper) / 2.0;
    }

    std::vector<double> pipeline, bare, reference, own;
};

}  // namespace bench
