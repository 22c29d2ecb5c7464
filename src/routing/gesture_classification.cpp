#include "routing/gesture_classification.h"

// Placeholder until the classifier lands.
void classifyGestures(CQXTouchManager&) {}
