#pragma once

#include "core/Result.h"
#include "persistence/StoreError.h"

// The outcome of a store operation: a value or a StoreError, never both.
template<typename T>
using StoreResult = Result<T, StoreError>;
