/*
 * Supplies an empty span: size zero and a null data pointer.
 */
#include "resources/resources.h"

std::span<const uint8_t> SheetResource() { return {}; }
