/*
 * Turns media events and a timeout into the status that ends the Qt event loop.
 */
#include "PlayToEnd.h"

#include <QCoreApplication>
#include <QTimer>

namespace bench {

void EndOfMedia::GraphEventNotify(const media::GraphEvent& event)
{
    if (event.code == media::GraphEventCode::Complete)
        QCoreApplication::exit(0);
    else if (event.code == media::GraphEventCode::ErrorAbort)
        QCoreApplication::exit(kPlaybackError);
}

void ExitWhenHung(int seconds)
{
    // Fires only while an event loop runs; 180 seconds becomes 180000 ms.
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(kHung); });
}

}  // namespace bench
