#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks the program to do. Parsed before anything else starts,
// so --help, --version and a usage error need no display.
struct CommandLine {
    enum class Action {
        Run,         // start the window (and open `file`, when given)
        Help,        // print UsageText() to standard output, exit 0
        Version,     // print VersionText() to standard output, exit 0
        UsageError,  // print `error` and UsageText() to standard error, exit 2
        Extract,     // `ostrevin extract ...`: no window; `extractArguments` follow "extract"
    };
    Action action = Action::Run;
    // Run: the video to open once the window is up, as an absolute path.
    std::optional<QString> file;
    // Run: quit once the first frame of `file` has reached the picture area,
    // printing its size (a check that an installed copy plays).
    bool firstFrame = false;
    // UsageError: what is wrong, one line without the program's name.
    QString error;
    // Extract: the arguments after "extract", for extract::RunExtract.
    QStringList extractArguments;
};

// Parses the arguments that follow the program's name. A relative FILE is taken
// against workingDir; a file: URL stands for its local file. Options of the Qt
// framework (-platform NAME, -style NAME, ...) and of GStreamer (--gst-...) are
// passed over: the framework takes them itself. "--" ends the options. A first
// argument "extract" starts the command-line extraction instead (a video named
// "extract" opens as ./extract or after "--").
CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingDir);

// The text of --help (ends with a newline).
QString UsageText();
// The text of --version (ends with a newline).
QString VersionText();
