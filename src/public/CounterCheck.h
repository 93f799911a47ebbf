#pragma once

// True when the system offers a high-resolution monotonic clock.
bool HighResolutionCounterAvailable();
