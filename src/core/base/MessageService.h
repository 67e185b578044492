#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QObject;

namespace siops {

// Every message the system shows to the user goes through this one service, so that the
// Qt windows show real message boxes while tests script the answers and read what was said.

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
// None: the box went away without an answer (a question is never answered No by Esc or by
// its own close box; whoever asked treats None as "not now" and leaves everything as it was).
enum class MessageAnswer { Ok, Yes, No, None };

// How the message is framed, as the windows of the product family frame theirs.
enum class MessageStyle {
    Box,    // a message box with the caption given here (mostly "Atenção") and an icon
    Dialog, // the message dialog of a kind (information, warning, ...), captioned by its kind
    Plain,  // the plain message dialog, captioned with the application's title
};

struct Message {
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    MessageStyle style = MessageStyle::Box;
    QObject* owner = nullptr; // the window the box belongs to; none means the active window
};

// The owner that stands for no window at all: a box given it belongs to no window and stands
// on its own above every window. It is a mark only the message services look at.
QObject* noWindow();

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows the message modally and returns the user's answer.
    virtual MessageAnswer show(const Message& message) = 0;
};

// The service in use. Until the application installs its own, a scripted one answers.
MessageService& messages();
// Installs a service (not owned); nullptr restores the default scripted one.
void setMessageService(MessageService* service);

// Shorthands for the forms the system uses most.
void showBox(const QString& text, const QString& caption, MessageIcon icon, QObject* owner = nullptr);
void showMessage(const QString& text); // the plain dialog with the application's title
void showInformation(const QString& text, QObject* owner = nullptr); // the information dialog
void showWarning(const QString& text, QObject* owner = nullptr);     // the warning dialog
// A question with Sim and Não: Yes, No, or None when the box went away without an answer.
MessageAnswer askYesNo(const QString& text, const QString& caption, QObject* owner = nullptr);

// A service for tests: records every message and answers from a script, never blocking.
// An unscripted question is answered with the default answer (Yes unless set otherwise).
class ScriptedMessageService : public MessageService {
public:
    MessageAnswer show(const Message& message) override;

    void queueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
    void setDefaultAnswer(MessageAnswer answer) { defaultAnswer_ = answer; }
    const std::vector<Message>& shown() const { return shown_; }
    // The texts shown, in order; handy for assertions.
    QStringList texts() const;
    void clear() { shown_.clear(); answers_.clear(); }

private:
    std::vector<Message> shown_;
    std::deque<MessageAnswer> answers_;
    MessageAnswer defaultAnswer_ = MessageAnswer::Yes;
};

// Installs a scripted service for the lifetime of a test scope and restores the previous one.
class ScopedScriptedMessages : public ScriptedMessageService {
public:
    ScopedScriptedMessages();
    ~ScopedScriptedMessages() override;
    ScopedScriptedMessages(const ScopedScriptedMessages&) = delete;
    ScopedScriptedMessages& operator=(const ScopedScriptedMessages&) = delete;

private:
    MessageService* previous_;
};

} // namespace siops
