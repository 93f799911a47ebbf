#pragma once

// Waiting, in a test, for a render that the graph runs in the background.

#include "media/FilterGraph.h"

#include <QTest>

namespace testsupport {

// Runs the event loop until the graph's render has an outcome, `timeoutMs` at most;
// gives RenderResult() (still kResultPending when the time ran out).
inline int WaitForRender(const media::TFilterGraph& graph, int timeoutMs = 15000)
{
    (void)QTest::qWaitFor([&graph] { return graph.RenderResult() != media::TFilterGraph::kResultPending; }, timeoutMs);
    return graph.RenderResult();
}

// Starts the render and waits for its outcome.
inline int RenderAndWait(media::TFilterGraph& graph, const QString& file, int timeoutMs = 15000)
{
    const int started = graph.RenderMediaFile(file);
    return started == media::TFilterGraph::kResultPending ? WaitForRender(graph, timeoutMs) : started;
}

}  // namespace testsupport
