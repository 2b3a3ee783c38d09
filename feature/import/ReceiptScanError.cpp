/*
 * Gives each failure kind two texts: a localised one for display and a fixed identifier through
 * what().
 */
#include "import/ReceiptScanError.h"

#include "localization/L10n.h"

QString ReceiptScanError::errorDescription() const
{
    switch (m_kind) {
    case Kind::invalidImage: return L10n::string(u"error_receipt_invalid_image");
    case Kind::ocrFailed: return L10n::string(u"error_receipt_ocr_failed");
    case Kind::noDataFound: return L10n::string(u"error_receipt_no_data_found");
    }
    return {};
}

const char *ReceiptScanError::what() const noexcept
{
    // String literals need no allocation, which suits noexcept, and the pointer stays valid after
    // the exception object is gone.
    switch (m_kind) {
    case Kind::invalidImage: return "ReceiptScanError.invalidImage";
    case Kind::ocrFailed: return "ReceiptScanError.ocrFailed";
    case Kind::noDataFound: return "ReceiptScanError.noDataFound";
    }
    return "ReceiptScanError";
}
