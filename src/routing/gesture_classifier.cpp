#include "routing/gesture_classifier.h"

// Placeholder until the classifier lands.
std::int32_t classifyStroke(const ContactTrack&, float&) { return 1; }
std::int32_t classifyDiagonal(const ContactTrack&, bool, bool, bool) { return 6; }
