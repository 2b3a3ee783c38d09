#pragma once

// Whether a category's spending went up (or stayed) or down against its baseline.
enum class SpendingDirection { increase, decrease };
