#pragma once

#include <QString>

// The folder that holds every file the program writes: TILLWISE_HOME when set (tests and
// CI always set it), else the platform's application data folder.
QString dataDirectory();
