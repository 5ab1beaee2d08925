#pragma once

#include "plugin/frame/method_descriptor.h"
#include "plugin/frame/panel_model.h"

// What the elastic modulus test derives from its panel beyond what every method does.
namespace vamo::plugins::cmodulus {

// The high and the low fixed load in kN (dll_test_getgd, dll_test_getdd); ConversionError naming the
// field when it holds no number.
float highFixedLoad(const plugin::PanelModel& panel);
float lowFixedLoad(const plugin::PanelModel& panel);

// The results of a specimen: gauge length, both deformations and the elastic modulus, stored also as its
// strength; the grid shows the modulus and the peak force.
plugin::SpecimenResults modulusResults(const plugin::PanelModel& panel, float peakForce);

} // namespace vamo::plugins::cmodulus
