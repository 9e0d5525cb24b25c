#pragma once
#include <QObject>
#include <QPointer>
#include <QVarLengthArray>

#include <concepts>
#include <memory>
#include <utility>

#include "runtime/LifeToken.h"

// Every call from a library class into the program's code (a hook it overrides, a signal it
// connects to, a handler or sink it stored) goes through one of these. The program's code may
// delete the object that called it, its window, its manager or a sibling; what the caller goes
// on using after the call is named here beforehand, and the answer says whether all of it is
// still there. Once it says no, the caller touches nothing of what it named.
//
//     if (!CallOut(this, m_window).survives([&] { BEFORERESIZE(); }))
//         return;
//
// A QObject is watched through a QPointer; any other object through its life token (an object
// with lifeToken(), such as a LifeToken, or the weak token itself).
class CallOut {
public:
    template <class... Watched>
    explicit CallOut(const Watched&... watched)
    {
        (watch(watched), ...);
    }
    CallOut(const CallOut&) = delete;
    CallOut& operator=(const CallOut&) = delete;

    // Makes the call; answers whether everything named is still there after it.
    template <class Call>
    bool survives(Call&& call)
    {
        std::forward<Call>(call)();
        return alive();
    }

    // Makes a call that answers something: the answer, or `gone` when anything named went.
    template <class Result, class Call>
    [[nodiscard]] Result answerOr(Result gone, Call&& call)
    {
        Result result = std::forward<Call>(call)();
        return alive() ? result : gone;
    }

    [[nodiscard]] bool alive() const
    {
        for (const QPointer<const QObject>& o : m_objects)
            if (!o)
                return false;
        for (const std::weak_ptr<const void>& t : m_tokens)
            if (t.expired())
                return false;
        return true;
    }

private:
    template <class T>
    void watch(T* object)
        requires std::derived_from<T, QObject>
    {
        if (object) // nothing to watch is nothing that can go
            m_objects.push_back(QPointer<const QObject>(object));
    }
    template <class T>
    void watch(const QPointer<T>& object)
    {
        if (object)
            m_objects.push_back(QPointer<const QObject>(object.data()));
    }
    template <class T>
    void watch(T* object)
        requires(!std::derived_from<T, QObject>) && requires(const T& t) { t.lifeToken(); }
    {
        if (object)
            m_tokens.push_back(object->lifeToken());
    }
    template <class T>
    void watch(const T& object)
        requires(!std::is_pointer_v<T>) && requires(const T& t) { t.lifeToken(); }
    {
        m_tokens.push_back(object.lifeToken());
    }
    void watch(const std::weak_ptr<const void>& token) { m_tokens.push_back(token); }

    QVarLengthArray<QPointer<const QObject>, 2> m_objects;
    QVarLengthArray<std::weak_ptr<const void>, 2> m_tokens;
};
