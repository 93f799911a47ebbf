#pragma once
// How the settings-file fuzz target reports a failed check: what failed, the names
// and value of the operation, the file before and after it and where the line
// comparison stopped; then it aborts, so that libFuzzer keeps the input.

#include <QByteArray>
#include <QString>

#include <string>

namespace inifuzz {

// The file before and after the write being checked.
void SetFileContext(const QByteArray& before, const QByteArray& after);
// Where the line comparison stopped; cleared with each write.
void SetDetail(std::string detail);
void AddDetail(const std::string& more);

// The bytes shown as text, other bytes as \xNN, cut after 400.
std::string Escaped(const QByteArray& bytes);

[[noreturn]] void Fail(const char* what, const QString& section, const QString& key, const QString& value);
[[noreturn]] void SystemFail(const char* what);

}  // namespace inifuzz
