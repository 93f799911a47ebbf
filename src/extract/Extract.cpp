#include "extract/Extract.h"

#include "extract/CountText.h"
#include "extract/EncodePool.h"
#include "extract/ExtractOptions.h"
#include "extract/FrameDifference.h"
#include "extract/OutputFolder.h"
#include "extract/Progress.h"
#include "extract/StopSignal.h"
#include "media/FrameReader.h"
#include "public/AppError.h"

#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <atomic>
#include <cstdio>
#include <thread>

namespace extract {

namespace {

void PrintError(const QString& text)
{
    std::fputs((QStringLiteral("ostrevin: ") + text + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

QString PlaceText(const Position& place)
{
    return place.kind == Position::Kind::Frame ? QStringLiteral("#%1").arg(place.value) : FormatTime(place.value);
}

// The frames between the reader and the pool: decides each frame once the next one's
// start is known, drops duplicates, names and submits the pictures. Runs on the
// streaming thread while reading, then once more on the calling thread for the last frame.
class Feeder {
public:
    Feeder(const ExtractOptions& options, const PictureNames& names, EncodePool& pool, media::FrameReader& reader,
           std::optional<int64_t> seekGap)
        : m_selection(options.selection),
          m_skipDuplicates(options.skipDuplicates),
          m_seekGap(seekGap),
          m_names(names),
          m_pool(pool),
          m_reader(reader)
    {
    }

    ~Feeder()
    {
        m_reader.Release(m_pending.image);
        m_reader.Release(m_lastWritten);
    }

    bool Frame(media::ReadFrame& frame)
    {
        m_frames.store(frame.index + 1, std::memory_order_relaxed);
        m_position.store(frame.time, std::memory_order_relaxed);
        if (frame.jumped)
            m_selection.Resume();
        bool more = true;
        if (m_pending.Holds())
            more = Decide(frame.time);
        m_reader.Release(m_pending.image);
        m_pending.planar.reset();
        m_pending = std::move(frame);
        if (!more || m_selection.Complete())
            return false;
        // The next picture is far: the reader seeks to it. The frame held takes nothing
        // (no target lies before the next one); should it last up to the target, the
        // seek brings it again. A frame a seek brought holds its target (or lies within
        // the end of the video): no seek from there.
        const std::optional<int64_t> next = m_selection.NextTarget();
        if (m_seekGap && !m_pending.jumped && next && *next - m_pending.time >= *m_seekGap && m_reader.Jump(*next)) {
            m_reader.Release(m_pending.image);
            m_pending.planar.reset();
        }
        return true;
    }

    // The stream ended: the last frame is decided.
    void End()
    {
        if (m_pending.Holds())
            Decide(std::nullopt);
        m_reader.Release(m_pending.image);
        m_pending.planar.reset();
    }

    int64_t Frames() const { return m_frames.load(std::memory_order_relaxed); }
    int64_t Position() const { return m_position.load(std::memory_order_relaxed); }
    int64_t Duplicates() const { return m_duplicates; }
    std::vector<extract::Position> Unmatched() const { return m_selection.Unmatched(); }

private:
    bool Decide(std::optional<int64_t> next)
    {
        const int copies = m_selection.Take(m_pending.index, m_pending.time, next);
        // Comparing needs the pixels here; otherwise the pool's threads convert.
        if (copies > 0 && m_skipDuplicates && !m_pending.image) {
            m_pending.image = picture::ConvertPlanarFrame(*m_pending.planar);
            m_pending.planar.reset();
            if (!m_pending.image)
                return false;
        }
        for (int i = 0; i < copies; ++i) {
            if (m_skipDuplicates && m_lastWritten && SamePicture(*m_lastWritten, *m_pending.image)) {
                ++m_duplicates;
                continue;
            }
            if (int64_t{m_names.start} + m_ordinal > INT32_MAX)
                return false;
            if (m_skipDuplicates) {
                m_reader.Release(m_lastWritten);
                m_lastWritten = m_pending.image;
            }
            if (!m_pool.Submit(m_pending.image, m_pending.planar, m_names.Path(m_ordinal++)))
                return false;
        }
        return true;
    }

    FrameSelection m_selection;
    const bool m_skipDuplicates;
    const std::optional<int64_t> m_seekGap;
    const PictureNames& m_names;
    EncodePool& m_pool;
    media::FrameReader& m_reader;
    media::ReadFrame m_pending;
    std::shared_ptr<const picture::FrameImage> m_lastWritten;
    int64_t m_ordinal = 0;
    int64_t m_duplicates = 0;
    // Written by the streaming thread, read by the calling thread for the progress.
    std::atomic<int64_t> m_frames{0};
    std::atomic<int64_t> m_position{0};
};

// How far ahead the next picture must lie for the reader to seek to it rather than
// decode the frames between: a seek decodes from the key frame before its target
// (without converting what it skips), reading through decodes and converts every frame.
constexpr int64_t kSeekGap = 4'000'000'000;

// The seek distance: OSTREVIN_EXTRACT_SEEK_GAP in seconds when set ("off": never seek).
std::optional<int64_t> SeekGap()
{
    const QString value = qEnvironmentVariable("OSTREVIN_EXTRACT_SEEK_GAP");
    if (value.isEmpty())
        return kSeekGap;
    bool number = false;
    const double seconds = value.toDouble(&number);
    if (!number || seconds < 0)
        return std::nullopt;
    return static_cast<int64_t>(seconds * 1e9);
}

// Where the progress is measured up to: --to when it is a time within the video.
std::optional<int64_t> ProgressEnd(const Selection& selection, std::optional<int64_t> duration)
{
    if (selection.to && selection.to->kind == Position::Kind::Time)
        return duration ? std::min(*duration, selection.to->value) : selection.to->value;
    return duration;
}

}  // namespace

int RunExtract(const QStringList& arguments)
{
    const ExtractOptions options = ParseExtractOptions(arguments);
    if (options.action == ExtractOptions::Action::Help) {
        std::fputs(ExtractUsageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.action == ExtractOptions::Action::UsageError) {
        std::fprintf(stderr, "ostrevin extract: %s\nTry 'ostrevin extract --help' for more information.\n",
                     options.error.toLocal8Bit().constData());
        return 2;
    }

    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(options.file));
    const QFileInfo file(path);
    if (!file.isFile()) {
        PrintError(QStringLiteral("%1: %2").arg(
            options.file, file.exists() ? QStringLiteral("not a file") : QStringLiteral("no such file")));
        return 1;
    }
    PictureNames names;
    names.folder = options.outDir.isEmpty() ? QDir::currentPath() : options.outDir;
    names.prefix = options.prefix;
    names.digits = options.digits;
    names.start = options.start;
    names.extension = picture::PictureExtension(options.format);
    if (const std::optional<QString> problem = FolderProblem(names)) {
        PrintError(*problem);
        return 1;
    }
    if (!options.overwrite) {
        const std::optional<int64_t> count = options.selection.mode == Selection::Mode::At
                                                 ? std::optional<int64_t>(options.selection.at.size())
                                                 : std::nullopt;
        if (const std::optional<QString> existing = ExistingPicture(names, count)) {
            PrintError(QStringLiteral("\"%1\" exists (use --overwrite to replace it)").arg(*existing));
            return 1;
        }
    }

    StopSignal stop;
    QElapsedTimer timer;
    timer.start();
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    Progress progress(stderr, terminal);

    std::optional<media::FrameReader> reader;
    try {
        reader.emplace();
    } catch (const AppError& error) {
        PrintError(error.message());
        return 1;
    }
    EncodePool pool(options.format, options.squarePixels, std::max(1u, std::thread::hardware_concurrency()),
                    [&reader](EncodePool::Image& image) { reader->Release(image); });
    std::optional<int64_t> duration;
    auto feeder = std::make_unique<Feeder>(options, names, pool, *reader, SeekGap());

    media::FrameReader::Options reading;
    reading.stop = &stop.Raised();
    // Most frames kept: the decoding bounds the run, on eight threads (measured at 1080p:
    // 8 decode faster than 4, 12 and 16 slower). Fewer kept: two, which decode as fast as
    // the conversion takes them and keep a 1080p run under 200 MB.
    const Selection& selection = options.selection;
    const bool dense = selection.mode == Selection::Mode::All ||
                       (selection.mode == Selection::Mode::EveryFrame && selection.everyFrames < 4);
    reading.decoderThreads = dense ? 8 : 2;
    // Only a stop leaves the streaming thread waiting for room: then nothing more is
    // written. At the stream's end or a complete selection the queue is written out.
    reading.unblock = [&pool, &stop] {
        if (stop.Raised().load())
            pool.Cancel();
    };
    reading.tick = [&](std::optional<int64_t> length) {
        if (length)
            duration = length;
        progress.Update(feeder->Position(), ProgressEnd(options.selection, duration), feeder->Frames(), pool.Written());
    };
    const media::FrameReader::Outcome outcome = reader->Read(
        path, [&feeder](media::ReadFrame& frame) { return feeder->Frame(frame); }, reading);
    const bool finished = outcome == media::FrameReader::Outcome::Finished && !stop.Raised().load();
    if (finished)
        feeder->End();

    // The pictures still queued are written, unless Ctrl+C comes first.
    while (!pool.WaitDrained(std::chrono::milliseconds(100))) {
        if (stop.Raised().load())
            pool.Cancel();
        progress.Update(feeder->Position(), ProgressEnd(options.selection, duration), feeder->Frames(), pool.Written());
    }
    pool.Finish();
    const std::optional<int64_t> end = ProgressEnd(options.selection, duration);
    if (finished && end && !pool.Failure())  // the last tenth, however close the last tick came
        progress.Update(*end, end, feeder->Frames(), pool.Written());
    progress.Close();
    const std::vector<Position> unmatched = feeder->Unmatched();
    const int64_t duplicates = feeder->Duplicates();
    feeder.reset();

    if (outcome == media::FrameReader::Outcome::CannotPlay) {
        PrintError(QStringLiteral("%1: cannot be played").arg(options.file));
        return 1;
    }
    const int64_t written = pool.Written();
    std::fprintf(stdout, "%s written, %s skipped, %.2f s\n",
                 Counted(written, "picture", "pictures").toUtf8().constData(),
                 Counted(duplicates, "duplicate", "duplicates").toUtf8().constData(),
                 static_cast<double>(timer.elapsed()) / 1000.0);
    std::fflush(stdout);
    if (const std::optional<QString> failure = pool.Failure()) {
        PrintError(*failure);
        return 1;
    }
    if (stop.Raised().load() || outcome == media::FrameReader::Outcome::Stopped)
        return 130;
    for (const Position& place : unmatched)
        PrintError(QStringLiteral("--at %1: after the end of the video, no picture").arg(PlaceText(place)));
    return 0;
}

}  // namespace extract
