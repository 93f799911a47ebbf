#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The one way a test's media file is made and shared: kept in one folder, made once
// under a lock across processes into a temporary name and renamed into place, by a
// tool run with a time limit. Fixtures (the common files) and the test areas' own
// clips are made through it.
namespace FixtureMaker {

// The folder named by OSTREVIN_FIXTURES, or ostrevin-fixtures in the system's temp
// folder; made when missing.
QString folder();

// Runs program until it has written a non-empty file, at most tries times within
// timeoutSeconds in all (each run gets its share); the file is removed after a run
// that fails. A run fails when the program does not start, runs out of time (it is
// killed) or exits other than with status 0; each failure is warned of, with the
// fixture's name and the program's output. A run whose file accept (when given)
// refuses fails too.
bool runUntilWritten(const QString& name, const QString& program, const QStringList& arguments, const QString& file,
                     int timeoutSeconds, int tries = 1,
                     const std::function<bool(const QString& file)>& accept = nullptr);

// The seconds from the first to the end of the last sound packet of file, as ffprobe
// reads them; 0 when there is no sound or ffprobe cannot read it.
double soundSeconds(const QString& file);

// gst-launch-1.0's arguments (-q -e, then one per token) for a pipeline description
// whose tokens are separated by spaces, with file in place of "%1" in the token that
// holds it: gst-launch takes each argument as one token, so the path stays whole
// however it is spelt.
QStringList gstLaunchArguments(const QString& description, const QString& file);

// The path of name in folder(). A missing file is made by make, which is given a
// temporary path in the same folder to write, and renamed into place when make
// returns true. One maker per file across processes: the others wait on the lock and
// find it made. Empty (with a warning) when the file cannot be made.
QString path(const QString& name, const std::function<bool(const QString& file)>& make);

}  // namespace FixtureMaker
