#pragma once

#include <QString>

namespace seldir {

// The parsing name the shell gives the computer, a folder outside the file system.
inline const QString& ComputerParsingName()
{
    static const QString name = QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    return name;
}

// The path a folder tree reports for one item:
//  - no item: empty text;
//  - a folder of the file system: its parsing name, the full path ("/" for the root, no trailing "/" otherwise);
//  - a folder outside the file system (parsing name beginning with "::{"): its display name.
inline QString ShellPath(bool selected, const QString& parsingName, const QString& displayName)
{
    if (!selected)
        return QString();
    if (parsingName.startsWith(QLatin1String("::{")))
        return displayName;
    return parsingName;
}

}  // namespace seldir
