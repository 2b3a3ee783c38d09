#pragma once

#include <QRandomGenerator64>
#include <QUuid>

// Random (version 4, RFC 4122 variant) UUIDs for work that makes many at once, such as
// the rows of a statement: QUuid::createUuid asks the operating system for each one,
// which costs a system call per row. This generator is seeded once from the system's
// random source and then draws from its own state. Not thread-safe: one per thread of
// work, made where the work starts.
class UuidGenerator
{
public:
    UuidGenerator();

    QUuid next();

private:
    QRandomGenerator64 m_random;
};
