#pragma once

// The program's logging categories, one per layer. All are off by default: the
// user sees only the program's own messages and boxes. QT_LOGGING_RULES switches
// them on, for example QT_LOGGING_RULES="ostrevin.*=true" for every category or
// QT_LOGGING_RULES="ostrevin.media.warning=true" for the media layer's failures.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMedia)     // ostrevin.media: bus errors and warnings, missing elements, states, renders
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // ostrevin.settings: settings writes that fail
Q_DECLARE_LOGGING_CATEGORY(lcPicture)   // ostrevin.picture: picture files that cannot be saved
Q_DECLARE_LOGGING_CATEGORY(lcCapture)   // ostrevin.capture: captures of the main window that write nothing
