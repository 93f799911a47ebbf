#include "public/Log.h"

// QtCriticalMsg: debug, info and warning messages stay off until a logging rule
// turns them on; the program logs nothing at the critical level.
Q_LOGGING_CATEGORY(lcMedia, "ostrevin.media", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSettings, "ostrevin.settings", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcPicture, "ostrevin.picture", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcCapture, "ostrevin.capture", QtCriticalMsg)
