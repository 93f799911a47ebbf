/*
 * Prints one log line per bus notice through the lcMedia category, with the severity chosen by
 * kind: errors, warnings and missing elements go out as warnings, the other kinds as debug output.
 * TFilterGraph::OnBusNotice calls it before its generation check, so notices of a pipeline already
 * taken down are logged too, told apart by their number.
 */
#include "media/BusNotice.h"

#include "public/Log.h"

namespace media {

void LogBusNotice(const BusNotice& notice)
{
    // uint64_t is unsigned long on some platforms, so the cast makes it match %llu on each.
    const auto generation = static_cast<unsigned long long>(notice.generation);
    switch (notice.kind) {
        case BusNotice::Kind::Error:
            qCWarning(lcMedia, "pipeline %llu: error from %s: %s (%s)", generation, qUtf8Printable(notice.source),
                      qUtf8Printable(notice.text), qUtf8Printable(notice.debug));
            break;
        case BusNotice::Kind::Warning:
            qCWarning(lcMedia, "pipeline %llu: warning from %s: %s (%s)", generation, qUtf8Printable(notice.source),
                      qUtf8Printable(notice.text), qUtf8Printable(notice.debug));
            break;
        case BusNotice::Kind::MissingElement:
            qCWarning(lcMedia, "pipeline %llu: missing element, reported by %s: %s", generation,
                      qUtf8Printable(notice.source), qUtf8Printable(notice.text));
            break;
        case BusNotice::Kind::PipelineStateChanged:
            // These names go to %s as raw pointers that default to null: a notice of this kind
            // needs all three set.
            qCDebug(lcMedia, "pipeline %llu: state %s -> %s (pending %s)", generation, notice.oldState, notice.newState,
                    notice.pendingState);
            break;
        case BusNotice::Kind::EndOfStream:
            qCDebug(lcMedia, "pipeline %llu: end of stream", generation);
            break;
        case BusNotice::Kind::AsyncDone:
            qCDebug(lcMedia, "pipeline %llu: prerolled anew", generation);
            break;
        case BusNotice::Kind::NewClock:
        case BusNotice::Kind::ClockLost:
            qCDebug(lcMedia, "pipeline %llu: %s", generation,
                    notice.kind == BusNotice::Kind::NewClock ? "new clock" : "clock lost");
            break;
    }
}

}  // namespace media
