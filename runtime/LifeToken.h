#pragma once
#include <memory>

// For a class that is no QObject but calls out to the program's code, which may delete it: take
// a token before the call, and touch nothing of the object after it once the token expired.
class LifeToken {
public:
    LifeToken() = default;
    // A copy is an object of its own, with a life of its own.
    LifeToken(const LifeToken&) {}
    LifeToken& operator=(const LifeToken&) { return *this; }
    std::weak_ptr<const void> lifeToken() const { return m_life; }

private:
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
};
