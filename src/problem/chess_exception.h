// The exception that carries a message about an invalid position, move or notation.
#pragma once

#include <stdexcept>
#include <string>

class ChessException : public std::exception {
public:
    explicit ChessException(const char* message) : m_sMessage(message ? message : "") {}
    explicit ChessException(std::string message) : m_sMessage(std::move(message)) {}
    // Handlers that catch std::exception report what(): the inherited text
    // would show them "std::exception" instead of the message.
    const char* what() const noexcept override { return m_sMessage.c_str(); }
    const std::string& Message() const { return m_sMessage; }

private:
    std::string m_sMessage;
};
