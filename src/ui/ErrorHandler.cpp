/*
 * Turns exceptions thrown by UI handlers into one error report. Guarded catches them and passes
 * the message to ShowError, which sends caption and text to the installed sink or, without one, to
 * a modal box.
 */
#include "ui/ErrorHandler.h"

#include "public/AppError.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

namespace {
ErrorSink& sink()
{
    static ErrorSink s;
    return s;
}
}  // namespace

QString ErrorBoxText(const QString& message)
{
    // "Disk full" gains a stop because "l" sorts after "."; "Failed!" stays as it is because "!"
    // sorts before it.
    if (!message.isEmpty() && message.back() > QChar('.'))
        return message + QChar('.');
    return message;
}

void SetErrorSink(ErrorSink s)
{
    sink() = std::move(s);
}

void ShowError(const QString& message)
{
    const QString caption = QApplication::applicationName();
    const QString text = ErrorBoxText(message);
    if (sink()) {
        sink()(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const AppError& e) {
        ShowError(e.message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

}  // namespace ui
