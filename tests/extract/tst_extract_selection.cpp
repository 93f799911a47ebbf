// The pure parts of `ostrevin extract`: which frames a selection takes, the time forms
// of the command line and the option parser.
#include "extract/ExtractOptions.h"
#include "extract/FrameSelection.h"
#include "extract/TimeText.h"

#include <QTest>

using extract::ExtractOptions;
using extract::Position;
using extract::Selection;

// Lets the test tables hold these types: addColumn, << and QFETCH pass values through Qt's
// meta-type system. The declarations have to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(Selection)
Q_DECLARE_METATYPE(std::vector<int64_t>)

namespace {

// One millisecond in nanoseconds, the unit of the times in this test; positions_data() shows the
// same unit, with 0.000000001 s read as 1.
constexpr int64_t kMs = 1'000'000;

Selection Make(Selection::Mode mode)
{
    Selection selection;
    selection.mode = mode;
    return selection;
}

// Frames every 40 ms (25 frames/s).
std::vector<int64_t> Regular(int frames)
{
    // Regular(10) starts its frames at 0, 40, ... 360 ms. Only start times are given; how long the
    // last frame lasts is left for the selection to work out.
    std::vector<int64_t> times;
    for (int i = 0; i < frames; ++i)
        times.push_back(i * 40 * kMs);
    return times;
}

}  // namespace

class TestSelection : public QObject {
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void nextTarget_data();
    void nextTarget();
    void positions_data();
    void positions();
    void options_data();
    void options();
    void badOptions_data();
    void badOptions();
};

// The variable s is changed from row to row and each row stores a copy, so a field set for one row
// stays set for those below it until Make() or reset() clears it. Moving a row can therefore
// change what it tests.
void TestSelection::frames_data()
{
    QTest::addColumn<Selection>("selection");
    QTest::addColumn<std::vector<int64_t>>("times");
    QTest::addColumn<QList<int>>("pictures");   // frame index of each picture, in order
    QTest::addColumn<int>("completeAfter");     // the frame after which reading may stop; -1: the end
    QTest::addColumn<QList<int>>("unmatched");  // --at places (by index in the list) left over

    Selection s = Make(Selection::Mode::All);
    QTest::newRow("all") << s << Regular(10) << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << -1 << QList<int>{};

    s = Make(Selection::Mode::EveryFrame);
    // The count starts at the first frame of the range, not at frame 0 of the video: from #2 the
    // frames are 2, 5 and 8, although none of them is a multiple of 3.
    s.everyFrames = 3;
    QTest::newRow("every 3rd frame") << s << Regular(10) << QList<int>{0, 3, 6, 9} << -1 << QList<int>{};
    s.from = Position::Frame(2);
    QTest::newRow("every 3rd frame from #2") << s << Regular(10) << QList<int>{2, 5, 8} << -1 << QList<int>{};
    s.from = Position::Time(50 * kMs);  // shows frame 1 (40-80 ms)
    s.to = Position::Time(290 * kMs);   // shows frame 7 (280-320 ms)
    // Frame 7 is both the third picture and the frame that holds the end of the range, so reading
    // may stop there with frames 8 and 9 unread.
    QTest::newRow("every 3rd frame, times") << s << Regular(10) << QList<int>{1, 4, 7} << 7 << QList<int>{};

    s = Make(Selection::Mode::Every);
    // The steps 0, 100, 200 and 300 ms fall in frames 0, 2 (80-120), 5 (200-240) and 7 (280-320).
    // No end is given, so reading goes on to the last frame.
    s.every = 100 * kMs;
    QTest::newRow("every 100 ms") << s << Regular(10) << QList<int>{0, 2, 5, 7} << -1 << QList<int>{};
    // A step shorter than a frame: 0 and 20 ms both fall in frame 0, 40 and 60 ms in frame 1, and
    // so on. One call of Take must then return 2.
    s.every = 20 * kMs;
    QList<int> twice;
    for (int i = 0; i < 10; ++i)
        twice << i << i;
    QTest::newRow("every 20 ms: two per frame") << s << Regular(10) << twice << -1 << QList<int>{};
    s.every = 100 * kMs;
    // Steps count from 50 ms: 50, 150 and 250 ms give frames 1, 3 and 6, the last step falling
    // exactly on the end of the range.
    s.from = Position::Time(50 * kMs);
    s.to = Position::Time(250 * kMs);
    QTest::newRow("every 100 ms from 50 to 250") << s << Regular(10) << QList<int>{1, 3, 6} << 6 << QList<int>{};
    // With a frame number as the start, steps count from that frame's time: #3 begins at 120 ms,
    // so 120, 220 and 320 ms give frames 3, 5 and 8.
    s.from = Position::Frame(3);
    s.to = Position::Frame(8);
    QTest::newRow("every 100 ms from #3 to #8") << s << Regular(10) << QList<int>{3, 5, 8} << 8 << QList<int>{};

    s = Make(Selection::Mode::At);
    // 39 ms is still frame 0 and 40 ms already frame 1. The place at 1000 ms is not reached, so
    // the selection does not complete and index 4 is left over.
    s.at = {Position::Time(0), Position::Time(39 * kMs), Position::Time(40 * kMs), Position::Frame(9),
            Position::Time(1000 * kMs)};
    QTest::newRow("at: edges of a frame, a number, beyond the end")
        << s << Regular(10) << QList<int>{0, 0, 1, 9} << -1 << QList<int>{4};
    // The last frame has no successor to end it, so it is given the 40 ms of the frame before: 360
    // to 400 ms. 399 ms is inside, 400 ms is outside, and #10 is one past the last index, 9.
    s.at = {Position::Time(399 * kMs), Position::Time(400 * kMs), Position::Frame(10)};
    QTest::newRow("at: the last frame lasts as long as the one before")
        << s << Regular(10) << QList<int>{9} << -1 << QList<int>{1, 2};
    // Both places mean frame 2 (80-120 ms), so it is taken twice and nothing is left to look for
    // afterwards.
    s.at = {Position::Frame(2), Position::Time(100 * kMs)};
    QTest::newRow("at: done once every place is found") << s << Regular(10) << QList<int>{2, 2} << 2 << QList<int>{};
    // A frame lasts until the next one starts, whatever the usual distance: 100 ms belongs to the
    // frame from 40 to 120, 125 ms to the one from 120 to 130, and 299 ms to the one from 130 to
    // 300.
    s.at = {Position::Time(100 * kMs), Position::Time(125 * kMs), Position::Time(299 * kMs)};
    QTest::newRow("at: uneven frame times") << s << std::vector<int64_t>{0, 40 * kMs, 120 * kMs, 130 * kMs, 300 * kMs}
                                            << QList<int>{1, 2, 3} << 3 << QList<int>{};

    s = Make(Selection::Mode::All);
    // 100 ms lies inside frame 2 and 200 ms is the start of frame 5; both frames belong to the
    // range.
    s.from = Position::Time(100 * kMs);
    s.to = Position::Time(200 * kMs);
    QTest::newRow("range by times: both ends included")
        << s << Regular(10) << QList<int>{2, 3, 4, 5} << 5 << QList<int>{};
    s.from = Position::Time(0);
    s.to = Position::Time(0);
    QTest::newRow("range: the first frame") << s << Regular(10) << QList<int>{0} << 0 << QList<int>{};
    // The end lies past the video, so the selection is not complete before the frames run out and
    // -1 is expected.
    s.from = Position::Time(360 * kMs);
    s.to = Position::Time(5000 * kMs);
    QTest::newRow("range: from the last frame beyond the end")
        << s << Regular(10) << QList<int>{9} << -1 << QList<int>{};
    s.from = Position::Time(5000 * kMs);
    s.to.reset();
    QTest::newRow("range: from beyond the end") << s << Regular(10) << QList<int>{} << -1 << QList<int>{};
    s.from = Position::Frame(3);
    s.to = Position::Frame(3);
    QTest::newRow("range: one frame by number") << s << Regular(10) << QList<int>{3} << 3 << QList<int>{};
    s.from = Position::Frame(12);
    s.to.reset();
    QTest::newRow("range: from a number beyond the end") << s << Regular(10) << QList<int>{} << -1 << QList<int>{};
}

// Feeds the frame times to the selection twice: first every frame in turn, then with jumps to the
// next target. Pictures and left-over places must agree both times, so skipping frames is shown to
// change nothing in the result.
void TestSelection::frames()
{
    QFETCH(Selection, selection);
    QFETCH(std::vector<int64_t>, times);
    QFETCH(QList<int>, pictures);
    QFETCH(int, completeAfter);
    QFETCH(QList<int>, unmatched);

    const std::vector<Position> places = selection.at;
    extract::FrameSelection decider(selection);
    QList<int> taken;
    int completeAt = -1;
    for (size_t i = 0; i < times.size(); ++i) {
        // Take needs the next frame's start to know when this one ends; for the last frame there
        // is none, and nullopt says so.
        const std::optional<int64_t> next = i + 1 < times.size() ? std::optional<int64_t>(times[i + 1]) : std::nullopt;
        const int count = decider.Take(static_cast<int64_t>(i), times[i], next);
        for (int c = 0; c < count; ++c)
            taken << static_cast<int>(i);
        // Remembers only the first frame after which the selection is complete. Completion on the
        // very last frame is not counted, as there is nothing left to save; such a row expects -1.
        if (decider.Complete() && completeAt < 0 && i + 1 < times.size())
            completeAt = static_cast<int>(i);
    }
    QCOMPARE(taken, pictures);
    QCOMPARE(completeAt, completeAfter);
    // Unmatched() returns the places themselves, while the table names them by index, so the
    // indexes are turned into places in the order they were given.
    std::vector<Position> expected;
    for (int i : unmatched)
        expected.push_back(places.at(static_cast<size_t>(i)));
    QVERIFY(decider.Unmatched() == expected);

    // Read as the extraction reads with seeks: whenever the next target lies ahead, the
    // frames before the one shown there are skipped (at most up to two frames before
    // the last, as the reader keeps the end in order). The same pictures come out.
    extract::FrameSelection skipping(selection);
    // The start of the third frame from the end, the furthest a jump may go: 280 ms, frame 7, for
    // ten regular frames. With two frames or fewer it is 0 and no jump takes place.
    const int64_t limit = times.size() > 2 ? times[times.size() - 3] : 0;
    QList<int> skipped;
    bool jumped = false;
    // The index is moved in the body, by one after a frame is taken or straight to the landing
    // frame after a jump.
    for (size_t i = 0; i < times.size() && !skipping.Complete();) {
        const std::optional<int64_t> target = skipping.NextTarget();
        if (!jumped && target && *target > times[i] && (*target <= limit || limit > times[i])) {
            // A target past the limit is cut down to it. From frame 0 with a target of 360 ms, the
            // jump goes to 280 ms, and frames 7, 8 and 9 are then read one by one.
            const int64_t to = std::min(*target, limit);
            // Looks for the last frame that starts at or before the landing time, which is the one
            // on screen then: for 100 ms that is frame 2, since frame 3 starts at 120 ms.
            size_t shown = i;
            while (shown + 1 < times.size() && times[shown + 1] <= to)
                ++shown;
            // Jumps only if at least one frame is left out; otherwise the current frame is simply
            // taken. After a jump, Resume() must be called before the next Take, and the jumped
            // flag makes sure that the landing frame is taken before another jump is tried.
            if (shown > i) {
                i = shown;
                skipping.Resume();
                jumped = true;
                continue;
            }
        }
        jumped = false;
        const std::optional<int64_t> next = i + 1 < times.size() ? std::optional<int64_t>(times[i + 1]) : std::nullopt;
        // Frames keep their true index after a jump, so the numbers in both lists can be compared
        // directly.
        for (int c = skipping.Take(static_cast<int64_t>(i), times[i], next); c > 0; --c)
            skipped << static_cast<int>(i);
        ++i;
    }
    QCOMPARE(skipped, pictures);
    QVERIFY(skipping.Unmatched() == expected);
}

// Asks where the next wanted frame lies after some frames have been taken. A time means that
// reading may skip ahead to it; -1 stands for an empty answer, when the frames have to be read one
// after another.
void TestSelection::nextTarget_data()
{
    QTest::addColumn<Selection>("selection");
    QTest::addColumn<int>("framesTaken");  // frames of Regular(10) taken before asking
    QTest::addColumn<int64_t>("target");   // -1: none known

    Selection s = Make(Selection::Mode::At);
    s.at = {Position::Time(300 * kMs), Position::Time(100 * kMs), Position::Time(5000 * kMs)};
    QTest::newRow("at: the earliest place, in any order") << s << 0 << 100 * kMs;
    // Three frames reach up to 120 ms, so the place at 100 ms has been found and the one at 300 ms
    // is next.
    QTest::newRow("at: the earliest place still open") << s << 3 << 300 * kMs;
    // A frame number can be reached only by counting frames, so a single one among the places
    // rules out skipping, even though places given by time are still open.
    s.at.push_back(Position::Frame(8));
    QTest::newRow("at: a frame number makes every frame count") << s << 3 << int64_t{-1};

    s = Make(Selection::Mode::Every);
    s.every = 200 * kMs;
    // Without --from the steps count from the time of the first frame, which is unknown until that
    // frame has been taken.
    QTest::newRow("every: not before the first frame") << s << 0 << int64_t{-1};
    QTest::newRow("every: the next step from the first frame") << s << 1 << 200 * kMs;
    // Six frames reach 240 ms, so the steps at 0 and 200 ms are done. The next, 400 ms, is where
    // this video ends, but the selection cannot know that.
    QTest::newRow("every: the step after the ones taken") << s << 6 << 400 * kMs;
    // A start given as a time is known before any frame is read, so it can be the target at once.
    s.from = Position::Time(150 * kMs);
    QTest::newRow("every: the range's start") << s << 0 << 150 * kMs;
    // Five frames cover the step at 150 ms. The next step would be 350 ms, past the end of the
    // range, so the target is the end itself, 260 ms.
    s.to = Position::Time(260 * kMs);
    QTest::newRow("every: no further than the range's end") << s << 5 << 260 * kMs;
    s.to = Position::Frame(8);
    QTest::newRow("every: up to a frame number, every frame counts") << s << 0 << int64_t{-1};

    s = Make(Selection::Mode::All);
    s.from = Position::Time(220 * kMs);
    QTest::newRow("all: the range's start") << s << 0 << 220 * kMs;
    // Seven frames reach 280 ms, so the range from 220 ms has begun; from there on all frames are
    // wanted and none may be skipped.
    QTest::newRow("all: every frame in the range") << s << 7 << int64_t{-1};
    s = Make(Selection::Mode::EveryFrame);
    s.everyFrames = 5;
    // Only the way to the start of the range can be skipped. Inside it the frames must be counted,
    // and a start given as a number needs counting from the beginning.
    s.from = Position::Time(220 * kMs);
    QTest::newRow("every 5th frame: the range's start") << s << 0 << 220 * kMs;
    s.from = Position::Frame(5);
    QTest::newRow("every 5th frame from a number") << s << 0 << int64_t{-1};
    s.from.reset();
    QTest::newRow("every 5th frame of the whole video") << s << 0 << int64_t{-1};
}

void TestSelection::nextTarget()
{
    QFETCH(Selection, selection);
    QFETCH(int, framesTaken);
    QFETCH(int64_t, target);
    extract::FrameSelection decider(selection);
    const std::vector<int64_t> times = Regular(10);
    // Each call also passes the following frame's start, so framesTaken may be 9 at most with
    // these ten frames.
    for (int i = 0; i < framesTaken; ++i)
        decider.Take(i, times[static_cast<size_t>(i)], times[static_cast<size_t>(i) + 1]);
    QCOMPARE(decider.NextTarget().value_or(-1), target);
}

// The value is in nanoseconds for a time and a plain index for a frame. Rows that are not valid
// carry zeros that positions() does not look at.
void TestSelection::positions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");  // 0 time, 1 frame
    QTest::addColumn<qint64>("value");

    QTest::newRow("seconds") << "90" << true << 0 << qint64(90'000'000'000);
    QTest::newRow("seconds.fraction") << "90.25" << true << 0 << qint64(90'250'000'000);
    QTest::newRow("nanoseconds") << "0.000000001" << true << 0 << qint64(1);
    QTest::newRow("m:s") << "2:30" << true << 0 << qint64(150'000'000'000);
    // 1 h + 2 min + 3.5 s = 3600 + 120 + 3.5 = 3723.5 s.
    QTest::newRow("h:m:s.ms") << "1:02:03.5" << true << 0 << qint64(3'723'500'000'000);
    // The first part may be as large as it likes, so 75 minutes are fine on their own; parts after
    // a colon must stay below 60, as the rows for 1:60 and 1:60:00 show.
    QTest::newRow("large minutes alone") << "75:00" << true << 0 << qint64(4'500'000'000'000);
    QTest::newRow("frame") << "#12" << true << 1 << qint64(12);
    QTest::newRow("frame 0") << "#0" << true << 1 << qint64(0);
    QTest::newRow("seconds 60 after minutes") << "1:60" << false << 0 << qint64(0);
    QTest::newRow("minutes 60 after hours") << "1:60:00" << false << 0 << qint64(0);
    QTest::newRow("four parts") << "1:1:1:1" << false << 0 << qint64(0);
    // Nine decimals reach down to one nanosecond. A tenth is refused, not rounded away.
    QTest::newRow("ten decimals") << "1.1234567891" << false << 0 << qint64(0);
    QTest::newRow("negative") << "-1" << false << 0 << qint64(0);
    QTest::newRow("plus") << "+1" << false << 0 << qint64(0);
    QTest::newRow("bare dot") << "1." << false << 0 << qint64(0);
    QTest::newRow("empty") << "" << false << 0 << qint64(0);
    QTest::newRow("word") << "ten" << false << 0 << qint64(0);
    QTest::newRow("blank inside") << "1: 30" << false << 0 << qint64(0);
    QTest::newRow("hash alone") << "#" << false << 0 << qint64(0);
    QTest::newRow("frame with fraction") << "#1.5" << false << 0 << qint64(0);
    // Twenty digits do not fit in 64 bits even before they are turned into nanoseconds; the text
    // has to be refused, not wrapped to some other time.
    QTest::newRow("huge") << "99999999999999999999" << false << 0 << qint64(0);
}

void TestSelection::positions()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(qint64, value);
    const std::optional<Position> place = extract::ParsePosition(text);
    QCOMPARE(place.has_value(), valid);
    if (valid) {
        QCOMPARE(static_cast<int>(place->kind), kind);
        QCOMPARE(place->value, value);
    }
}

// The summary packs eight settings into one string, so a row shows at a glance what differs from
// the defaults: no folder, no prefix, 4 digits, start 1, png and the three switches off.
void TestSelection::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("summary");  // out|prefix|digits|start|format|square|dups|overwrite

    QTest::newRow("defaults") << QStringList{"a.mkv", "--all"} << "a.mkv" << int(Selection::Mode::All)
                              << "||4|1|png|0|0|0";
    // Covers both ways to give a value, "--prefix=p-" and "--out d", and a file name that follows
    // all the options.
    QTest::newRow("every option")
        << QStringList{"--every-frame", "5", "--out",    "d",   "--prefix=p-",     "--digits",          "6",
                       "--start",       "0", "--format", "bmp", "--square-pixels", "--skip-duplicates", "--overwrite",
                       "v.mp4"}
        << "v.mp4" << int(Selection::Mode::EveryFrame) << "d|p-|6|0|bmp|1|1|1";
    // After "--" even "--all" is a file name. If it were read as an option, it would clash with
    // --at.
    QTest::newRow("-- ends options") << QStringList{"--at", "#3", "--", "--all"} << "--all" << int(Selection::Mode::At)
                                     << "||4|1|png|0|0|0";
    QTest::newRow("jpeg") << QStringList{"x", "--every", "0.5", "--format", "jpg"} << "x" << int(Selection::Mode::Every)
                          << "||4|1|jpg|0|0|0";
}

void TestSelection::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(int, mode);
    QFETCH(QString, summary);
    const ExtractOptions o = extract::ParseExtractOptions(arguments);
    QCOMPARE(int(o.action), int(ExtractOptions::Action::Run));
    QCOMPARE(o.file, file);
    QCOMPARE(int(o.selection.mode), mode);
    // The first arg() fills %1 and %2 in one pass, so a percent sign in the folder name cannot be
    // taken for a later place marker.
    const QString got = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                            .arg(o.outDir, o.prefix)
                            .arg(o.digits)
                            .arg(o.start)
                            .arg(picture::PictureFormatKey(o.format))
                            .arg(int(o.squarePixels))
                            .arg(int(o.skipDuplicates))
                            .arg(int(o.overwrite));
    QCOMPARE(got, summary);
}

// The parser's message is compared in full, without the "ostrevin extract: " that the program puts
// before it on standard error.
void TestSelection::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("no file") << QStringList{"--all"} << "no FILE given";
    QTest::newRow("two files") << QStringList{"a", "b", "--all"} << "only one FILE can be read, 2 given";
    QTest::newRow("no selection") << QStringList{"a"}
                                  << "choose the pictures with --all, --every-frame N, --every T or --at T";
    QTest::newRow("two selections") << QStringList{"a", "--all", "--every", "1"}
                                    << "--all, --every-frame, --every and --at exclude one another";
    QTest::newRow("every 0") << QStringList{"a", "--every", "0"} << "invalid value '0' for --every";
    // --every takes a length of time. "#2" is a valid position elsewhere, so it has to be turned
    // down here in particular.
    QTest::newRow("every a frame number") << QStringList{"a", "--every", "#2"} << "invalid value '#2' for --every";
    QTest::newRow("every-frame 0") << QStringList{"a", "--every-frame", "0"} << "invalid value '0' for --every-frame";
    QTest::newRow("at a word") << QStringList{"a", "--at", "x"} << "invalid value 'x' for --at";
    QTest::newRow("format gif") << QStringList{"a", "--all", "--format", "gif"} << "invalid value 'gif' for --format";
    QTest::newRow("digits 0") << QStringList{"a", "--all", "--digits", "0"} << "invalid value '0' for --digits";
    QTest::newRow("digits 17") << QStringList{"a", "--all", "--digits", "17"} << "invalid value '17' for --digits";
    // "-1" is read as the value of --start although it begins with a dash, and is then refused; 0
    // is accepted, as options_data() shows.
    QTest::newRow("start negative") << QStringList{"a", "--all", "--start", "-1"} << "invalid value '-1' for --start";
    QTest::newRow("prefix with a folder")
        << QStringList{"a", "--all", "--prefix", "x/y"} << "invalid value 'x/y' for --prefix";
    QTest::newRow("value missing") << QStringList{"a", "--all", "--out"} << "option '--out' needs a value";
    QTest::newRow("value on a flag") << QStringList{"a", "--all=1"} << "option '--all' takes no value";
    QTest::newRow("unknown") << QStringList{"a", "--all", "--fast"} << "unrecognised option '--fast'";
    QTest::newRow("at with a range") << QStringList{"a", "--at", "1", "--to", "2"} << "--at takes no --from or --to";
    // Each end is valid by itself; the error comes from comparing the two. Equal ends are allowed:
    // frames_data() has ranges of a single frame.
    QTest::newRow("range backwards") << QStringList{"a", "--all", "--from", "5", "--to", "4"}
                                     << "--from lies after --to";
}

void TestSelection::badOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const ExtractOptions o = extract::ParseExtractOptions(arguments);
    QCOMPARE(int(o.action), int(ExtractOptions::Action::UsageError));
    QCOMPARE(o.error, error);
}

// Runs without any application object, which is enough because these tests use no event loop,
// process or window.
QTEST_APPLESS_MAIN(TestSelection)
#include "tst_extract_selection.moc"
