#pragma once
// An environment variable set for as long as an object lives: what the process's clients and the
// programs it starts read meanwhile (a sound server, a display).
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace sorvel::test {

// Sets name to value; the value before (or none) comes back when the object goes.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value) : name_(std::move(name))
    {
        if (const char* was = std::getenv(name_.c_str())) before_ = was;
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (before_)
            ::setenv(name_.c_str(), before_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> before_;
};

}  // namespace sorvel::test
