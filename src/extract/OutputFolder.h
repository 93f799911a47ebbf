#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace extract {

// The names of the pictures of one run: folder, prefix, number (the window's naming
// rule) and extension.
struct PictureNames {
    QString folder;
    QString prefix;
    int32_t digits = 4;
    int32_t start = 1;
    QString extension;  // with its dot

    // The path of the picture `ordinal` (0 for the first) of the run.
    QString Path(int64_t ordinal) const;
};

// Checks, before anything is written, that pictures can be created in the folder. The
// error is the text the window shows when the first picture cannot be created
// ("Cannot create file "<path>". <reason>"); nullopt when the folder is usable.
std::optional<QString> FolderProblem(const PictureNames& names);

// The first existing file in the folder that the run could write over: a name of the
// run's pattern whose number is at least `start` (and below start + count when the
// count is known). nullopt when there is none.
std::optional<QString> ExistingPicture(const PictureNames& names, std::optional<int64_t> count);

}  // namespace extract
