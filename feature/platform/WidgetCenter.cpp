#include "platform/WidgetCenter.h"

WidgetCenter &WidgetCenter::shared()
{
    static WidgetCenter *center = new WidgetCenter;  // lives for the process
    return *center;
}
