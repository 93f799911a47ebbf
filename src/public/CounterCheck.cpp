/*
 * Reports whether the monotonic clock's resolution can be read, whatever its value.
 */
#include "public/CounterCheck.h"

#include <ctime>

bool HighResolutionCounterAvailable()
{
    timespec res{};
    return clock_getres(CLOCK_MONOTONIC, &res) == 0;
}
