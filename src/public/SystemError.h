#pragma once

#include <QString>

#include <system_error>

// The system's text for an errno value, as a user reads it ("No such file or directory").
// Thread safe, unlike strerror.
inline QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::system_category().message(error));
}
