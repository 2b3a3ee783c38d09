#pragma once

// What a spending streak counts.
enum class StreakType { daily, weekly };
