#pragma once

#include "extract/FrameSelection.h"
#include "picture/PictureFormat.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace extract {

// What `ostrevin extract` was asked to do.
struct ExtractOptions {
    enum class Action { Run, Help, UsageError };
    Action action = Action::Run;
    QString error;  // UsageError: what is wrong, one line

    QString file;  // the video, as given
    Selection selection;
    QString outDir;  // empty: the current folder
    QString prefix;
    int32_t digits = 4;
    int32_t start = 1;
    picture::PictureFormat format = picture::PictureFormat::Png;
    bool squarePixels = false;
    bool skipDuplicates = false;
    bool overwrite = false;
};

// Parses the arguments after "extract". "--" ends the options; an option's value may
// follow it ("--out DIR") or be joined with "=" ("--out=DIR").
ExtractOptions ParseExtractOptions(const QStringList& arguments);

// The text of `ostrevin extract --help` (ends with a newline).
QString ExtractUsageText();

}  // namespace extract
