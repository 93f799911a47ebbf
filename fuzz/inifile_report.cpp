/*
 * Collects the facts about the current write in file-level variables, so that Fail can print them
 * without its callers passing them along. They must therefore be set before the check that may
 * fail. SetDetail starts the detail text afresh and AddDetail extends it.
 */
#include "inifile_report.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace inifuzz {

namespace {

QByteArray g_before;
QByteArray g_after;
std::string g_detail;

std::string Shown(const QString& text)
{
    return (text.size() > 120 ? text.left(120) + QStringLiteral("...") : text).toUtf8().toStdString();
}

}  // namespace

void SetFileContext(const QByteArray& before, const QByteArray& after)
{
    g_before = before;
    g_after = after;
}

void SetDetail(std::string detail)
{
    g_detail = std::move(detail);
}

void AddDetail(const std::string& more)
{
    g_detail += more;
}

std::string Escaped(const QByteArray& bytes)
{
    std::string out;
    for (qsizetype i = 0; i < bytes.size() && i < 400; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        // The backslash is escaped too, so a shown \xNN always stands for one byte: 41 5C 0A gives
        // A\x5C\x0A. The limit of 400 counts input bytes, not characters shown.
        out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return bytes.size() > 400 ? out + "..." : out;
}

[[noreturn]] void Fail(const char* what, const QString& section, const QString& key, const QString& value)
{
    std::fprintf(stderr, "%s\n  section \"%s\"\n  key \"%s\"\n  value \"%s\"\n  before: %s\n  after:  %s\n%s", what,
                 Shown(section).c_str(), Shown(key).c_str(), Shown(value).c_str(), Escaped(g_before).c_str(),
                 Escaped(g_after).c_str(), g_detail.c_str());
    std::abort();
}

[[noreturn]] void SystemFail(const char* what)
{
    // perror reads errno, so no other call may come between the failure and this one.
    std::perror(what);
    std::abort();
}

}  // namespace inifuzz
