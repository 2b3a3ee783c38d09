#pragma once

#include <QLoggingCategory>

// The import road's messages; its debug messages only when asked for
// (QT_LOGGING_RULES="TransactionStore.import.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcImport)
