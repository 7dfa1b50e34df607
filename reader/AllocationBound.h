#pragma once
#include <cstddef>

namespace verandel {

// Windows only: from now on operator new in this program fails with std::bad_alloc once it
// would hold more than Bytes, as a job's memory limit makes it fail; Wine ignores that limit.
void BoundAllocations(std::size_t Bytes);

} // namespace verandel
