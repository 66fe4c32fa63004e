#pragma once

#include <QString>

#include <functional>
#include <map>
#include <vector>

// Brisolt's commands by identifier: the menu text (with its mnemonic and key text), when the
// command is enabled, whether it shows checked, and what it does. Menus, keys, toolbars, the
// macro engine and the tests all run a command through Execute, which does what the user's
// click would: nothing when the command is disabled. User-interface thread.
class CCommandMap {
public:
    struct Command {
        int id = 0;
        QString menuText;               // empty for commands without a menu item
        std::function<bool()> enabled;  // empty: always enabled
        std::function<bool()> checked;  // empty: never checked
        std::function<void()> action;   // empty: nothing to do here (the GUI's own command)
    };

    void Add(Command command);
    const Command* Find(int id) const;
    bool Contains(int id) const { return Find(id) != nullptr; }
    bool IsEnabled(int id) const;
    bool IsChecked(int id) const;
    // Runs the command when it exists and is enabled; true when it ran.
    bool Execute(int id) const;
    // Every identifier, in the order added.
    std::vector<int> Ids() const { return m_order; }

private:
    std::map<int, Command> m_commands;
    std::vector<int> m_order;
};
