/*
 * Turns the words after "extract" into one ExtractOptions value, or into a usage error with a
 * one-line message. A single pass over the arguments checks each value by itself and stores it,
 * while FILE names and picture selections are only collected and counted. Rules that span several
 * options are checked after the pass, so the order of options on the command line does not matter
 * to them. The first problem found ends the parse, and nothing here touches the file system.
 */
#include "extract/ExtractOptions.h"

#include <limits>

namespace extract {

namespace {

// Starts from fresh options, so whatever was parsed before the error is dropped and the caller
// sees defaults plus the message.
ExtractOptions Error(const QString& text)
{
    ExtractOptions options;
    options.action = ExtractOptions::Action::UsageError;
    options.error = text;
    return options;
}

// Strict decimal parse within min to max, both included. Qt's conversion alone would accept "+5"
// and " 5", so the sign and the surrounding spaces are refused separately; "007" still gives 7. A
// number too large for 64 bits clears `ok` and gives nullopt like any other bad text.
std::optional<int64_t> Whole(const QString& text, int64_t min, int64_t max)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || text.startsWith(u'+') || text.trimmed() != text || value < min || value > max)
        return std::nullopt;
    return value;
}

// The parser consults this list before it looks at what an option means. An option that takes a
// value must be here as well as in the chain of names below: otherwise "--digits 6" would leave 6
// to be read as a FILE, and "--digits=6" would be refused as taking no value.
const QStringList& OptionsWithValue()
{
    static const QStringList names{
        QStringLiteral("--at"),     QStringLiteral("--every"),  QStringLiteral("--every-frame"),
        QStringLiteral("--from"),   QStringLiteral("--to"),     QStringLiteral("--out"),
        QStringLiteral("--prefix"), QStringLiteral("--digits"), QStringLiteral("--start"),
        QStringLiteral("--format"),
    };
    return names;
}

}  // namespace

ExtractOptions ParseExtractOptions(const QStringList& arguments)
{
    ExtractOptions options;
    QStringList files;
    // Counts the ways of choosing pictures that were given. The mode alone cannot show this,
    // because it starts as All even when the user chose nothing.
    int selections = 0;
    bool optionsEnded = false;
    // The two-argument arg() fills both places in one pass, so a "%2" typed by the user inside the
    // value is not replaced by the option name.
    const auto badValue = [](const QString& name, const QString& value) {
        return Error(QStringLiteral("invalid value '%1' for %2").arg(value, name));
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" counts as a FILE name, and so does an empty argument, which is refused after
        // the loop.
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(u'-')) {
            files.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Help wins over everything after it, but an error earlier on the line has already
        // returned. After an option that still waits for its value, as in "--prefix --help", the
        // word is taken as that value and never gets here.
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            options.action = ExtractOptions::Action::Help;
            return options;
        }
        QString value;
        // Only the first "=" splits: "--out=a=b" gives the name "--out" and the value "a=b".
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        if (OptionsWithValue().contains(name)) {
            if (equals >= 0) {
                // May be empty, as in "--prefix="; each option below decides whether it accepts
                // that.
                value = argument.mid(equals + 1);
            } else if (++i < arguments.size()) {
                // The increment above consumed this argument, so the loop does not see it again.
                // It is taken as it stands, even when it starts with "-".
                value = arguments.at(i);
            } else {
                return Error(QStringLiteral("option '%1' needs a value").arg(name));
            }
        } else if (equals >= 0) {
            return Error(QStringLiteral("option '%1' takes no value").arg(name));
        }

        if (name == QLatin1String("--at")) {
            const std::optional<Position> place = ParsePosition(value);
            if (!place)
                return badValue(name, value);
            // Repeated --at options count as one selection: the first finds the mode still All and
            // counts, the second finds At with a place stored and does not. After "--at 1 --all"
            // the mode is All again, so the conflict shows in the count.
            if (options.selection.mode != Selection::Mode::At || options.selection.at.empty())
                ++selections;
            options.selection.mode = Selection::Mode::At;
            options.selection.at.push_back(*place);
        } else if (name == QLatin1String("--every")) {
            const std::optional<int64_t> step = ParseTime(value);
            // Zero must not pass: FrameSelection steps from target to target by this amount, and
            // its loop would never reach the end of a frame.
            if (!step || *step <= 0)
                return badValue(name, value);
            ++selections;
            options.selection.mode = Selection::Mode::Every;
            options.selection.every = *step;
        } else if (name == QLatin1String("--every-frame")) {
            // At least 1, since FrameSelection divides the frame count by it.
            const std::optional<int64_t> step = Whole(value, 1, std::numeric_limits<int32_t>::max());
            if (!step)
                return badValue(name, value);
            // Unlike --at, giving this option twice counts twice and ends as a usage error.
            ++selections;
            options.selection.mode = Selection::Mode::EveryFrame;
            options.selection.everyFrames = *step;
        } else if (name == QLatin1String("--all")) {
            ++selections;
            options.selection.mode = Selection::Mode::All;
        } else if (name == QLatin1String("--from") || name == QLatin1String("--to")) {
            // Both ends of the range share this branch; when one is repeated, the last value
            // stands.
            const std::optional<Position> place = ParsePosition(value);
            if (!place)
                return badValue(name, value);
            (name == QLatin1String("--from") ? options.selection.from : options.selection.to) = place;
        } else if (name == QLatin1String("--out")) {
            // An empty outDir already means that the option was not given.
            if (value.isEmpty())
                return badValue(name, value);
            options.outDir = value;
        } else if (name == QLatin1String("--prefix")) {
            // The prefix is only the beginning of a file name; a slash would make it name a
            // folder, which is the task of --out.
            if (value.contains(u'/'))
                return badValue(name, value);
            options.prefix = value;
        } else if (name == QLatin1String("--digits")) {
            const std::optional<int64_t> digits = Whole(value, 1, 16);
            if (!digits)
                return badValue(name, value);
            options.digits = static_cast<int32_t>(*digits);
        } else if (name == QLatin1String("--start")) {
            // The upper bound keeps the cast to 32 bits below exact.
            const std::optional<int64_t> start = Whole(value, 0, std::numeric_limits<int32_t>::max());
            if (!start)
                return badValue(name, value);
            options.start = static_cast<int32_t>(*start);
        } else if (name == QLatin1String("--format")) {
            // The comparison is case-sensitive, so "PNG" is refused.
            if (value == QLatin1String("bmp"))
                options.format = picture::PictureFormat::Bmp;
            else if (value == QLatin1String("png"))
                options.format = picture::PictureFormat::Png;
            else if (value == QLatin1String("jpg") || value == QLatin1String("jpeg"))
                options.format = picture::PictureFormat::Jpeg;
            else
                return badValue(name, value);
        } else if (name == QLatin1String("--square-pixels")) {
            options.squarePixels = true;
        } else if (name == QLatin1String("--skip-duplicates")) {
            options.skipDuplicates = true;
        } else if (name == QLatin1String("--overwrite")) {
            options.overwrite = true;
        } else {
            return Error(QStringLiteral("unrecognised option '%1'").arg(argument));
        }
    }
    if (files.isEmpty())
        return Error(QStringLiteral("no FILE given"));
    if (files.size() > 1)
        return Error(QStringLiteral("only one FILE can be read, %1 given").arg(files.size()));
    if (files.constFirst().isEmpty())
        return Error(QStringLiteral("the FILE name is empty"));
    // Has to be asked before the mode is relied on, as the default mode looks the same as an
    // explicit --all.
    if (selections == 0)
        return Error(QStringLiteral("choose the pictures with --all, --every-frame N, --every T or --at T"));
    if (selections > 1)
        return Error(QStringLiteral("--all, --every-frame, --every and --at exclude one another"));
    const Selection& selection = options.selection;
    // FrameSelection decides At places without looking at the start or end of a range, so a range
    // given with them would not limit the pictures.
    if (selection.mode == Selection::Mode::At && (selection.from || selection.to))
        return Error(QStringLiteral("--at takes no --from or --to"));
    // A time and a frame number cannot be compared without the video, so "--from #100 --to 2"
    // passes here. Equal ends are allowed: "--from 10 --to 10" is the range of the one frame shown
    // at 10 seconds.
    if (selection.from && selection.to && selection.from->kind == selection.to->kind &&
        selection.from->value > selection.to->value)
        return Error(QStringLiteral("--from lies after --to"));
    // The action is still Run, its initial value, since every other outcome has returned by now.
    options.file = files.constFirst();
    return options;
}

// The defaults and limits in this text are written by hand: 4 digits, first number 1 and png
// repeat the initial values in ExtractOptions, and 1-16 repeats the check in the parser. A change
// to one needs the same change here.
QString ExtractUsageText()
{
    return QStringLiteral(
        "Usage: ostrevin extract FILE [OPTION]...\n"
        "Write pictures of the frames of the video FILE, without a window.\n"
        "Each picture is the frame the window shows when paused at that place: the last\n"
        "frame that starts at or before it. Times count from the first frame.\n"
        "\n"
        "Which pictures (exactly one of):\n"
        "      --all              every frame\n"
        "      --every-frame N    one frame in N (the first of the range, then every Nth)\n"
        "      --every T          one picture every T (a time), from the start of the range\n"
        "      --at T             the picture at T; repeat for more (in the order of the\n"
        "                         video); a place after the end is reported and skipped\n"
        "      --from T           the range starts with the frame shown at T\n"
        "      --to T             the range ends with the frame shown at T (included)\n"
        "  T is h:m:s.fff, m:s.fff or seconds (1:02:03.5, 2:30, 90.25), or #N for frame N\n"
        "  (#0 is the first frame). --from and --to do not go with --at.\n"
        "\n"
        "Where and how:\n"
        "      --out DIR          the folder to write into (default: the current folder)\n"
        "      --prefix P         text in front of each number (default: none)\n"
        "      --digits N         the number has at least N digits, 1-16 (default: 4)\n"
        "      --start N          the number of the first picture (default: 1); the\n"
        "                         next pictures count up from it\n"
        "      --format F         bmp, png or jpg (default: png); a BMP is byte for byte\n"
        "                         the file the window saves\n"
        "      --square-pixels    scale each picture to its display aspect ratio\n"
        "      --skip-duplicates  do not write a picture whose pixels differ from the\n"
        "                         last written one by less than 1 in 255 on average\n"
        "                         (a held or repeated frame); it takes no number\n"
        "      --overwrite        replace existing pictures; without it, a picture name\n"
        "                         that exists is an error before anything is written\n"
        "  -h, --help             show this help and exit\n"
        "      --                 end of the options (for a FILE whose name starts with -)\n"
        "\n"
        "Examples:\n"
        "  ostrevin extract film.mkv --all --out frames\n"
        "  ostrevin extract film.mkv --every-frame 25 --format jpg --prefix shot-\n"
        "  ostrevin extract film.mkv --every 10 --from 1:00 --to 2:00 --digits 6\n"
        "  ostrevin extract film.mkv --at 0:01:30.040 --at '#1000' --format bmp\n"
        "  ostrevin extract film.mkv --all --skip-duplicates --square-pixels --overwrite\n"
        "\n"
        "On a terminal a progress line is shown on standard error, otherwise one line\n"
        "per 10 %; one summary line follows on standard output. Exit status: 0 done,\n"
        "1 FILE cannot be played or a picture cannot be written (the pictures complete\n"
        "by then stay), 2 a usage error, 130 stopped with Ctrl+C.\n");
}

}  // namespace extract
