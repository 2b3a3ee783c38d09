/*
 * Defines the destructor out of line, which anchors CloudMirror's vtable here.
 */
#include "platform/CloudMirror.h"

CloudMirror::~CloudMirror() = default;
