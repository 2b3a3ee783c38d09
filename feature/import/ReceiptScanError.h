#pragma once

#include "import/LocalizedError.h"

#include <QString>

// Failures of a receipt scan.
class ReceiptScanError : public LocalizedError
{
public:
    enum class Kind {
        invalidImage,   // no image could be read, or it is too large
        ocrFailed,      // the text recognition could not run
        noDataFound,
    };

    static ReceiptScanError invalidImage() { return ReceiptScanError(Kind::invalidImage); }
    static ReceiptScanError ocrFailed() { return ReceiptScanError(Kind::ocrFailed); }
    static ReceiptScanError noDataFound() { return ReceiptScanError(Kind::noDataFound); }

    Kind kind() const { return m_kind; }
    QString errorDescription() const override;
    const char *what() const noexcept override;

    bool operator==(const ReceiptScanError &other) const { return m_kind == other.m_kind; }

private:
    explicit ReceiptScanError(Kind kind) : m_kind(kind) {}
    Kind m_kind;
};

inline size_t qHash(const ReceiptScanError &error, size_t seed = 0) noexcept
{
    return qHash(int(error.kind()), seed);
}
