/*
 * Turns the program's arguments into one CommandLine value and holds the texts for --help and
 * --version. ParseCommandLine walks the list once from left to right: help, version or a bad
 * option ends the walk at once, while file names are collected and checked together after it.
 * Options that Qt and GStreamer read for themselves are recognised just far enough to step over
 * them and their values. Nothing here prints or needs an application object, so the caller can
 * parse first and then decide what to start.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QUrl>

#include <algorithm>
#include <array>

namespace {

// The framework's own options, as QGuiApplication, QApplication and the xcb platform
// read them (with one dash or two): the first list takes the next argument as its value.
constexpr std::array kFrameworkOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name",          "title",   "visual",
};
// These take no value, so the argument after one is read on its own: in "-reverse a.mp4" the FILE
// is a.mp4.
constexpr std::array kFrameworkFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

bool Listed(const auto& list, const QString& name)
{
    return std::any_of(list.begin(), list.end(), [&](const char* entry) { return name == QLatin1String(entry); });
}

// The option's name without its dashes and without an "=value" part.
QString FrameworkName(const QString& argument)
{
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    // Without "=" indexOf gives -1, and left(-1) returns the whole string, so "-style" and
    // "--style=fusion" both give "style".
    return name.left(name.indexOf(u'='));
}

QString LocalPath(const QString& argument, const QString& workingDir)
{
    if (argument.startsWith(QLatin1String("file:"))) {
        const QUrl url(argument);
        if (url.isLocalFile())
            return QDir::cleanPath(url.toLocalFile());
    }
    // An absolute argument ignores workingDir; a relative one is joined to it, so "../a.mp4" from
    // /home/u becomes /home/a.mp4.
    return QDir::cleanPath(QDir(workingDir).absoluteFilePath(argument));
}

CommandLine Error(const QString& text)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = text;
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingDir)
{
    CommandLine line;
    // Checked in first place only and before any option, so what follows "extract" is handed on
    // unread and cannot cause a usage error here.
    if (!arguments.isEmpty() && arguments.constFirst() == QLatin1String("extract")) {
        line.action = CommandLine::Action::Extract;
        line.extractArguments = arguments.mid(1);
        return line;
    }
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(u'-')) {
            files.append(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            line.action = CommandLine::Action::Help;
            return line;
        } else if (argument == QLatin1String("--version")) {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (argument == QLatin1String("--first-frame")) {
            line.firstFrame = true;
        } else if (argument.startsWith(QLatin1String("--gst-")) || Listed(kFrameworkFlags, FrameworkName(argument))) {
            // Passed over (GStreamer's options carry their value after "=").
        } else if (Listed(kFrameworkOptionsWithValue, FrameworkName(argument))) {
            // The value is skipped by moving i, and only when it is a separate argument: for
            // "-platform xcb a.mp4" i goes from 0 to 1 and the loop continues at 2. With
            // "-platform" last, i reaches the size and the value is missing.
            if (!argument.contains(u'=') && ++i == arguments.size())
                return Error(QStringLiteral("option '%1' needs a value").arg(argument));
        } else {
            return Error(QStringLiteral("unrecognised option '%1'").arg(argument));
        }
    }
    if (files.size() > 1)
        return Error(QStringLiteral("only one FILE can be opened, %1 given").arg(files.size()));
    if (files.isEmpty() && line.firstFrame)
        return Error(QStringLiteral("--first-frame needs a FILE"));
    if (!files.isEmpty()) {
        // An empty argument has no dash and so lands among the files; resolved against workingDir
        // it would name that folder.
        if (files.constFirst().isEmpty())
            return Error(QStringLiteral("the FILE name is empty"));
        line.file = LocalPath(files.constFirst(), workingDir);
    }
    return line;
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: ostrevin [OPTION]... [FILE]\n"
        "  or:  ostrevin extract FILE [OPTION]...  (see ostrevin extract --help)\n"
        "Take still pictures out of a video file; extract writes them without a window.\n"
        "\n"
        "FILE (MPG, DAT, VOB, WMV, AVI, RM, RMVB, MKV, MOV, FLV, MP4 or WebM) is opened\n"
        "as if it had been chosen with the \"选择视频\" button.\n"
        "\n"
        "  -h, --help         show this help and exit\n"
        "      --version      show the version and exit\n"
        "      --first-frame  play FILE until its first frame reaches the picture area,\n"
        "                     print that frame's size (WIDTHxHEIGHT) and exit;\n"
        "                     exit status 1 when FILE cannot be played or has no video\n"
        "\n"
        "The options of Qt (-platform NAME, -style NAME, ...) and of GStreamer\n"
        "(--gst-OPTION=VALUE) are accepted too.\n");
}

QString VersionText()
{
    return QStringLiteral("ostrevin " OSTREVIN_VERSION "\n");
}
