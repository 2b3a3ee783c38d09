#pragma once

#include <QString>

// Writes one line to the standard output at once (the classifier's and the cascade's
// progress and failure lines). Any thread; lines never interleave within a line.
void writeStatusLine(const QString &line);
