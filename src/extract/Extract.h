#pragma once

#include <QStringList>

namespace extract {

// `ostrevin extract`: runs a whole extraction without a window and returns the exit
// status (0 done, 1 the file cannot be played or a picture cannot be written, 2 a
// usage error, 130 stopped by SIGINT or SIGTERM). `arguments` follow "extract". Needs
// a QCoreApplication and the media framework set up; needs no display.
int RunExtract(const QStringList& arguments);

}  // namespace extract
