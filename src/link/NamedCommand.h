#pragma once

#include <QString>
#include <QStringView>

class CCommandActions;

// A named command's text, whole and as the argument after its name.
struct CommandText {
    QString text;
    QString argument;
};

// The vocabulary of named commands, one row per command: how its text is recognised, what
// dispatching it does, whether the worker then waits for a reply and arms the reply time-out,
// and where the reply goes. The dispatcher, the worker and the reply routing each read their
// rule from this one table.
struct NamedCommand {
    enum class Match {
        Exact,   // the whole text is the name
        Prefix,  // the text begins with the name; the rest is the argument
        Other,   // the last row: every text that no other row names
    };
    // What happens once the command is performed.
    enum class Then {
        AwaitReply,        // the worker waits in the reply slot (also when nothing went out)
        AwaitReplyIfSent,  // waits when a frame went out, else the next command is dispatched
        DispatchNext,      // local: the next command is dispatched at once
        EndOnReply,        // the worker ends on any reply (not taken) or the stop request
    };
    // Performs the command; true when a frame went out.
    using Perform = bool (CCommandActions::*)(const CommandText& command);
    // Hands a complete reply to the command's receiver.
    using Route = void (CCommandActions::*)(const CommandText& command, const QString& reply);

    QStringView name;
    Match match;
    Perform perform;  // null: nothing to do
    Then then;
    bool armsReplyTimeout;  // the worker arms the reply time-out when this is the current command
    Route route;            // null: the reply is taken and goes nowhere

    // The row of a text: the first that names it, else the Other row.
    static const NamedCommand& Find(QStringView text);
    CommandText Split(const QString& text) const;
};

// Names the sequencer refers to outside the table.
namespace CommandName {
inline constexpr QStringView kProcessingEnding = u"ProcessingEnding";
inline constexpr QStringView kSetExecuteLine = u"SetExecuteLine";
inline constexpr QStringView kWatchPointerContinue = u"WatchPointerContinue";
inline constexpr QStringView kWatchArrayContinue = u"WatchArrayContinue";
inline constexpr QStringView kStop = u"Stop";
inline constexpr QStringView kSetPll = u"SetPll";
inline constexpr QStringView kTestR = u"Test_r";
inline constexpr QStringView kQuit = u"Quit";
inline constexpr QStringView kPc = u"pc";
}  // namespace CommandName
