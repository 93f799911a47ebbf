#pragma once
// The check of one successful write into the settings file: which lines it may
// change and how (see fuzz_inifile.cpp). Aborts through Fail on a violation.

#include <QByteArray>
#include <QString>

namespace inifuzz {

struct WriteCase {
    QString section;
    QString key;
    QString value;
};

void CheckWrite(const QByteArray& oldBytes, const QByteArray& newBytes, const WriteCase& w);

}  // namespace inifuzz
