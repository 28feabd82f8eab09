// --preset FILE: a JSON object written into the store before start-up. A JSON integer is
// stored as int, a number with a fraction or an exponent as float, a string as string.
#pragma once
#include <string>

#include "engine/services/store.h"

namespace qp {

bool ApplyPreset(const std::string& path, eng::KeyValueStore& store, std::string& error);

}  // namespace qp
