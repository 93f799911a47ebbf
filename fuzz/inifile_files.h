#pragma once
// The settings file of the fuzz target, in a folder of its own under /dev/shm (or
// $OSTREVIN_FUZZ_TMP), handled with POSIX calls rather than the code under test.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace inifuzz {

struct Place {
    std::string dir;     // the folder made for this process
    std::string folder;  // the settings file's folder: dir, or dir/sub
    std::string file;
};

enum class Setup { Present, Missing, ReadOnly, MissingFolder };

// A clean folder and, unless missing, the file with these bytes (read-only for ReadOnly).
Place Prepare(Setup setup, const uint8_t* data, size_t size);

// The file's bytes; nullopt when it does not exist.
std::optional<QByteArray> Slurp(const std::string& path);

// True when the folder holds nothing but the settings file (and the sub-folder).
bool OnlySettingsFileIn(const std::string& folder);

}  // namespace inifuzz
