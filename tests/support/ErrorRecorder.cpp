/*
 * Collects error captions and texts through the ui error sink while an object lives.
 */
#include "ErrorRecorder.h"

#include "ui/ErrorHandler.h"

ErrorRecorder::ErrorRecorder()
{
    ui::SetErrorSink([this](const QString& caption, const QString& text) {
        m_captions << caption;
        m_texts << text;
    });
}

ErrorRecorder::~ErrorRecorder()
{
    ui::SetErrorSink({});
}
