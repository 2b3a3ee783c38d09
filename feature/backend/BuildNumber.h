#pragma once

// The build this program is: the commit it was built from (its short hash), written
// into a generated source at every build and replaced only when it changes, so a new
// commit recompiles that one file. Empty when it was built outside a git checkout.
namespace BuildNumber {

const char *text();

} // namespace BuildNumber
