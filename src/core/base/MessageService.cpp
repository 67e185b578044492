/*
 * Routes every message the program shows through one replaceable service. The shorthands each
 * build a Message and hand it to messages(), which returns whatever setMessageService last
 * installed, or a built-in scripted service when none is installed. ScriptedMessageService records
 * each message and answers questions from a queue. ScopedScriptedMessages installs itself on
 * construction and puts back the service it found on destruction, so nested scopes must end in the
 * reverse order they began.
 */
#include "core/base/MessageService.h"

#include <QObject>
#include <QStringList>

namespace siops {
namespace {

ScriptedMessageService& fallbackService()
{
    static ScriptedMessageService instance;
    return instance;
}

MessageService* installed = nullptr;

} // namespace

QObject* noWindow()
{
    // Only the address matters: services compare an owner against it and never use the object.
    static QObject mark;
    return &mark;
}

MessageService& messages()
{
    return installed != nullptr ? *installed : fallbackService();
}

void setMessageService(MessageService* service)
{
    installed = service;
}

void showBox(const QString& text, const QString& caption, MessageIcon icon, QObject* owner)
{
    messages().show({caption, text, icon, MessageButtons::Ok, MessageStyle::Box, owner});
}

void showMessage(const QString& text)
{
    messages().show({QString(), text, MessageIcon::None, MessageButtons::Ok, MessageStyle::Plain, nullptr});
}

void showInformation(const QString& text, QObject* owner)
{
    messages().show({QString(), text, MessageIcon::Information, MessageButtons::Ok, MessageStyle::Dialog, owner});
}

void showWarning(const QString& text, QObject* owner)
{
    messages().show({QString(), text, MessageIcon::Warning, MessageButtons::Ok, MessageStyle::Dialog, owner});
}

MessageAnswer askYesNo(const QString& text, const QString& caption, QObject* owner)
{
    const Message question{caption, text, MessageIcon::Question, MessageButtons::YesNo, MessageStyle::Box, owner};
    return messages().show(question);
}

MessageAnswer ScriptedMessageService::show(const Message& message)
{
    shown_.push_back(message);
    // Ok-only boxes answer Ok without using up a queued answer, so a script holds answers only for
    // questions.
    if (message.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    if (answers_.empty())
        return defaultAnswer_;
    const MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

QStringList ScriptedMessageService::texts() const
{
    QStringList result;
    for (const Message& message : shown_)
        result << message.text;
    return result;
}

// previous_ is read before this object installs itself, so it holds the service that was in use
// before it.
ScopedScriptedMessages::ScopedScriptedMessages() : previous_(&messages())
{
    setMessageService(this);
}

ScopedScriptedMessages::~ScopedScriptedMessages()
{
    // A scope that found the fallback restores nullptr, which leaves `installed` empty rather than
    // pointing at the fallback.
    setMessageService(previous_ == &fallbackService() ? nullptr : previous_);
}

} // namespace siops
