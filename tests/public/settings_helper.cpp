// A small process for the settings tests: it writes settings, or applies the
// location rule, as another user or under a file-size limit, or writes one key
// over and over so that a test can kill it in mid-write.
//
//   settings_helper [--uid N] [--fsize BYTES] write FILE SECTION KEY VALUE
//       one WriteSetting; exit 0, or the error text on stderr and exit 1
//   settings_helper [--uid N] choose EXEDIR CONFIGHOME
//       prints ChooseSettingsFileName(EXEDIR, CONFIGHOME)
//   settings_helper count FILE SECTION KEY
//       reads KEY as n (0 when absent), then writes n+1, n+2, ... until killed,
//       printing each number on its own line once its write has returned
//
// --uid takes effect only when the helper runs as root (tests run as root on
// some machines, and root passes every permission check).

#include "public/AppError.h"
#include "public/Settings.h"
#include "public/SettingsLocation.h"
#include "public/StrToInt.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void WriteOut(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            std::exit(3);
        done += n;
    }
}

void DropToUser(unsigned uid)
{
    if (::geteuid() != 0)
        return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
        std::perror("settings_helper: dropping privileges");
        std::exit(2);
    }
}

void LimitFileSize(unsigned long bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::perror("settings_helper: setrlimit");
        std::exit(2);
    }
}

[[noreturn]] void Count(const QString& file, const QString& section, const QString& key)
{
    int32_t n = StrToInt(ReadSettingIfPresent(file, section, key, QStringLiteral("0")));
    for (;;) {
        ++n;
        WriteSetting(file, section, key, QString::number(n));
        WriteOut(QByteArray::number(n) + '\n');
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromUtf8(argv[i]);
    while (args.size() >= 2 && args.front().startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == QStringLiteral("--uid"))
            DropToUser(value.toUInt());
        else if (option == QStringLiteral("--fsize"))
            LimitFileSize(value.toULong());
    }
    try {
        if (args.size() == 5 && args[0] == QStringLiteral("write")) {
            WriteSetting(args[1], args[2], args[3], args[4]);
            return 0;
        }
        if (args.size() == 3 && args[0] == QStringLiteral("choose")) {
            WriteOut(ChooseSettingsFileName(args[1], args[2]).toUtf8() + '\n');
            return 0;
        }
        if (args.size() == 4 && args[0] == QStringLiteral("count"))
            Count(args[1], args[2], args[3]);
    } catch (const AppError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "settings_helper: bad arguments\n");
    return 2;
}
