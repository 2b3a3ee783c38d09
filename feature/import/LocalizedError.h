#pragma once

#include <QString>

#include <exception>

// Base of the errors the statement readers throw: each describes itself with an
// already localised text, which the import entry shows to the user.
class LocalizedError : public std::exception
{
public:
    virtual QString errorDescription() const = 0;
};
