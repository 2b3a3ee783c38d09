#pragma once

#include "import/LocalizedError.h"
#include "persistence/StoreError.h"

#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

// The latest failure of a transaction store operation, as shown to the user: either the
// object store's error or the error a statement reader threw (kept whole, so callers can
// look at its kind). Immutable; cheap to copy.
class StoreFailure
{
public:
    StoreFailure(StoreError error) : m_storeError(std::move(error)) {}  // NOLINT

    template<typename E, typename = std::enable_if_t<std::is_base_of_v<LocalizedError, E>>>
    static StoreFailure reader(E error)
    {
        return StoreFailure(std::shared_ptr<const LocalizedError>(std::make_shared<const E>(std::move(error))));
    }

    // A reader's error already shared, kept as it is.
    static StoreFailure reader(std::shared_ptr<const LocalizedError> error) { return StoreFailure(std::move(error)); }

    // The text for the user.
    QString localizedDescription() const
    {
        return m_storeError ? m_storeError->localizedDescription() : m_readerError->errorDescription();
    }
    const std::optional<StoreError> &storeError() const { return m_storeError; }
    // The reader's error, or null; dynamic_cast it to the reader's error type.
    const LocalizedError *readerError() const { return m_readerError.get(); }

private:
    explicit StoreFailure(std::shared_ptr<const LocalizedError> error) : m_readerError(std::move(error)) {}

    std::optional<StoreError> m_storeError;
    std::shared_ptr<const LocalizedError> m_readerError;
};
