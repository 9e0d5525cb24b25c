#pragma once
#include <cstdint>

namespace VelmoraDll {

// The number of the finance category tree's balance row, which is no category.
constexpr int32_t kBalanceRowId = 1000000;

} // namespace VelmoraDll
