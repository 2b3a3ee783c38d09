/*
 * Defines the out-of-line virtual destructor through which implementations can be destroyed.
 */
#include "model/CloudSyncSetting.h"

CloudSyncSetting::~CloudSyncSetting() = default;
