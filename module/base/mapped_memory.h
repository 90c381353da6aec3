// Reading the memory map of a file that may be cut short under it. A read
// of a mapped page the file no longer holds raises SIGBUS, which would end
// the process; a read made through run_guarded reports it instead. Every
// other fault goes on to the handler that was there before.
#pragma once

#include <cstddef>

namespace mapped_memory {

// Installs the bus-fault handler, once per process, before any map is read;
// false when it could not be installed (faults then end the process, as
// they would without it). Thread-safe.
bool prepare();

// Runs body(context), which reads the mapped bytes [map, map + size): true
// when it ran through, false when it faulted on a page of that range. body
// must be plain code that holds nothing to be destroyed or released (no
// locks, no allocations), since a fault leaves it where it stands.
bool run_guarded(const void *map, size_t size, void (*body)(void *), void *context);

// Copies count bytes from `from`, inside the map [map, map + size), to
// `to`: false when the file no longer holds them.
bool copy(void *to, const void *from, size_t count, const void *map, size_t size);

} // namespace mapped_memory
