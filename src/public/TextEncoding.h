#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The two encodings a settings file comes in: UTF-8, which this program writes,
// and GBK (code page 936), which the Windows version of the program wrote.
enum class TextEncoding { Utf8, Gbk };

// Utf8 when the bytes are valid UTF-8 as a whole, Gbk otherwise.
TextEncoding DetectEncoding(QByteArrayView bytes);

// Decodes without failing: bytes the encoding cannot map become U+FFFD or are dropped.
QString DecodeText(QByteArrayView bytes, TextEncoding encoding);

// Encodes text; nullopt when the encoding cannot represent all of it (never for UTF-8).
std::optional<QByteArray> EncodeText(const QString& text, TextEncoding encoding);
