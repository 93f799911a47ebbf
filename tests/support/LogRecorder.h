#pragma once

// Recording, in a test, what the program writes to its logging categories.

#include <QByteArray>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <atomic>

namespace testsupport {

// While it lives, records every message of the ostrevin.* categories as
// "<category>: <text>"; other messages go to the handler that was there before.
// With `switchOn` the categories are switched on as QT_LOGGING_RULES="ostrevin.*=true"
// does; without, they keep their defaults. One recorder at a time.
class LogRecorder {
public:
    explicit LogRecorder(bool switchOn = true)
    {
        if (switchOn)
            QLoggingCategory::setFilterRules(QStringLiteral("ostrevin.*=true"));
        s_current.store(this);
        m_previous = qInstallMessageHandler(&LogRecorder::Handle);
    }
    ~LogRecorder()
    {
        qInstallMessageHandler(m_previous);
        s_current.store(nullptr);
        QLoggingCategory::setFilterRules(QString());
    }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    // The first message that matches the pattern, or an empty text.
    QString find(const QString& pattern) const
    {
        const QRegularExpression expression(pattern, QRegularExpression::DotMatchesEverythingOption);
        for (const QString& message : messages())
            if (expression.match(message).hasMatch())
                return message;
        return {};
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        LogRecorder* recorder = s_current.load();
        if (recorder && context.category && QByteArray(context.category).startsWith("ostrevin.")) {
            QMutexLocker lock(&recorder->m_mutex);
            recorder->m_messages.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + text);
        } else if (recorder && recorder->m_previous) {
            recorder->m_previous(type, context, text);
        }
    }

    inline static std::atomic<LogRecorder*> s_current{nullptr};
    QtMessageHandler m_previous = nullptr;
    // Threads that meet here: any thread that logs, and the test's thread reading.
    mutable QMutex m_mutex;
    QStringList m_messages;
};

}  // namespace testsupport
