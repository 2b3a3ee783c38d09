/*
 * Anchors the interface's virtual destructor in a single source file.
 */
#include "backend/SupabaseClientProviding.h"

SupabaseClientProviding::~SupabaseClientProviding() = default;
