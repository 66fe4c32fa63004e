#pragma once

#include <functional>
#include <map>

// Tells the windows that show a view model that its contents changed, so they repaint from it.
// Several observers may listen (a window, a test, the screenshot grabber); one that goes before
// the model unsubscribes. A handler may unsubscribe itself or others while it runs.
// User-interface thread only, like the models that own one.
class CChangeNotifier {
public:
    using Handler = std::function<void()>;

    // Returns the id Unsubscribe takes.
    int Subscribe(Handler handler)
    {
        m_handlers.emplace(++m_lastId, std::move(handler));
        return m_lastId;
    }
    void Unsubscribe(int id) { m_handlers.erase(id); }
    void Notify() const
    {
        // A copy: handlers may change the subscriptions.
        const auto handlers = m_handlers;
        for (const auto& [id, handler] : handlers) {
            if (m_handlers.count(id) != 0) {
                handler();
            }
        }
    }

private:
    std::map<int, Handler> m_handlers;
    int m_lastId = 0;
};
