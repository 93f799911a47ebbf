#pragma once

// Waiting, in a test, for a render that the graph runs in the background.

#include "media/FilterGraph.h"

#include <QTest>

namespace testsupport {

// Runs the event loop until the graph's render has an outcome, `timeoutMs` at most;
// gives LastRenderResult() (still Pending when the time ran out).
inline media::RenderResult WaitForRender(const media::TFilterGraph& graph, int timeoutMs = 15000)
{
    (void)QTest::qWaitFor([&graph] { return graph.LastRenderResult() != media::RenderResult::Pending; }, timeoutMs);
    return graph.LastRenderResult();
}

// Starts the render and waits for its outcome.
inline media::RenderResult RenderAndWait(media::TFilterGraph& graph, const QString& file, int timeoutMs = 15000)
{
    const media::RenderResult started = graph.RenderMediaFile(file);
    return started == media::RenderResult::Pending ? WaitForRender(graph, timeoutMs) : started;
}

}  // namespace testsupport
