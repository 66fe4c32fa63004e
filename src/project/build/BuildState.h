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
    void Set(int value) { NoteStart(m_word.exchange(value), value); }
    void Add(int flags) { NoteStart(m_word.fetch_or(flags), flags); }
    void Remove(int flags) { m_word.fetch_and(~flags); }
    bool HasAny(int flags) const { return (Value() & flags) != 0; }
    // How many times the word has left idle: a watcher that looks now and then still sees a
    // build that began and ended in between.
    unsigned Starts() const { return m_starts.load(); }

private:
    void NoteStart(int before, int added)
    {
        if (before == Idle && added != Idle) {
            ++m_starts;
        }
    }

    std::atomic<int> m_word{Idle};
    std::atomic<unsigned> m_starts{0};
};
