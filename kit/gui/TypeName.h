#pragma once

#include <string>
#include <typeinfo>

namespace kit::internal {

// The readable name of a type ("kit::Button", "PXHomeViewController").
std::string demangledTypeName(const std::type_info& type);

}  // namespace kit::internal
