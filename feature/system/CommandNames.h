#pragma once

#include <array>
#include <string_view>

// The first arguments the program answers without its window: the subcommands and the
// two options that stand alone. Header only, without Qt, so that the executable can tell
// them apart before it loads any library (launcher.cpp); IntentCommandLine reads them here.
namespace CommandNames {

inline constexpr std::string_view addExpense = "add-expense";
inline constexpr std::string_view addIncome = "add-income";
inline constexpr std::string_view balance = "balance";
inline constexpr std::string_view shortcuts = "shortcuts";
inline constexpr std::array<std::string_view, 4> commands = {addExpense, addIncome, balance, shortcuts};
inline constexpr std::string_view versionOption = "--version";
inline constexpr std::string_view helpOption = "--help";

constexpr bool isCommand(std::string_view first)
{
    for (std::string_view command : commands) {
        if (first == command)
            return true;
    }
    return false;
}

// A command, "--version" or "--help".
constexpr bool runsWithoutWindow(std::string_view first)
{
    return isCommand(first) || first == versionOption || first == helpOption;
}

// A command that adds one row: it allocates too little for the huge-page heap to pay back
// the restart it costs (a second start of the executable).
constexpr bool writesOneRow(std::string_view first)
{
    return first == addExpense || first == addIncome;
}

} // namespace CommandNames
