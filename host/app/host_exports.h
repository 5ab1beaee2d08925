#pragma once

#include "host/controller/live_measurement.h"
#include "plugin_interface/exports.h"

// The host's export fget_s (declared in plugin_interface/exports.h), through which the loaded plug-in
// hands over the strength divisor. The main window names the live values that receive it.
namespace vamo::host {
void setStrengthDivisorReceiver(controller::LiveMeasurement* live);
}
