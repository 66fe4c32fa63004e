#pragma once

#include <atomic>

// The build state word: which build step runs and whether the program is started after the
// build; 0 when idle. One word shared by the build pipeline, the debugger, the command map and
// the reply routing of the target link, on several threads: every read and change is one atomic
// step, so a change never loses a bit another thread set meanwhile.
class CBuildState {
public:
    enum Flag : int {
        Idle = 0,
        Compiling = 2,
        Linking = 4,
        RunAfterBuild = 8,
        MakingLibrary = 16,
    };

    int Value() const { return m_word.load(); }
    void Set(int value) { m_word.store(value); }
    void Add(int flags) { m_word.fetch_or(flags); }
    void Remove(int flags) { m_word.fetch_and(~flags); }
    bool HasAny(int flags) const { return (Value() & flags) != 0; }

private:
    std::atomic<int> m_word{Idle};
};
