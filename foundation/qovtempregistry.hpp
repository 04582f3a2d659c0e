#ifndef QOVTEMPREGISTRY_HPP
#define QOVTEMPREGISTRY_HPP

// The temporary files that exist right now, for the signal handler that removes them. Private
// to the foundation's atomic file.

namespace qov
{

// Adds a path (which must stay valid until removed); false when the list is full, in which case
// that file is not removed on a signal.
bool temp_registry_add(const char* path);
// Takes a path off the list (the same pointer that was added).
void temp_registry_remove(const char* path);

}  // namespace qov

#endif
