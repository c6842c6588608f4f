#pragma once

#include <stdexcept>
#include <string>

// Raised when a cryptographic primitive cannot run at all: an algorithm the
// crypto library does not provide, a key or IV of a size the cipher cannot
// take, or a failing random generator.
class ECryptoError : public std::runtime_error
{
public:
    explicit ECryptoError(const std::string& message) : std::runtime_error(message) {}
};
