#pragma once
// The program's exceptions carry a class name for the log ("EReadError"), as the log line
// "!!!Exception : message (ClassName: text)" needs.
#include <stdexcept>
#include <string>

namespace sorvel {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : Exception("Exception", message) {}
    const std::string& ClassName() const { return className_; }
    std::string Message() const { return what(); }

protected:
    Exception(std::string className, const std::string& message)
        : std::runtime_error(message), className_(std::move(className))
    {
    }

private:
    std::string className_;
};

// Declares an exception class of the given name deriving from base.
#define SORVEL_EXCEPTION(Name, Base)                                        \
    class Name : public Base {                                              \
    public:                                                                 \
        explicit Name(const std::string& message) : Base(#Name, message) {} \
                                                                            \
    protected:                                                              \
        Name(std::string className, const std::string& message)             \
            : Base(std::move(className), message)                           \
        {                                                                   \
        }                                                                   \
    }

SORVEL_EXCEPTION(EIniFileException, Exception);
SORVEL_EXCEPTION(EReadError, Exception);
SORVEL_EXCEPTION(EWriteError, Exception);
SORVEL_EXCEPTION(EFileError, Exception);
SORVEL_EXCEPTION(EConvertError, Exception);
SORVEL_EXCEPTION(ERegistryException, Exception);

// The class name of any exception: ClassName() for ours, the type's name otherwise.
std::string ExceptionClassName(const std::exception& e);

}  // namespace sorvel
