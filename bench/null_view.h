// A conversion view that shows nothing, for benchmarks that drive the conversion state alone.
#pragma once

#include "convert/conversion/conversion_view.h"

namespace zarbex {

using NullView = HeadlessView;

}  // namespace zarbex
