#pragma once

#include <QString>
#include <functional>

namespace ui {

// The text the error box shows: the message with a full stop appended when
// its last character sorts after ".".
QString ErrorBoxText(const QString& message);

// Shows the default error box: critical icon, one OK button, the application
// title as caption, ErrorBoxText(message) as text.
void ShowError(const QString& message);

// Tests replace the modal box with a recorder; an empty function restores it.
// The sink receives (caption, text) exactly as the box would show them.
using ErrorSink = std::function<void(const QString& caption, const QString& text)>;
void SetErrorSink(ErrorSink sink);

// Runs a handler and reports any error escaping it through ShowError, so no
// exception reaches Qt's event loop. What the handler did before the error stays done.
void Guarded(const std::function<void()>& handler);

}  // namespace ui
