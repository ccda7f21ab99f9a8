// Data carried inside the program. Linked either from the generated
// embedding of resources/GAMEBMP or from sheet_none.cpp (a build without
// the resource, used to exercise the file fallback).
#pragma once

#include <cstdint>
#include <span>

// The bitmap resource "GAMEBMP" as Windows BMP bytes; empty when the
// program carries none.
std::span<const uint8_t> SheetResource();
