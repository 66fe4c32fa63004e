#pragma once

#include <optional>

// A part of Brisolt's main window that carries out some of the window-only commands of the
// command map (documents and editing, the project tree and its dialogs, the debug windows, Find
// in Files). The main frame asks each part in turn; the first that knows the id handles it.
// User-interface thread.
class IWindowCommands {
public:
    virtual ~IWindowCommands() = default;
    // Carries out the command; false when this part does not handle the id.
    virtual bool HandleWindowCommand(int commandId) = 0;
    // The checked state of a command this part handles; nullopt when it does not handle the id.
    virtual std::optional<bool> WindowCommandChecked(int /*commandId*/) const { return std::nullopt; }
};
