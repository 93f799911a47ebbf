/*
 * Puts the disk into a known state before a write and reads back what the write left. Prepare
 * wipes the leftovers of the last run and lays out one of the starting states; Slurp and
 * OnlySettingsFileIn inspect the outcome. WorkDir makes the shared folder on first use. Failing to
 * create, read or write aborts through SystemFail, while removal ignores errors because the files
 * are often absent.
 */
#include "inifile_files.h"

#include "inifile_report.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace inifuzz {

namespace {

std::string MakeWorkDir()
{
    const char* base = std::getenv("OSTREVIN_FUZZ_TMP");
    std::string dir =
        std::string(base ? base : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")) + "/ostrevin-fuzz-ini-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so dir holds the real path afterwards.
    if (!mkdtemp(dir.data()))
        SystemFail("mkdtemp");
    return dir;
}

void RemoveQuietly(const std::string& path)
{
    ::chmod(path.c_str(), 0644);
    ::unlink(path.c_str());
}

const std::string& WorkDir()
{
    static const std::string dir = MakeWorkDir();
    // Registered once, after dir is built, so the handler runs before dir is destroyed. An abort
    // skips it and leaves the folder behind.
    static const bool cleanup = [] {
        std::atexit([] {
            RemoveQuietly(WorkDir() + "/sub/参数设置.INI");
            ::rmdir((WorkDir() + "/sub").c_str());
            RemoveQuietly(WorkDir() + "/参数设置.INI");
            ::rmdir(WorkDir().c_str());
        });
        return true;
    }();
    (void)cleanup;
    return dir;
}

}  // namespace

std::optional<QByteArray> Slurp(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file is an answer; a refused open must not pass for one.
        if (errno == ENOENT)
            return std::nullopt;
        SystemFail("open");
    }
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0)
            SystemFail("read");
        if (n == 0)
            break;
        bytes.append(chunk, n);
    }
    ::close(fd);
    return bytes;
}

namespace {

void Spill(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        SystemFail("create");
    // write may take fewer bytes than asked, so the loop resumes at done.
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            SystemFail("write");
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

}  // namespace

bool OnlySettingsFileIn(const std::string& folder)
{
    // A folder that cannot be opened counts as holding nothing extra, which covers MissingFolder.
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return true;
    bool clean = true;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && name != "sub" && name != "参数设置.INI")
            clean = false;
    }
    ::closedir(d);
    return clean;
}

Place Prepare(Setup setup, const uint8_t* data, size_t size)
{
    Place place;
    place.dir = WorkDir();
    RemoveQuietly(place.dir + "/sub/参数设置.INI");
    ::rmdir((place.dir + "/sub").c_str());
    RemoveQuietly(place.dir + "/参数设置.INI");
    place.folder = setup == Setup::MissingFolder ? place.dir + "/sub" : place.dir;
    place.file = place.folder + "/参数设置.INI";
    if (setup == Setup::Present || setup == Setup::ReadOnly)
        Spill(place.file, data, size);
    // The bytes go in first, as a 0444 file would refuse an ordinary user's open for writing.
    if (setup == Setup::ReadOnly && ::chmod(place.file.c_str(), 0444) != 0)
        SystemFail("chmod");
    return place;
}

}  // namespace inifuzz
