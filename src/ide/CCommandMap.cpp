/*
 * Stores commands by identifier and runs them through one gate, since Execute asks Find and
 * IsEnabled before it calls the action.
 */
#include "ide/CCommandMap.h"

void CCommandMap::Add(Command command)
{
    const int id = command.id;
    // Adding an identifier again replaces its command but keeps its first position, so Ids lists
    // it once.
    if (m_commands.find(id) == m_commands.end()) {
        m_order.push_back(id);
    }
    m_commands[id] = std::move(command);
}

const CCommandMap::Command* CCommandMap::Find(int id) const
{
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : &it->second;
}

bool CCommandMap::IsEnabled(int id) const
{
    const Command* command = Find(id);
    return command != nullptr && (!command->enabled || command->enabled());
}

bool CCommandMap::IsChecked(int id) const
{
    const Command* command = Find(id);
    return command != nullptr && command->checked && command->checked();
}

bool CCommandMap::Execute(int id) const
{
    const Command* command = Find(id);
    if (command == nullptr || !IsEnabled(id)) {
        return false;
    }
    // An enabled command without an action still returns true.
    if (command->action) {
        command->action();
    }
    return true;
}
