#pragma once

#include "plugin/frame/method_descriptor.h"

#include <span>
#include <string_view>

namespace vamo::plugins {

// Every test method of a folder under plugins/, in the order of the folder names.
std::span<const plugin::MethodDescriptor* const> allDescriptors();

// The descriptor of the plug-in named `name`; std::out_of_range for an unknown name.
const plugin::MethodDescriptor& descriptorNamed(std::string_view name);

} // namespace vamo::plugins
