#pragma once

#include <QString>
#include <QStringList>

// Replaces the modal error box with a recorder for the lifetime of the object.
class ErrorRecorder {
public:
    ErrorRecorder();
    ~ErrorRecorder();
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    const QStringList& texts() const { return m_texts; }
    const QStringList& captions() const { return m_captions; }
    void clear()
    {
        m_texts.clear();
        m_captions.clear();
    }

private:
    QStringList m_texts;
    QStringList m_captions;
};
